// EditActions: several keys change as one Compound operation, so that one undo takes back a
// whole paste or a whole selection's move.
#include "EditActions.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
    // Finds the key that sits exactly on this row of the named track, or returns null when the
    // track is missing or has no key there; the pointer is into the document's key list.
    const Choreography::Key* KeyAt(const Choreography::Document& document, const std::string& track, std::int32_t row)
    {
        const Choreography::Track* found = document.Find(track);
        if (found == nullptr)
            return nullptr;
        for (const Choreography::Key& key : found->keys)
            if (key.row == row)
                return &key;
        return nullptr;
    }

    // A count of one gives the singular phrase alone; any other count is written out, e.g. 3 with
    // "keys deleted" gives "3 keys deleted".
    std::string Plural(std::size_t count, const char* one, const char* many)
    {
        return count == 1 ? one : std::to_string(count) + " " + many;
    }
}

std::int32_t EditActions::PlayheadRow(const StudioModel& model)
{
    // The transport's row is fractional: llround takes the nearest whole row, halves away from
    // zero, so 12.5 becomes 13 and 12.4 becomes 12.
    return static_cast<std::int32_t>(std::llround(model.transport.Rows()));
}

// A new key copies the type of the last key, in the track's order, whose row is at or before this
// row; with no track or no such key it is Linear.
KeyType EditActions::NewKeyType(const Choreography::Document& document, const std::string& track, std::int32_t row)
{
    const Choreography::Track* found = document.Find(track);
    KeyType type = KeyType::Linear;
    if (found != nullptr)
        for (const Choreography::Key& key : found->keys)
            if (key.row <= row)
                type = key.type;
    return type;
}

bool EditActions::SetKey(StudioModel& model, const std::string& trackName, std::int32_t row, float value)
{
    // Callers often pass a name that lives in the document, which the edit replaces.
    const std::string track = trackName;
    const Choreography::Document& document = model.edits.Document();
    const Choreography::Key* existing = KeyAt(document, track, row);
    // Replacing a key keeps its interpolation; only a key on an empty row takes the neighbour's
    // type.
    KeyType type = existing != nullptr ? existing->type : NewKeyType(document, track, row);
    // A refused edit leaves the selection as it was and reports false; an accepted one selects
    // only the key just set.
    if (!model.Edit(Choreography::SetKey(track, row, value, type)))
        return false;
    model.selectedKeys = {Choreography::KeyRef{track, row}};
    return true;
}

bool EditActions::InsertAtPlayhead(StudioModel& model, const std::string& track)
{
    std::int32_t row = PlayheadRow(model);
    // The new key takes the value the track has at that row now.
    return SetKey(model, track, row, model.edits.ValueAt(track, row));
}

bool EditActions::DeleteSelected(StudioModel& model)
{
    if (model.selectedKeys.empty())
        return false;
    // One DeleteKey per selected key inside one Compound, so one undo brings them all back; the
    // selection is cleared only if the edit was accepted.
    std::vector<std::unique_ptr<Choreography::Operation>> parts;
    for (const Choreography::KeyRef& key : model.selectedKeys)
        parts.push_back(Choreography::DeleteKey(key.track, key.row));
    if (!model.Edit(Choreography::Compound(Plural(parts.size(), "Delete key", "keys deleted"), std::move(parts))))
        return false;
    model.selectedKeys.clear();
    return true;
}

bool EditActions::SetSelectedInterpolation(StudioModel& model, KeyType type)
{
    if (model.selectedKeys.empty())
        return false;
    std::vector<std::unique_ptr<Choreography::Operation>> parts;
    for (const Choreography::KeyRef& key : model.selectedKeys)
        parts.push_back(Choreography::SetInterpolation(key.track, key.row, type));
    return model.Edit(Choreography::Compound(Plural(parts.size(), "Set interpolation", "keys' interpolation set"),
                                             std::move(parts)));
}

bool EditActions::MoveSelected(StudioModel& model, std::int32_t rows, float value)
{
    // With nothing selected, or a move of zero rows and zero value, no edit is made, so no empty
    // undo step is recorded.
    if (model.selectedKeys.empty() || (rows == 0 && value == 0.0f))
        return false;
    if (!model.Edit(Choreography::MoveKeys(model.selectedKeys, rows, value)))
        return false;
    // The selection follows the moved keys by row; a value change needs no update because a KeyRef
    // holds only track and row.
    for (Choreography::KeyRef& key : model.selectedKeys)
        key.row += rows;
    return true;
}

void EditActions::CopySelected(StudioModel& model)
{
    const Choreography::Document& document = model.edits.Document();
    std::vector<CopiedKey> copied;
    // Rows are stored relative to the earliest copied key: keys at rows 40 and 48 become 0 and 8.
    // Selected refs with no key behind them are skipped.
    std::int32_t first = 0;
    for (const Choreography::KeyRef& ref : model.selectedKeys)
        if (const Choreography::Key* key = KeyAt(document, ref.track, ref.row))
        {
            first = copied.empty() ? key->row : std::min(first, key->row);
            copied.push_back(CopiedKey{ref.track, key->row, key->value, key->type});
        }
    for (CopiedKey& key : copied)
        key.row -= first;
    model.clipboard = std::move(copied);
    model.status = model.clipboard.empty() ? "no key selected to copy"
                                           : "copied " + Plural(model.clipboard.size(), "a key", "keys");
}

bool EditActions::PasteAtPlayhead(StudioModel& model)
{
    if (model.clipboard.empty())
        return false;
    std::int32_t at = PlayheadRow(model);
    std::vector<std::unique_ptr<Choreography::Operation>> parts;
    std::vector<Choreography::KeyRef> pasted;
    for (const CopiedKey& key : model.clipboard)
    {
        // With the playhead at row 100, copied rows 0 and 8 land on 100 and 108 with their copied
        // values and types.
        parts.push_back(Choreography::SetKey(key.track, at + key.row, key.value, key.type));
        pasted.push_back(Choreography::KeyRef{key.track, at + key.row});
    }
    if (!model.Edit(Choreography::Compound(Plural(parts.size(), "Paste key", "keys pasted"), std::move(parts))))
        return false;
    model.selectedKeys = std::move(pasted);
    return true;
}

void EditActions::DropVanishedKeys(StudioModel& model)
{
    const Choreography::Document& document = model.edits.Document();
    // Keeps in the selection only the refs whose track and row still hold a key in the current
    // document.
    auto vanished = [&](const Choreography::KeyRef& key) { return KeyAt(document, key.track, key.row) == nullptr; };
    model.selectedKeys.erase(std::remove_if(model.selectedKeys.begin(), model.selectedKeys.end(), vanished),
                             model.selectedKeys.end());
}

bool EditActions::JumpToOnset(StudioModel& model, int direction)
{
    std::optional<double> onset = model.score.NextOnset(model.transport.Rows(), direction);
    // The transport moves only when the score has an onset in that direction; the result tells
    // whether it did.
    if (onset)
        model.transport.Seek(*onset);
    return onset.has_value();
}

bool EditActions::JumpToMarker(StudioModel& model, int direction)
{
    double now = model.transport.Rows();
    bool found = false;
    double best = 0.0;
    for (const Choreography::Section& section : model.edits.Document().sections)
    {
        double row = section.row;
        // A marker the playhead stands on (within the seek's rounding) is not the next one.
        bool ahead = direction > 0 ? row > now + 0.05 : row < now - 0.05;
        // Going forward keeps the smallest row ahead, going back the largest, so the nearest
        // marker in that direction wins.
        if (ahead && (!found || (direction > 0 ? row < best : row > best)))
        {
            best = row;
            found = true;
        }
    }
    if (found)
        model.transport.Seek(best);
    return found;
}
