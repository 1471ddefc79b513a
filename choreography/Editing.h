// Editing a choreography: every change is an Operation that works out the source's new lines from
// the document as it stands, and an EditHistory that owns the document, applies operations and
// takes them back (undo, redo), and saves the source. The text stays the truth: an edit rewrites
// only the lines it touches, so comments, blank lines and alignment elsewhere survive byte for
// byte; a changed key keeps its line's columns and comment; a new key goes in row order, laid out
// like the keys beside it.
//
// Lifetime: the history owns its document and its operations. A refused edit, a failed undo or a
// failed save leaves the document as it was and says why; nothing throws and nothing is printed.
#pragma once

#include "Choreography.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Choreography
{
    // A key by the track it belongs to and the row it sits on: what stays true of it while lines
    // move around it.
    struct KeyRef
    {
        std::string track;
        std::int32_t row;
    };

    class Operation
    {
    public:
        virtual ~Operation() = default;

        // What the edit is called in an undo menu: "Set key", "Move 3 keys".
        virtual std::string Label() const = 0;
        // The whole source's lines after this edit of document, or false with the reason it cannot
        // be made (a key or track that is not there, a row that is taken). Works on a copy: the
        // document is not touched.
        virtual bool Change(const Document& document, std::vector<std::string>& lines, std::string& why) const = 0;
    };

    // Adds a key at that row, or replaces the value and interpolation of the key already there.
    std::unique_ptr<Operation> SetKey(const std::string& track, std::int32_t row, float value, KeyType type);
    std::unique_ptr<Operation> DeleteKey(const std::string& track, std::int32_t row);
    // The value of one key, as typed; the interpolation stays.
    std::unique_ptr<Operation> SetValue(const std::string& track, std::int32_t row, float value);
    std::unique_ptr<Operation> SetInterpolation(const std::string& track, std::int32_t row, KeyType type);
    // Moves keys together, of one track or several: rows later by `rows` (earlier if negative) and
    // values up by `value`. Refused if a key would land on a key that is not moving with it.
    std::unique_ptr<Operation> MoveKeys(std::vector<KeyRef> keys, std::int32_t rows, float value);
    std::unique_ptr<Operation> AddSection(std::int32_t row, const std::string& name);
    // A section by its row and name (the first such, should there be two).
    std::unique_ptr<Operation> RenameSection(std::int32_t row, const std::string& name, const std::string& newName);
    std::unique_ptr<Operation> DeleteSection(std::int32_t row, const std::string& name);
    // Several edits as one step, each made on the result of the ones before it (a paste, say).
    std::unique_ptr<Operation> Compound(const std::string& label, std::vector<std::unique_ptr<Operation>> parts);
    // The whole source replaced by text (the version on disk, taken in as one step that undo takes back).
    std::unique_ptr<Operation> ReplaceText(const std::string& label, const std::string& text);
    // Lines from `at` (counted from 0) that read `before` become `after`: a recorded step made again.
    // Refused when the lines there are not `before`.
    std::unique_ptr<Operation> ReplaceLines(const std::string& label, std::size_t at, std::vector<std::string> before,
                                            std::vector<std::string> after);

    // Writes bytes beside path and renames them over it, so that a failure leaves the old file
    // whole and no reader sees half a file; a link stays a link, the old file's permissions stay.
    // False with a reason naming the path.
    bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& why);

    // Writes the source beside its place and renames it over the old file, so that a failed save
    // leaves the old file whole. Keeps the old file's permissions. False with a reason naming the path.
    bool SaveSource(const Document& document, const std::string& path, std::string& why);

    class EditHistory
    {
    public:
        explicit EditHistory(Document document);

        EditHistory(const EditHistory&) = delete;
        EditHistory& operator=(const EditHistory&) = delete;

        // The document as the edits so far left it; what every view reads.
        const Choreography::Document& Current() const { return document; }

        // Makes the edit and keeps it for undo; clears what could be redone. Refused, with the
        // document unchanged, when the operation refuses, when the source has errors (edits wait
        // until it parses), or when the result would not parse.
        bool Do(std::unique_ptr<Operation> operation, std::string& why);
        // Take back the last edit, or make again the last one taken back; false when there is none.
        bool Undo();
        bool Redo();
        bool CanUndo() const { return !done.empty(); }
        bool CanRedo() const { return !undone.empty(); }
        // Labels of what Undo and Redo would do; empty when there is nothing.
        std::string UndoLabel() const;
        std::string RedoLabel() const;
        std::size_t UndoSteps() const { return done.size(); }

        // True when the source differs, by the edits made or taken back, from what was last saved or
        // from what the history started with.
        bool Modified() const;
        // SaveSource, and the document counts as saved when it succeeds.
        bool Save(const std::string& path, std::string& why);
        // The document counts as saved as it stands: it is what the file holds (just read from it).
        void MarkSaved() { savedSerial = CurrentSerial(); }

        // A step made, as a journal keeps it: enough to make it again on the same text.
        struct Record
        {
            std::string label;
            std::size_t at; // the first line replaced, counted from 0
            std::vector<std::string> before;
            std::vector<std::string> after;
        };
        // The steps that lead from the last saved state (or the start) to the document, oldest
        // first; false when the document is not reached from there by steps alone (undo went
        // back past the save).
        bool StepsSinceSave(std::vector<Record>& steps) const;

    private:
        // An applied operation, with the one span of lines it replaced: enough to go either way.
        struct Step
        {
            std::unique_ptr<Operation> operation;
            std::size_t at;
            std::vector<std::string> before;
            std::vector<std::string> after;
            unsigned serial; // which state of the source this step leads to
        };

        void Replace(std::size_t at, const std::vector<std::string>& from, const std::vector<std::string>& to);
        unsigned CurrentSerial() const { return done.empty() ? 0 : done.back().serial; }

        Choreography::Document document;
        std::vector<Step> done;
        std::vector<Step> undone;
        unsigned nextSerial = 1;
        unsigned savedSerial = 0;
    };
}
