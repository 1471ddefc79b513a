// EditActions: the edits the curve editor, the row view and the studio's keys share, each
// made as one operation through the model's edit session (so one undo step), with the
// selection following the keys it touched. A refused edit leaves its reason in the status.
#pragma once

#include <cstdint>
#include <string>

#include "StudioModel.h"

namespace EditActions
{
    // The row a new key at the playhead goes on: the nearest whole row.
    std::int32_t PlayheadRow(const StudioModel& model);
    // How a new key at row moves on: as the key before it does, linear when none is before it.
    KeyType NewKeyType(const Choreography::Document& document, const std::string& track, std::int32_t row);

    // Adds a key (or sets the one there) and selects it.
    bool SetKey(StudioModel& model, const std::string& track, std::int32_t row, float value);
    // A key at the playhead with the value the track has there now.
    bool InsertAtPlayhead(StudioModel& model, const std::string& track);
    bool DeleteSelected(StudioModel& model);
    bool SetSelectedInterpolation(StudioModel& model, KeyType type);
    // Moves the selected keys together, later by rows and up by value.
    bool MoveSelected(StudioModel& model, std::int32_t rows, float value);
    void CopySelected(StudioModel& model);
    // The copied keys, their first at the playhead; selects what was pasted.
    bool PasteAtPlayhead(StudioModel& model);
    // Forgets selected keys that the document no longer has (after an undo, say).
    void DropVanishedKeys(StudioModel& model);

    // The playhead to the next (direction 1) or previous (-1) marker; false when there is none.
    bool JumpToMarker(StudioModel& model, int direction);
    // The playhead to the next or previous onset of the voice chosen in the score's lanes.
    bool JumpToOnset(StudioModel& model, int direction);
}
