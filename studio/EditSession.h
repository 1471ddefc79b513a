// EditSession: the choreography as the studio edits it. Owns the edit history of the source;
// every edit, undo and redo goes into the running demo's tracks at once, so the picture and
// every curve (drawn by the player's own evaluation) follow it. Saves the source and compiles
// its track files, and tells a change of the source on disk from its own saves. Knows no
// ImGui or GL. A refused edit, a failed save or a broken source on disk changes nothing that
// was edited and says why.
//
// It never writes over text it did not read: before a save it compares the source and every
// track file on disk with what it last read or wrote there, and a difference is a conflict for
// the user to settle. Unsaved edits are kept in a recovery journal beside the source.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Choreography.h"
#include "Editing.h"
#include "Problems.h"
#include "RecoveryJournal.h"
#include "Sections.h"

class StudioTracks;

class EditSession
{
public:
    // sourcePath: the choreography source; trackFolder: where its track files go ("Data");
    // endRow: where the last section ends. Reads the source at once; what fails to read or
    // parse is in SourceProblems() and editing waits for a good version on disk.
    EditSession(std::string sourcePath, std::string trackFolder, StudioTracks& tracks, double endRow);

    EditSession(const EditSession&) = delete;
    EditSession& operator=(const EditSession&) = delete;

    const Choreography::Document& Document() const { return history->Current(); }
    const std::string& SourcePath() const { return sourcePath; }
    // What is wrong with the source on disk as last read; empty when it parses.
    const std::vector<Problem>& SourceProblems() const { return problems; }
    // What the choreography check says of the document (unknown tracks, keys after the end,
    // values that select no effect) and the track files that are out of date.
    std::vector<Problem> Warnings() const;
    // Counts every change of the document, for views that keep something derived from it.
    unsigned Revision() const { return revision; }

    // Makes an edit through the history; false with the reason, nothing changed, when refused.
    bool Do(std::unique_ptr<Choreography::Operation> operation, std::string& why);
    bool Undo();
    bool Redo();
    std::string UndoLabel() const { return history->UndoLabel(); }
    std::string RedoLabel() const { return history->RedoLabel(); }
    std::size_t UndoSteps() const { return history->UndoSteps(); }
    bool Modified() const { return history->Modified(); }

    enum class SaveResult
    {
        saved,
        conflict, // nothing written: a file on disk holds what the studio never read (Conflicts())
        failed,   // a write failed; the edits are kept (see why)
    };
    // Writes the source in place and compiles every track into the track folder, unless a file
    // there changed since the studio read or wrote it.
    SaveResult Save(std::string& why);
    // Saves over whatever is on disk: the user chose to.
    bool Overwrite(std::string& why);
    // Writes the document as a new file beside the source ("NAME.mine.tracks"), leaving the
    // source and the track files alone; the edits stay unsaved. The new file's path in `written`.
    bool SaveBeside(std::string& written, std::string& why);
    // What the last Save found changed on disk, each with the reason.
    const std::vector<std::string>& Conflicts() const { return conflicts; }

    enum class DiskChange
    {
        none,     // the file holds what the studio has, or what it last saved
        reloaded, // taken in: there were no unsaved edits
        broken,   // unreadable or with errors: the studio keeps what it has (see SourceProblems)
        conflict, // changed under unsaved edits: the user decides (ReloadFromDisk, or keep editing)
    };
    // Looks at the source on disk after the watcher saw it change.
    DiskChange SourceChanged();
    // Takes in the source on disk as one step of the history: undo returns to the document
    // before it. Then compiles the track files, unless one holds what the studio never read (then
    // they are reported out of date). False, nothing changed, when the file is broken.
    bool ReloadFromDisk(std::string& why);
    // True when the track file at path holds what the studio itself last wrote there: its own
    // save coming back through the watcher, which must not undo edits made since.
    bool IsOwnTrackFile(const std::string& path) const;
    // Track files that do not hold what the source on disk compiles to: "Data/_Flash.track".
    const std::vector<std::string>& StaleTrackFiles() const { return staleTracks; }

    // Recovery. A journal found at start is left alone until RestoreJournal or DiscardJournal;
    // meanwhile nothing is journaled, so it cannot be lost.
    bool HasPendingJournal() const { return journalPending; }
    const RecoveryJournal& Journal() const { return journal; }
    // Makes the journal's edits again, each an undoable step (or, when the source on disk changed
    // since, the journaled text as one step). False with the reason, nothing changed, on failure.
    bool RestoreJournal(std::string& how);
    bool DiscardJournal(std::string& why);
    // Writes the journal when the document changed since it was last written (removes it when
    // nothing is unsaved). False with the reason when it cannot be written.
    bool UpdateJournal(std::string& why);

    // The track's value as the running demo's player evaluates it (a track the source lacks as
    // its file in Data/ holds it).
    float ValueAt(const std::string& track, double row) const;
    // The document's sections, each ending where the next begins.
    std::vector<Section> Sections() const;

private:
    bool ReadDisk(std::string& text, Choreography::Document& document);
    // Puts every track of the document that differs from `before` into the running player.
    void Publish(const Choreography::Document* before);
    std::string TrackPath(const std::string& track) const { return trackFolder + "/_" + track + ".track"; }
    // Files on disk that differ from what the studio last read or wrote; empty when safe to write.
    std::vector<std::string> FindConflicts();
    bool Write(std::string& why);
    // True, saying where, when the document's track files would end the demo mid-show.
    bool StopsTheDemo(std::string& why) const;
    // Notes the track files' bytes as the studio's own, before they are written.
    void RememberTrackFiles();
    // Compiles the document's tracks, remembering what was written.
    bool CompileTracks(std::string& why);
    void FindStaleTracks();

    std::string sourcePath;
    std::string trackFolder;
    StudioTracks& tracks;
    double endRow;
    std::unique_ptr<Choreography::EditHistory> history;
    std::vector<Problem> problems;
    std::string savedText; // what the studio last read from or wrote to the source
    // Per track file, besides what the source the studio read compiles to, the bytes the studio
    // may write over: what it held when the studio started, and what the studio last wrote there.
    std::map<std::string, std::string> startTracks;
    std::map<std::string, std::string> writtenTracks;
    std::vector<std::string> staleTracks;
    std::vector<std::string> conflicts;
    unsigned revision;

    RecoveryJournal journal;
    bool journalPending;
    unsigned journaledRevision;
};
