// EditSession: the player's keys are replaced only for tracks whose keys changed, so an edit
// of one key costs one track's copy, not forty.
#include "EditSession.h"

#include "SyncDevice.h"

namespace
{
    bool SameKeys(const Choreography::Track& a, const Choreography::Track& b)
    {
        if (a.keys.size() != b.keys.size())
            return false;
        for (std::size_t i = 0; i < a.keys.size(); ++i)
            if (a.keys[i].row != b.keys[i].row || a.keys[i].value != b.keys[i].value || a.keys[i].type != b.keys[i].type)
                return false;
        return true;
    }
}

EditSession::EditSession(std::string sourcePath, std::string trackFolder, SyncDevice& device, double endRow)
    : sourcePath(std::move(sourcePath)), trackFolder(std::move(trackFolder)), device(device), endRow(endRow),
      revision(0)
{
    std::string text;
    Choreography::Document document;
    ReadDisk(text, document);
    history = std::make_unique<Choreography::EditHistory>(std::move(document));
    savedText = text;
    if (problems.empty())
        Publish(nullptr);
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

void EditSession::Publish(const Choreography::Document* before)
{
    for (const Choreography::Track& track : Document().tracks)
    {
        const Choreography::Track* old = before != nullptr ? before->Find(track.name) : nullptr;
        if (old != nullptr && SameKeys(*old, track))
            continue;
        std::vector<TrackKey> keys = Choreography::PlayerKeys(track);
        device.ReplaceKeys(track.name.c_str(), keys.data(), static_cast<std::int32_t>(keys.size()));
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

bool EditSession::Save(std::string& why)
{
    // Remembered before writing: the watcher may report a file as soon as it is renamed.
    for (const Choreography::Track& track : Document().tracks)
        writtenTracks[trackFolder + "/_" + track.name + ".track"] = Choreography::TrackFileBytes(track);
    // The source and its track files change together or not at all.
    if (!history->Save(sourcePath, trackFolder, why))
        return false;
    savedText = Document().Text();
    return true;
}

EditSession::DiskChange EditSession::SourceChanged()
{
    std::string text;
    std::string why;
    if (Choreography::ReadSource(sourcePath, text, why) && (text == savedText || text == Document().Text()))
    {
        if (!Choreography::HasErrors(Document().diagnostics))
            problems.clear(); // back to what the studio holds after a broken version
        return DiskChange::none;
    }
    if (Modified())
        return DiskChange::conflict;
    return ReloadFromDisk() ? DiskChange::reloaded : DiskChange::broken;
}

bool EditSession::ReloadFromDisk()
{
    std::string text;
    Choreography::Document document;
    if (!ReadDisk(text, document))
        return false;
    Choreography::Document before = Document();
    history = std::make_unique<Choreography::EditHistory>(std::move(document));
    savedText = text;
    // After a broken version the player may hold keys the document never had.
    Publish(Choreography::HasErrors(before.diagnostics) ? nullptr : &before);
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

float EditSession::ValueAt(const std::string& track, double row) const
{
    int index = device.FindTrack(track.c_str());
    return index >= 0 ? device.tracks[index]->GetValueAt(row) : 0.0f;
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
