// EditSession: the player's keys are replaced only for tracks whose keys changed, so an edit
// of one key costs one track's copy, not forty.
#include "EditSession.h"

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>

#include "DemoTracks.h"
#include "StudioTracks.h"

namespace
{
    const char* const reloadLabel = "Load from disk";
    const char* const restoreLabel = "Restore unsaved edits";

    bool SameKeys(const Choreography::Track& a, const Choreography::Track& b)
    {
        if (a.keys.size() != b.keys.size())
            return false;
        for (std::size_t i = 0; i < a.keys.size(); ++i)
            if (a.keys[i].row != b.keys[i].row || a.keys[i].value != b.keys[i].value || a.keys[i].type != b.keys[i].type)
                return false;
        return true;
    }

    // The file's bytes; false when there is no file (or nothing readable) there.
    bool ReadIfThere(const std::string& path, std::string& bytes)
    {
        std::string why;
        return Choreography::ReadSource(path, bytes, why);
    }

    bool Exists(const std::string& path)
    {
        struct stat status;
        return lstat(path.c_str(), &status) == 0;
    }

    Choreography::Document ParseText(const std::string& text)
    {
        std::vector<Choreography::Diagnostic> ignored;
        return Choreography::Parse(text, ignored);
    }
}

EditSession::EditSession(std::string sourcePath, std::string trackFolder, StudioTracks& tracks, double endRow)
    : sourcePath(std::move(sourcePath)), trackFolder(std::move(trackFolder)), tracks(tracks), endRow(endRow),
      revision(0), journal(this->sourcePath), journalPending(false), journaledRevision(0)
{
    // A save that a kill interrupted is finished (or undone) before anything is read.
    Choreography::FinishInterruptedWrite(this->sourcePath, this->trackFolder);
    std::string text;
    Choreography::Document document;
    ReadDisk(text, document);
    history = std::make_unique<Choreography::EditHistory>(std::move(document));
    savedText = text;
    if (problems.empty())
        Publish(nullptr);
    for (const Choreography::Track& track : Document().tracks)
    {
        std::string bytes;
        if (ReadIfThere(TrackPath(track.name), bytes))
            startTracks[TrackPath(track.name)] = bytes;
    }
    FindStaleTracks();
    journalPending = journal.Exists();
    journaledRevision = revision;
}

bool EditSession::ReadDisk(std::string& text, Choreography::Document& document)
{
    std::vector<Problem> found;
    std::string why;
    if (!Choreography::ReadSource(sourcePath, text, why))
        found.push_back(Problem{sourcePath, 0, why});
    else
    {
        std::vector<Choreography::Diagnostic> diagnostics;
        document = Choreography::Parse(text, diagnostics);
        for (const Choreography::Diagnostic& diagnostic : diagnostics)
            if (diagnostic.severity == Choreography::Diagnostic::Severity::error)
                found.push_back(Problem{sourcePath, diagnostic.line, diagnostic.message});
    }
    problems = std::move(found);
    return problems.empty();
}

std::vector<Problem> EditSession::Warnings() const
{
    std::vector<Problem> warnings;
    for (const Choreography::Diagnostic& diagnostic : Document().diagnostics)
        if (diagnostic.severity == Choreography::Diagnostic::Severity::warning)
            warnings.push_back(Problem{sourcePath, diagnostic.line, diagnostic.message, true});
    for (const std::string& path : staleTracks)
        warnings.push_back(Problem{path, 0, "out of date with " + sourcePath + ": Ctrl+S compiles it", true});
    return warnings;
}

void EditSession::Publish(const Choreography::Document* before)
{
    for (const Choreography::Track& track : Document().tracks)
    {
        const Choreography::Track* old = before != nullptr ? before->Find(track.name) : nullptr;
        if (old != nullptr && SameKeys(*old, track))
            continue;
        std::vector<TrackKey> keys = Choreography::PlayerKeys(track);
        tracks.Replace(track.name, keys);
    }
    ++revision;
}

bool EditSession::Do(std::unique_ptr<Choreography::Operation> operation, std::string& why)
{
    Choreography::Document before = Document();
    if (!history->Do(std::move(operation), why))
        return false;
    Publish(&before);
    return true;
}

bool EditSession::Undo()
{
    Choreography::Document before = Document();
    if (!history->Undo())
        return false;
    Publish(&before);
    return true;
}

bool EditSession::Redo()
{
    Choreography::Document before = Document();
    if (!history->Redo())
        return false;
    Publish(&before);
    return true;
}

std::vector<std::string> EditSession::FindConflicts()
{
    std::vector<std::string> found;
    std::string onDisk;
    if (!ReadIfThere(sourcePath, onDisk))
    {
        if (Exists(sourcePath))
            found.push_back(sourcePath + " cannot be read");
    }
    else if (onDisk != savedText && onDisk != Document().Text())
    {
        std::vector<Choreography::Diagnostic> diagnostics;
        Choreography::Parse(onDisk, diagnostics);
        std::string state = Choreography::HasErrors(diagnostics) ? " (and does not parse)" : "";
        found.push_back(sourcePath + " changed on disk since the studio read it" + state);
        // What the studio shows of the file's state follows what it just read.
        std::string text;
        Choreography::Document ignored;
        ReadDisk(text, ignored);
    }
    // A track file may be written over when it holds what the source the studio read compiles
    // to, what it held when the studio started, or what the studio wrote there.
    Choreography::Document read = ParseText(savedText);
    for (const Choreography::Track& track : Document().tracks)
    {
        std::string path = TrackPath(track.name);
        std::string bytes;
        if (!ReadIfThere(path, bytes))
            continue; // nothing there to lose
        if (bytes == Choreography::TrackFileBytes(track))
            continue;
        const Choreography::Track* compiled = read.Find(track.name);
        if (compiled != nullptr && bytes == Choreography::TrackFileBytes(*compiled))
            continue;
        auto atStart = startTracks.find(path);
        auto written = writtenTracks.find(path);
        if ((atStart != startTracks.end() && atStart->second == bytes) ||
            (written != writtenTracks.end() && written->second == bytes))
            continue;
        found.push_back(path + " was written by another program");
    }
    return found;
}

EditSession::SaveResult EditSession::Save(std::string& why)
{
    conflicts = FindConflicts();
    if (!conflicts.empty())
    {
        why = conflicts.front() + (conflicts.size() > 1 ? " (and " + std::to_string(conflicts.size() - 1) + " more)" : "");
        return SaveResult::conflict;
    }
    return Write(why) ? SaveResult::saved : SaveResult::failed;
}

bool EditSession::Overwrite(std::string& why)
{
    conflicts.clear();
    return Write(why);
}

bool EditSession::Write(std::string& why)
{
    if (StopsTheDemo(why))
        return false;
    RememberTrackFiles();
    // The source and its track files change together or not at all.
    if (!history->Save(sourcePath, trackFolder, why))
        return false;
    savedText = Document().Text();
    problems.clear(); // the file on disk is the studio's good document now
    FindStaleTracks();
    // Nothing is unsaved now: the journal has nothing left to keep.
    std::string ignored;
    if (!journalPending && journal.Remove(ignored))
        journaledRevision = revision;
    return true;
}

bool EditSession::StopsTheDemo(std::string& why) const
{
    // Track files with such a value would end the demo mid-show: nothing is written until it is mended.
    for (const Choreography::Diagnostic& diagnostic : Document().diagnostics)
        if (diagnostic.stopsTheDemo)
        {
            why = sourcePath + ":" + std::to_string(diagnostic.line) + ": " + diagnostic.message;
            return true;
        }
    return false;
}

bool EditSession::CompileTracks(std::string& why)
{
    if (StopsTheDemo(why))
        return false;
    RememberTrackFiles();
    bool written = Choreography::WriteTrackFiles(Document(), trackFolder, why);
    FindStaleTracks();
    return written;
}

void EditSession::RememberTrackFiles()
{
    // Before writing: the watcher may report a file as soon as it is renamed.
    for (const Choreography::Track& track : Document().tracks)
        writtenTracks[TrackPath(track.name)] = Choreography::TrackFileBytes(track);
}

void EditSession::FindStaleTracks()
{
    staleTracks.clear();
    Choreography::Document read = ParseText(savedText);
    if (Choreography::HasErrors(read.diagnostics))
        return;
    for (const Choreography::Track& track : read.tracks)
    {
        // A track the demo never asks for plays nothing, stale or not (the check warns of it).
        if (std::find(DemoTracks::all, DemoTracks::all + DemoTracks::trackCount, track.name) ==
            DemoTracks::all + DemoTracks::trackCount)
            continue;
        std::string bytes;
        if (!ReadIfThere(TrackPath(track.name), bytes) || bytes != Choreography::TrackFileBytes(track))
            staleTracks.push_back(TrackPath(track.name));
    }
}

bool EditSession::SaveBeside(std::string& written, std::string& why)
{
    std::size_t slash = sourcePath.find_last_of('/');
    std::size_t dot = sourcePath.find_last_of('.');
    bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    std::string stem = hasExtension ? sourcePath.substr(0, dot) : sourcePath;
    std::string extension = hasExtension ? sourcePath.substr(dot) : "";
    for (int number = 1; number < 1000; ++number)
    {
        std::string candidate = stem + (number == 1 ? ".mine" : ".mine-" + std::to_string(number)) + extension;
        if (Exists(candidate))
            continue;
        if (!Choreography::WriteFileAtomically(candidate, Document().Text(), why))
            return false;
        written = candidate;
        return true;
    }
    why = "too many saved copies beside " + sourcePath;
    return false;
}

EditSession::DiskChange EditSession::SourceChanged()
{
    std::string text;
    std::string why;
    if (Choreography::ReadSource(sourcePath, text, why) && (text == savedText || text == Document().Text()))
    {
        if (text != savedText)
        {
            // Another program wrote exactly what the studio holds: that is saved now.
            savedText = text;
            history->MarkSaved();
            FindStaleTracks();
        }
        problems.clear(); // back to what the studio holds after a broken version
        return DiskChange::none;
    }
    if (Modified())
    {
        Choreography::Document ignored;
        ReadDisk(text, ignored); // shows whether the new version parses
        return DiskChange::conflict;
    }
    return ReloadFromDisk(why) ? DiskChange::reloaded : DiskChange::broken;
}

bool EditSession::ReloadFromDisk(std::string& why)
{
    std::string text;
    Choreography::Document document;
    if (!ReadDisk(text, document))
    {
        why = problems.front().Text();
        return false;
    }
    Choreography::Document before = Document();
    if (Choreography::HasErrors(before.diagnostics))
    {
        // Nothing was editable before: there is no step to undo.
        history = std::make_unique<Choreography::EditHistory>(std::move(document));
    }
    else if (text != before.Text() && !history->Do(Choreography::ReplaceText(reloadLabel, text), why))
        return false;
    history->MarkSaved();
    savedText = text;
    // After a broken version the player may hold keys the document never had.
    Publish(Choreography::HasErrors(before.diagnostics) ? nullptr : &before);

    // The track files follow the source, unless one holds what the studio never read.
    conflicts = FindConflicts();
    std::string failed;
    if (!conflicts.empty())
        FindStaleTracks(); // CompileTracks does it otherwise
    else if (!CompileTracks(failed))
        conflicts.push_back(failed);
    return true;
}

bool EditSession::IsOwnTrackFile(const std::string& path) const
{
    auto written = writtenTracks.find(path);
    if (written == writtenTracks.end())
        return false;
    std::string bytes;
    std::string why;
    return Choreography::ReadSource(path, bytes, why) && bytes == written->second;
}

bool EditSession::RestoreJournal(std::string& how)
{
    JournalContents contents;
    if (!journal.Read(contents, how))
    {
        // Kept aside for a person to read, and out of the way of the journal of the edits to come.
        std::string aside = journal.Path() + ".damaged";
        if (std::rename(journal.Path().c_str(), aside.c_str()) == 0)
        {
            journalPending = false;
            journaledRevision = 0;
            how += "; it is kept as " + aside;
        }
        return false;
    }
    if (Choreography::HasErrors(Document().diagnostics))
    {
        how = "the source on disk does not parse; fix it first, the journal stays";
        return false;
    }
    Choreography::Document before = Document();
    std::size_t stepsBefore = history->UndoSteps();
    std::string why;
    bool replayed = false;
    if (Document().Text() == contents.base && !contents.steps.empty())
    {
        replayed = true;
        for (const Choreography::EditHistory::Record& step : contents.steps)
            if (!history->Do(Choreography::ReplaceLines(step.label, step.at, step.before, step.after), why))
            {
                replayed = false;
                break;
            }
        if (!replayed || Document().Text() != contents.text)
        {
            while (history->UndoSteps() > stepsBefore)
                history->Undo();
            replayed = false;
        }
    }
    if (!replayed && !history->Do(Choreography::ReplaceText(restoreLabel, contents.text), why))
    {
        how = "the journal's edits cannot be made again: " + why;
        return false;
    }
    Publish(&before);
    journalPending = false;
    journaledRevision = 0; // written again at once, with this history
    std::size_t made = history->UndoSteps() - stepsBefore;
    how = replayed ? "restored " + std::to_string(made) + " unsaved edit" + (made == 1 ? "" : "s") + " from " +
                         journal.Path()
                   : "restored the unsaved text from " + journal.Path() +
                         " as one step (the source changed on disk since)";
    return true;
}

bool EditSession::DiscardJournal(std::string& why)
{
    if (!journal.Remove(why))
        return false;
    journalPending = false;
    journaledRevision = revision;
    return true;
}

bool EditSession::UpdateJournal(std::string& why)
{
    if (journalPending || journaledRevision == revision)
        return true;
    if (!Modified())
    {
        if (!journal.Remove(why))
            return false;
        journaledRevision = revision;
        return true;
    }
    JournalContents contents{savedText, Document().Text(), {}};
    if (!history->StepsSinceSave(contents.steps))
        contents.steps.clear(); // undone past the save: the text alone says it
    if (!journal.Write(contents, why))
        return false;
    journaledRevision = revision;
    return true;
}

float EditSession::ValueAt(const std::string& track, double row) const
{
    return tracks.ValueAt(track, row);
}

std::vector<Section> EditSession::Sections() const
{
    const std::vector<Choreography::Section>& marks = Document().sections;
    std::vector<Section> sections;
    for (std::size_t i = 0; i < marks.size(); ++i)
    {
        double next = i + 1 < marks.size() ? marks[i + 1].row : endRow;
        sections.push_back(Section{marks[i].name, static_cast<double>(marks[i].row), next});
    }
    return sections;
}
