// EditSession: the choreography as the studio edits it. Owns the edit history of the source;
// every edit, undo and redo goes into the running demo's tracks at once, so the picture and
// every curve (drawn by the player's own evaluation) follow it. Saves the source and compiles
// its track files, and tells a change of the source on disk from its own saves. Knows no
// ImGui or GL. A refused edit, a failed save or a broken source on disk changes nothing that
// was edited and says why.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Choreography.h"
#include "Editing.h"
#include "Problems.h"
#include "Sections.h"

struct SyncDevice;

class EditSession
{
public:
    // sourcePath: the choreography source; trackFolder: where its track files go ("Data");
    // endRow: where the last section ends. Reads the source at once; what fails to read or
    // parse is in Problems() and editing waits for a good version on disk.
    EditSession(std::string sourcePath, std::string trackFolder, SyncDevice& device, double endRow);

    EditSession(const EditSession&) = delete;
    EditSession& operator=(const EditSession&) = delete;

    const Choreography::Document& Document() const { return history->Current(); }
    const std::string& SourcePath() const { return sourcePath; }
    // What is wrong with the source as last read; empty when it is good.
    const std::vector<Problem>& SourceProblems() const { return problems; }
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

    // Writes the source in place and compiles every track into the track folder. A failure
    // keeps the edits (still unsaved when the source itself could not be written) and says why.
    bool Save(std::string& why);

    enum class DiskChange
    {
        none,     // the file holds what the studio has, or what it last saved
        reloaded, // taken in: there were no unsaved edits
        broken,   // unreadable or with errors: the studio keeps what it has (see SourceProblems)
        conflict, // changed under unsaved edits: the user decides (ReloadFromDisk, or keep editing)
    };
    // Looks at the source on disk after the watcher saw it change.
    DiskChange SourceChanged();
    // Replaces the document, and every edit, with the source on disk; a fresh history, since
    // the old steps do not apply to another text. False, nothing changed, when it is broken.
    bool ReloadFromDisk();
    // True when the track file at path holds what the studio itself last wrote there: its own
    // save coming back through the watcher, which must not undo edits made since.
    bool IsOwnTrackFile(const std::string& path) const;

    // The track's value as the running demo's player evaluates it; 0 for a track it lacks.
    float ValueAt(const std::string& track, double row) const;
    // The document's sections, each ending where the next begins.
    std::vector<Section> Sections() const;

private:
    bool ReadDisk(std::string& text, Choreography::Document& document);
    // Puts every track of the document that differs from `before` into the running player.
    void Publish(const Choreography::Document* before);

    std::string sourcePath;
    std::string trackFolder;
    SyncDevice& device;
    double endRow;
    std::unique_ptr<Choreography::EditHistory> history;
    std::vector<Problem> problems;
    std::string savedText; // what the studio last read from or wrote to the source
    std::map<std::string, std::string> writtenTracks; // track file path -> the bytes last written
    unsigned revision;
};
