// The edit operations and the history. Every operation works on the source's lines and the
// document is parsed again from them, so the tracks, keys and line numbers always say exactly what
// the text says; the history keeps, per step, only the span of lines that changed.
#include "Editing.h"

#include "Layout.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using namespace Choreography;

    // The fields of a key line and of a section line.
    enum
    {
        // Layout counts the fields of a line from 0; a section line's word "section" is field 0,
        // so its position and name are fields 1 and 2.
        keyPosition = 0,
        keyValue = 1,
        keyInterpolation = 2,
        sectionPosition = 1,
        sectionName = 2,
    };

    // An empty text when there is no error; callers use it only after HasErrors said there is one.
    std::string FirstError(const std::vector<Diagnostic>& diagnostics)
    {
        for (const Diagnostic& diagnostic : diagnostics)
            if (diagnostic.severity == Diagnostic::Severity::error)
                return "line " + std::to_string(diagnostic.line) + ": " + diagnostic.message;
        return "";
    }

    const Track* FindTrack(const Document& document, const std::string& name, std::string& why)
    {
        const Track* track = document.Find(name);
        if (track == nullptr)
            why = "the source has no track " + QuotedName(name);
        return track;
    }

    const Key* FindKey(const Track& track, std::int32_t row)
    {
        for (const Key& key : track.keys)
            if (key.row == row)
                return &key;
        return nullptr;
    }

    const Key* FindKey(const Document& document, const std::string& name, std::int32_t row, std::string& why)
    {
        const Track* track = FindTrack(document, name, why);
        if (track == nullptr)
            return nullptr;
        const Key* key = FindKey(*track, row);
        if (key == nullptr)
            why = "track " + QuotedName(name) + " has no key at " + DescribeRow(row);
        return key;
    }

    // The key lines a key's columns are compared with: its track's, or every track's when its own
    // has too few keys to tell.
    std::vector<std::string> KeyLinesOf(const Document& document, const Track& track)
    {
        // With fewer than two keys the condition holds for every track, so the whole document's
        // key lines, the track's own included, serve as the model for alignment.
        std::vector<std::string> lines;
        for (const Track& other : document.tracks)
            if (&other == &track || track.keys.size() < 2)
                for (const Key& key : other.keys)
                    lines.push_back(document.lines[std::size_t(key.line - 1)]);
        return lines;
    }

    // A position written as the line already writes it: a row number stays a row number.
    std::string PositionText(const std::string& line, std::int32_t row)
    {
        std::vector<Layout::Field> fields = Layout::Fields(line);
        // find returns npos, which is beyond any end, when the line has no ':' at all; a ':' at or
        // after the first field's end lies outside it, so "  276 1 linear" keeps a plain row and "
        // 12:2 1 linear" gets a bar and beat.
        bool plainRow = !fields.empty() && line.find(':', fields[0].begin) >= fields[0].end;
        return plainRow ? std::to_string(row) : BarBeat(row);
    }

    // One field of a key's line rewritten, aligned as that field is in the track's other key lines.
    std::string Rewrite(const std::vector<std::string>& neighbours, const std::string& line, std::size_t field,
                        const std::string& text)
    {
        // The field's alignment comes from RightAligned over the neighbouring key lines and is
        // passed as ReplaceField's last argument.
        return Layout::ReplaceField(line, field, text, Layout::RightAligned(neighbours, line, field));
    }

    // A key's line with a new row, value and interpolation; fields that keep their meaning keep
    // their text ("0.0" is not rewritten as "0").
    std::string RewriteKey(const Document& document, const Track& track, const Key& old, const Key& now)
    {
        std::vector<std::string> neighbours = KeyLinesOf(document, track);
        std::string line = document.lines[std::size_t(old.line - 1)];
        // Only fields whose meaning changed are replaced, so every other character of the line
        // stays as the user wrote it.
        if (now.row != old.row)
            line = Rewrite(neighbours, line, keyPosition, PositionText(line, now.row));
        // Comparing signbit too makes a change between 0 and -0 rewrite the text, since -0.0f ==
        // 0.0f is true.
        if (now.value != old.value || std::signbit(now.value) != std::signbit(old.value))
            line = Rewrite(neighbours, line, keyValue, ValueText(now.value));
        if (now.type != old.type)
            line = Rewrite(neighbours, line, keyInterpolation, InterpolationWord(now.type));
        return line;
    }

    // A line for a new key, laid out like the key before it (or after it) without its comment.
    std::string NewKeyLine(const Document& document, const Track& track, const Key& key)
    {
        // The first key of a track has no line to copy, so it takes KeyLine's standard columns.
        if (track.keys.empty())
            return KeyLine(key);
        // Keys are in increasing rows, so this ends at the last key below the new row, or stays on
        // the first key when none is below.
        const Key* model = &track.keys.front();
        for (const Key& other : track.keys)
            if (other.row < key.row)
                model = &other;
        std::vector<std::string> neighbours = KeyLinesOf(document, track);
        std::string line = Layout::WithoutComment(document.lines[std::size_t(model->line - 1)]);
        // A new position is written as bar:beat from row 0 on and as a plain number below it.
        line = Rewrite(neighbours, line, keyPosition, key.row >= 0 ? BarBeat(key.row) : std::to_string(key.row));
        line = Rewrite(neighbours, line, keyValue, ValueText(key.value));
        return Rewrite(neighbours, line, keyInterpolation, InterpolationWord(key.type));
    }

    // The index in lines where a new key at row goes: after the last key before it, else before
    // the first key, else right under the track line.
    std::size_t InsertionIndex(const Track& track, std::int32_t row)
    {
        std::size_t at = std::size_t(track.line);
        if (!track.keys.empty())
            at = std::size_t(track.keys.front().line - 1);
        for (const Key& key : track.keys)
            if (key.row < row)
                at = std::size_t(key.line);
        return at;
    }

    // a + b as the texts of the two read: 0.25 added to -1.16 gives -0.91, where adding the floats
    // themselves would give -0.90999997.
    float DecimalSum(float a, float b)
    {
        // ValueText reads back exactly as its float, so moving by 0 leaves a value as it was.
        return float(std::strtod(ValueText(a).c_str(), nullptr) + std::strtod(ValueText(b).c_str(), nullptr));
    }

    bool CheckSectionName(const std::string& name, std::string& why)
    {
        // Any other byte is accepted, quotes and backslashes included, because QuotedName escapes
        // them when the line is written.
        if (name.empty())
            why = "a section needs a name";
        else if (std::any_of(name.begin(), name.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7F; }))
            why = "section name " + QuotedName(name) + " holds a control character";
        else
            return true;
        return false;
    }

    // Both the row and the exact name must match; the same name at another row is another section.
    const Section* FindSection(const Document& document, std::int32_t row, const std::string& name, std::string& why)
    {
        for (const Section& section : document.sections)
            if (section.row == row && section.name == name)
                return &section;
        why = "no section " + QuotedName(name) + " at " + DescribeRow(row);
        return nullptr;
    }

    bool CheckType(KeyType type, std::string& why)
    {
        // InterpolationWord returns null for a type it does not know, so that serves as the test.
        if (InterpolationWord(type) != nullptr)
            return true;
        why = "unknown interpolation " + std::to_string(int(type));
        return false;
    }

    bool CheckValue(float value, std::string& why)
    {
        // Rejects NaN and both infinities.
        if (std::isfinite(value))
            return true;
        why = "a key's value must be a finite number";
        return false;
    }

    class SetKeyOperation : public Operation
    {
    public:
        SetKeyOperation(std::string track, std::int32_t row, float value, KeyType type)
            : track(std::move(track)), row(row), value(value), type(type)
        {
        }
        std::string Label() const override { return "Set key"; }
        // Adds a key or replaces the one at that row. As with every operation, lines receives the
        // whole new source on success; the caller parses it and keeps it only if it holds no
        // error.
        bool Change(const Document& document, std::vector<std::string>& lines, std::string& why) const override
        {
            const Track* found = FindTrack(document, track, why);
            if (found == nullptr || !CheckValue(value, why) || !CheckType(type, why))
                return false;
            lines = document.lines;
            // The line number stays 0 because only the row, value and type are read from this key;
            // the next parse gives it its line.
            Key key{row, value, type, 0};
            if (const Key* old = FindKey(*found, row))
                lines[std::size_t(old->line - 1)] = RewriteKey(document, *found, *old, key);
            else
                lines.insert(lines.begin() + long(InsertionIndex(*found, row)), NewKeyLine(document, *found, key));
            return true;
        }

    private:
        std::string track;
        std::int32_t row;
        float value;
        KeyType type;
    };

    class DeleteKeyOperation : public Operation
    {
    public:
        DeleteKeyOperation(std::string track, std::int32_t row) : track(std::move(track)), row(row) {}
        std::string Label() const override { return "Delete key"; }
        bool Change(const Document& document, std::vector<std::string>& lines, std::string& why) const override
        {
            const Key* key = FindKey(document, track, row, why);
            if (key == nullptr)
                return false;
            lines = document.lines;
            // The whole line goes, together with any comment written on it.
            lines.erase(lines.begin() + key->line - 1);
            return true;
        }

    private:
        std::string track;
        std::int32_t row;
    };

    // A value or an interpolation of a key that is there already.
    class ChangeKeyOperation : public Operation
    {
    public:
        ChangeKeyOperation(std::string track, std::int32_t row, bool setValue, float value, KeyType type)
            : track(std::move(track)), row(row), setValue(setValue), value(value), type(type)
        {
        }
        std::string Label() const override { return setValue ? "Set value" : "Set interpolation"; }
        bool Change(const Document& document, std::vector<std::string>& lines, std::string& why) const override
        {
            const Key* key = FindKey(document, track, row, why);
            // Only the field being set is checked; the other argument holds a filler the factories
            // pass (Step or 0).
            if (key == nullptr || (setValue ? !CheckValue(value, why) : !CheckType(type, why)))
                return false;
            Key now = *key;
            if (setValue)
                now.value = value;
            else
                now.type = type;
            lines = document.lines;
            // Find cannot return null here, because FindKey has just found a key in that track.
            lines[std::size_t(key->line - 1)] = RewriteKey(document, *document.Find(track), *key, now);
            return true;
        }

    private:
        std::string track;
        std::int32_t row;
        bool setValue;
        float value;
        KeyType type;
    };

    class MoveKeysOperation : public Operation
    {
    public:
        MoveKeysOperation(std::vector<KeyRef> keys, std::int32_t rows, float value)
            : keys(std::move(keys)), rows(rows), value(value)
        {
        }
        std::string Label() const override
        {
            // "Move key" for one, "Move 3 keys" for three.
            return keys.size() == 1 ? "Move key" : "Move " + std::to_string(keys.size()) + " keys";
        }
        bool Change(const Document& document, std::vector<std::string>& lines, std::string& why) const override
        {
            // Per track, the rows that move.
            std::map<std::string, std::set<std::int32_t>> moving;
            // Every key named must exist, or nothing moves and why holds FindKey's reason; a key
            // named twice is moved once because the set merges it.
            for (const KeyRef& ref : keys)
            {
                if (FindKey(document, ref.track, ref.row, why) == nullptr)
                    return false;
                moving[ref.track].insert(ref.row);
            }
            if (!std::isfinite(value))
            {
                why = "a value must move by a finite amount";
                return false;
            }
            lines = document.lines;
            // Lines whose keys now sit elsewhere in their track: taken out, then put back in order.
            std::vector<std::size_t> takenOut;
            // Pairs with takenOut by index: takenOut[i] is the line that putBack[i]'s key now
            // owns.
            std::vector<std::pair<std::string, Key>> putBack;
            for (const auto& [name, rowsMoving] : moving)
            {
                const Track& track = *document.Find(name);
                std::vector<Key> after = track.keys;
                for (Key& key : after)
                {
                    if (rowsMoving.count(key.row) == 0)
                        continue;
                    // Adds in 64 bits so that a row beyond the range of int32 is caught before it
                    // is narrowed.
                    std::int64_t row = std::int64_t(key.row) + rows;
                    float moved = DecimalSum(key.value, value);
                    if (row < std::numeric_limits<std::int32_t>::min() || row > std::numeric_limits<std::int32_t>::max())
                    {
                        why = "the key at " + DescribeRow(key.row) + " would move beyond the rows a track can hold";
                        return false;
                    }
                    if (!std::isfinite(moved))
                    {
                        why = "the value of the key at " + DescribeRow(key.row) + " would grow beyond a float";
                        return false;
                    }
                    key.row = std::int32_t(row);
                    key.value = moved;
                }
                // Only a collision that involves a moved key is reported, because unmoved keys
                // already have distinct rows. For example, with keys at 0, 10 and 20, moving only
                // row 0 by 10 hits row 10; moving 0 and 10 together by 10 gives 10 and 20, which
                // passes.
                for (std::size_t k = 0; k < after.size(); ++k)
                    for (std::size_t j = 0; j < after.size(); ++j)
                        if (j != k && after[j].row == after[k].row && rowsMoving.count(track.keys[k].row) != 0)
                        {
                            why = "track " + QuotedName(name) + " already has a key at " + DescribeRow(after[k].row);
                            return false;
                        }
                // When rows still strictly increase, the rewritten lines stay where they are;
                // otherwise every moved line of this track is taken out and put back in order.
                bool inOrder = true;
                for (std::size_t k = 1; k < after.size(); ++k)
                    inOrder = inOrder && after[k - 1].row < after[k].row;
                for (std::size_t k = 0; k < after.size(); ++k)
                {
                    if (rowsMoving.count(track.keys[k].row) == 0)
                        continue;
                    std::string line = RewriteKey(document, track, track.keys[k], after[k]);
                    std::size_t index = std::size_t(track.keys[k].line - 1);
                    lines[index] = line;
                    if (!inOrder)
                    {
                        takenOut.push_back(index);
                        putBack.push_back({name, after[k]});
                    }
                }
            }
            if (takenOut.empty())
                return true;
            // The rewritten lines travel with their keys; the document is parsed between the steps so
            // that each key finds its place among the keys already there.
            std::map<std::pair<std::string, std::int32_t>, std::string> movedLines;
            // The map is ordered by track name and then by new row, so within a track the keys go
            // back in increasing rows; the check above keeps each (track, row) pair unique.
            for (std::size_t i = 0; i < takenOut.size(); ++i)
                movedLines[{putBack[i].first, putBack[i].second.row}] = lines[takenOut[i]];
            // Erases from the highest index down, so the indices not yet erased still point at
            // their lines.
            std::sort(takenOut.rbegin(), takenOut.rend());
            for (std::size_t index : takenOut)
                lines.erase(lines.begin() + long(index));
            for (const auto& [where, line] : movedLines)
            {
                // Parsing again before each insertion gives InsertionIndex the line numbers that
                // hold after the lines already put back; track lines are never removed here, so
                // Find finds the track.
                std::vector<Diagnostic> ignored;
                Document now = ParseLines(lines, ignored);
                lines.insert(lines.begin() + long(InsertionIndex(*now.Find(where.first), where.second)), line);
            }
            return true;
        }

    private:
        std::vector<KeyRef> keys;
        std::int32_t rows;
        float value;
    };

    class AddSectionOperation : public Operation
    {
    public:
        AddSectionOperation(std::int32_t row, std::string name) : row(row), name(std::move(name)) {}
        std::string Label() const override { return "Add section"; }
        bool Change(const Document& document, std::vector<std::string>& lines, std::string& why) const override
        {
            if (!CheckSectionName(name, why))
                return false;
            for (const Section& section : document.sections)
                if (section.row == row && section.name == name)
                {
                    why = "there is already a section " + QuotedName(name) + " at " + DescribeRow(row);
                    return false;
                }
            // The position is written as bar:beat from row 0 on and as a plain number below it.
            std::string position = row >= 0 ? BarBeat(row) : std::to_string(row);
            lines = document.lines;
            // The first section goes just above the first track, or at the end of the source when
            // there is none, in the standard form without alignment.
            if (document.sections.empty())
            {
                std::size_t at = document.tracks.empty() ? lines.size() : std::size_t(document.tracks[0].line - 1);
                lines.insert(lines.begin() + long(at), "section " + position + " " + QuotedName(name));
                return true;
            }
            // After the last section at or before the row, laid out like it; else before the first.
            const Section* model = &document.sections.front();
            // Sections are walked in source order, so the model is the last section in source
            // order whose row is at or before the new one; when none is, the line goes above the
            // first section.
            std::size_t at = std::size_t(model->line - 1);
            for (const Section& section : document.sections)
                if (section.row <= row)
                {
                    model = &section;
                    at = std::size_t(section.line);
                }
            // Every section line is a neighbour, so the position and name columns line up with all
            // of them.
            std::vector<std::string> neighbours;
            for (const Section& section : document.sections)
                neighbours.push_back(document.lines[std::size_t(section.line - 1)]);
            std::string line = Layout::WithoutComment(document.lines[std::size_t(model->line - 1)]);
            line = Rewrite(neighbours, line, sectionPosition, position);
            line = Rewrite(neighbours, line, sectionName, QuotedName(name));
            lines.insert(lines.begin() + long(at), line);
            return true;
        }

    private:
        std::int32_t row;
        std::string name;
    };

    class ChangeSectionOperation : public Operation
    {
    public:
        ChangeSectionOperation(std::int32_t row, std::string name, bool remove, std::string newName)
            : row(row), name(std::move(name)), remove(remove), newName(std::move(newName))
        {
        }
        std::string Label() const override { return remove ? "Delete section" : "Rename section"; }
        bool Change(const Document& document, std::vector<std::string>& lines, std::string& why) const override
        {
            const Section* section = FindSection(document, row, name, why);
            if (section == nullptr || (!remove && !CheckSectionName(newName, why)))
                return false;
            lines = document.lines;
            std::size_t index = std::size_t(section->line - 1);
            if (remove)
                lines.erase(lines.begin() + long(index));
            else
                lines[index] = Layout::ReplaceField(lines[index], sectionName, QuotedName(newName), false);
            return true;
        }

    private:
        std::int32_t row;
        std::string name;
        bool remove;
        std::string newName;
    };

    class CompoundOperation : public Operation
    {
    public:
        CompoundOperation(std::string label, std::vector<std::unique_ptr<Operation>> parts)
            : label(std::move(label)), parts(std::move(parts))
        {
        }
        std::string Label() const override { return label; }
        bool Change(const Document& document, std::vector<std::string>& lines, std::string& why) const override
        {
            // Starts from a copy of the source, so a compound with no parts changes nothing and Do
            // records no step.
            lines = document.lines;
            Document now;
            const Document* current = &document;
            for (const std::unique_ptr<Operation>& part : parts)
            {
                if (!part->Change(*current, lines, why))
                    return false;
                std::vector<Diagnostic> diagnostics;
                // Each later part works on the document parsed from the lines so far, so it finds
                // keys at their new line numbers. A part that leaves an error stops the whole
                // compound, even when a later part would remove it.
                now = ParseLines(lines, diagnostics);
                if (HasErrors(diagnostics))
                {
                    why = part->Label() + " would leave an error at " + FirstError(diagnostics);
                    return false;
                }
                current = &now;
            }
            return true;
        }

    private:
        std::string label;
        std::vector<std::unique_ptr<Operation>> parts;
    };

    class ReplaceLinesOperation : public Operation
    {
    public:
        // Without `before`, every line is replaced.
        ReplaceLinesOperation(std::string label, bool whole, std::size_t at, std::vector<std::string> before,
                              std::vector<std::string> after)
            : label(std::move(label)), whole(whole), at(at), before(std::move(before)), after(std::move(after))
        {
        }
        std::string Label() const override { return label; }
        bool Change(const Document& document, std::vector<std::string>& lines, std::string& why) const override
        {
            if (whole)
            {
                lines = after;
                return true;
            }
            const std::vector<std::string>& old = document.lines;
            // The checks run in this order so that no index goes out of range: at 3 with two lines
            // expected in a source of four fails because only one line follows.
            if (at > old.size() || old.size() - at < before.size() ||
                !std::equal(before.begin(), before.end(), old.begin() + long(at)))
            {
                why = label + ": the source no longer reads as it did at line " + std::to_string(at + 1);
                return false;
            }
            // The result is the lines before at, then after, then the lines that followed the
            // replaced ones.
            lines.assign(old.begin(), old.begin() + long(at));
            lines.insert(lines.end(), after.begin(), after.end());
            lines.insert(lines.end(), old.begin() + long(at + before.size()), old.end());
            return true;
        }

    private:
        std::string label;
        bool whole;
        std::size_t at;
        std::vector<std::string> before;
        std::vector<std::string> after;
    };

    bool WriteAll(int descriptor, const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size())
        {
            // write may take only part of the bytes, so the loop continues from where it stopped;
            // a signal interruption is retried, and an error or a zero-byte write fails.
            ssize_t wrote = write(descriptor, bytes.data() + done, bytes.size() - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return false;
            done += std::size_t(wrote);
        }
        return true;
    }
}

std::unique_ptr<Operation> Choreography::SetKey(const std::string& track, std::int32_t row, float value, KeyType type)
{
    return std::make_unique<SetKeyOperation>(track, row, value, type);
}

std::unique_ptr<Operation> Choreography::DeleteKey(const std::string& track, std::int32_t row)
{
    return std::make_unique<DeleteKeyOperation>(track, row);
}

std::unique_ptr<Operation> Choreography::SetValue(const std::string& track, std::int32_t row, float value)
{
    // The interpolation argument goes unused when a value is set.
    return std::make_unique<ChangeKeyOperation>(track, row, true, value, KeyType::Step);
}

std::unique_ptr<Operation> Choreography::SetInterpolation(const std::string& track, std::int32_t row, KeyType type)
{
    // The value argument goes unused when an interpolation is set.
    return std::make_unique<ChangeKeyOperation>(track, row, false, 0.0f, type);
}

std::unique_ptr<Operation> Choreography::MoveKeys(std::vector<KeyRef> keys, std::int32_t rows, float value)
{
    return std::make_unique<MoveKeysOperation>(std::move(keys), rows, value);
}

std::unique_ptr<Operation> Choreography::AddSection(std::int32_t row, const std::string& name)
{
    return std::make_unique<AddSectionOperation>(row, name);
}

std::unique_ptr<Operation> Choreography::RenameSection(std::int32_t row, const std::string& name,
                                                       const std::string& newName)
{
    return std::make_unique<ChangeSectionOperation>(row, name, false, newName);
}

std::unique_ptr<Operation> Choreography::DeleteSection(std::int32_t row, const std::string& name)
{
    return std::make_unique<ChangeSectionOperation>(row, name, true, "");
}

std::unique_ptr<Operation> Choreography::Compound(const std::string& label,
                                                  std::vector<std::unique_ptr<Operation>> parts)
{
    return std::make_unique<CompoundOperation>(label, std::move(parts));
}

std::unique_ptr<Operation> Choreography::ReplaceText(const std::string& label, const std::string& text)
{
    // Parse splits the text into lines the same way a source is read; its diagnostics are dropped
    // here, because Do parses the result again and refuses errors.
    std::vector<Diagnostic> ignored;
    return std::make_unique<ReplaceLinesOperation>(label, true, 0, std::vector<std::string>(),
                                                   Parse(text, ignored).lines);
}

std::unique_ptr<Operation> Choreography::ReplaceLines(const std::string& label, std::size_t at,
                                                      std::vector<std::string> before, std::vector<std::string> after)
{
    return std::make_unique<ReplaceLinesOperation>(label, false, at, std::move(before), std::move(after));
}

bool Choreography::SaveSource(const Document& document, const std::string& path, std::string& why)
{
    // Writes Text(), so the file holds the document's lines byte for byte.
    return WriteFileAtomically(path, document.Text(), why);
}

bool Choreography::WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& why)
{
    // Through a link to the file it names, so that the link stays a link.
    char resolved[PATH_MAX];
    // When realpath fails, for example because the file does not exist yet, the path is used as
    // given.
    std::string target = realpath(path.c_str(), resolved) != nullptr ? resolved : path;
    std::size_t slash = target.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // A hidden temporary in the target's own folder, so that rename stays within one file system:
    // "/a/b.sync" gives "/a/.b.sync.XXXXXX", and "b.sync" gives "./.b.sync.XXXXXX".
    std::string temporary = folder + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";

    struct stat old;
    mode_t mode;
    // An existing file keeps its permission bits; a new one gets 0666 less the umask, which can be
    // read only by setting it, so it is set back at once.
    if (stat(target.c_str(), &old) == 0)
        mode = old.st_mode & 07777;
    else
    {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // mkstemp fills in the six X's and creates the file readable and writable only by its owner,
    // which is why fchmod follows.
    int descriptor = mkstemp(temporary.data());
    if (descriptor < 0)
    {
        why = "cannot write beside \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    // The data is flushed to disk before the rename makes it visible, and errno is taken before
    // close can change it.
    bool written = WriteAll(descriptor, bytes) && fchmod(descriptor, mode) == 0 && fsync(descriptor) == 0;
    int error = errno;
    written = close(descriptor) == 0 && written;
    // rename replaces the target in one step, so a reader sees either the old file or the whole
    // new one; on any failure the temporary is removed and the target is left untouched.
    if (!written || std::rename(temporary.c_str(), target.c_str()) != 0)
    {
        error = written ? errno : error;
        why = "cannot save \"" + path + "\": " + std::strerror(error);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

Choreography::EditHistory::EditHistory(Choreography::Document document) : document(std::move(document)) {}

bool Choreography::EditHistory::Do(std::unique_ptr<Operation> operation, std::string& why)
{
    if (operation == nullptr)
    {
        why = "no edit given";
        return false;
    }
    // While the current source has parse errors, no operation runs at all.
    if (HasErrors(document.diagnostics))
    {
        why = "the source has errors (" + FirstError(document.diagnostics) + "); edits wait until it parses";
        return false;
    }
    std::vector<std::string> lines;
    if (!operation->Change(document, lines, why))
        return false;
    std::vector<Diagnostic> diagnostics;
    Choreography::Document changed = ParseLines(lines, diagnostics);
    // Warnings are allowed; an error leaves the document and the history unchanged.
    if (HasErrors(diagnostics))
    {
        why = operation->Label() + " would leave an error at " + FirstError(diagnostics);
        return false;
    }
    // The one span that differs: what is the same at both ends is left out.
    const std::vector<std::string>& old = document.lines;
    // Counts the lines that are equal at the front.
    std::size_t front = 0;
    while (front < old.size() && front < lines.size() && old[front] == lines[front])
        ++front;
    // An edit that changes no line returns true without a step, so the redo list is kept as well.
    if (front == old.size() && front == lines.size())
        return true; // nothing to take back
    std::size_t back = 0;
    // The tail is bounded by what remains after the front, so the two never overlap. For example,
    // old {a,b,c} and new {a,x,c} give front 1 and back 1, before {b} and after {x}; inserting b
    // into {a,c} gives before {} and after {b}.
    while (back < old.size() - front && back < lines.size() - front &&
           old[old.size() - 1 - back] == lines[lines.size() - 1 - back])
        ++back;
    Step step{std::move(operation), front,
              std::vector<std::string>(old.begin() + long(front), old.end() - long(back)),
              std::vector<std::string>(lines.begin() + long(front), lines.end() - long(back)), nextSerial++};
    document = std::move(changed);
    done.push_back(std::move(step));
    // A new edit ends the redo list.
    undone.clear();
    return true;
}

void Choreography::EditHistory::Replace(std::size_t at, const std::vector<std::string>& from,
                                        const std::vector<std::string>& to)
{
    // Splices without checking that from is at at; undo and redo take steps in strict reverse
    // order, so the lines are those each step left.
    std::vector<std::string> lines(document.lines.begin(), document.lines.begin() + long(at));
    lines.insert(lines.end(), to.begin(), to.end());
    lines.insert(lines.end(), document.lines.begin() + long(at + from.size()), document.lines.end());
    std::vector<Diagnostic> diagnostics;
    document = ParseLines(std::move(lines), diagnostics);
}

bool Choreography::EditHistory::Undo()
{
    if (done.empty())
        return false;
    Step& step = done.back();
    // Puts the step's old lines back in place of its new ones and moves the step to the redo list.
    Replace(step.at, step.after, step.before);
    undone.push_back(std::move(step));
    done.pop_back();
    return true;
}

bool Choreography::EditHistory::Redo()
{
    if (undone.empty())
        return false;
    Step& step = undone.back();
    // Applies the step's new lines again and returns it to the done list.
    Replace(step.at, step.before, step.after);
    done.push_back(std::move(step));
    undone.pop_back();
    return true;
}

std::string Choreography::EditHistory::UndoLabel() const
{
    // An empty label when there is nothing to undo.
    return done.empty() ? "" : done.back().operation->Label();
}

std::string Choreography::EditHistory::RedoLabel() const
{
    return undone.empty() ? "" : undone.back().operation->Label();
}

bool Choreography::EditHistory::Modified() const { return CurrentSerial() != savedSerial; }

bool Choreography::EditHistory::StepsSinceSave(std::vector<Record>& steps) const
{
    steps.clear();
    std::size_t first = 0;
    // A savedSerial of 0 lists every step done. Otherwise the saved step must still be in the done
    // list; if it was undone or dropped from redo, false is returned.
    if (savedSerial != 0)
    {
        auto saved = std::find_if(done.begin(), done.end(), [&](const Step& step) { return step.serial == savedSerial; });
        if (saved == done.end())
            return false;
        first = std::size_t(saved - done.begin()) + 1;
    }
    for (std::size_t i = first; i < done.size(); ++i)
        steps.push_back(Record{done[i].operation->Label(), done[i].at, done[i].before, done[i].after});
    return true;
}

bool Choreography::EditHistory::Save(const std::string& path, std::string& why)
{
    if (!SaveSource(document, path, why))
        return false;
    // The saved mark moves only when the write succeeded.
    savedSerial = CurrentSerial();
    return true;
}
