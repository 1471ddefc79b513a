// RecoveryJournal: the studio's unsaved edits kept on disk beside the source, so that a crash, a
// kill or a power cut loses none of them. Holds the text the edits started from, the edited text
// and the steps between (each a span of lines, with its label), so the next start can offer them
// back as the same steps, undoable one by one. Written whole through an atomic rename, so a kill
// mid-write leaves the previous journal; a journal that cannot be read is left where it is and
// said so, never overwritten unread. Owns no handle; every call opens and closes its file.
#pragma once

#include <string>
#include <vector>

#include "Editing.h"

struct JournalContents
{
    std::string base;                                    // the source as saved when the edits began
    std::string text;                                    // the source with every unsaved edit
    std::vector<Choreography::EditHistory::Record> steps; // base to text, oldest first; may be empty
};

class RecoveryJournal
{
public:
    // The journal of this source: "DIR/NAME.recovery" beside "DIR/NAME".
    explicit RecoveryJournal(const std::string& sourcePath);

    const std::string& Path() const { return path; }
    bool Exists() const;

    bool Write(const JournalContents& contents, std::string& why) const;
    // False with the reason when there is none or it is damaged.
    bool Read(JournalContents& contents, std::string& why) const;
    // Gone after a save or a deliberate discard; a missing journal is no failure.
    bool Remove(std::string& why) const;

    // The bytes of a journal, and back.
    static std::string Format(const JournalContents& contents);
    static bool Parse(const std::string& bytes, JournalContents& contents, std::string& why);

private:
    std::string path;
};
