// Row view panel: the keyboard way of the field's sync editors. Rows run down (bar:beat on
// each beat, lines on bars), the shown groups' tracks across; the cursor row is the playhead's
// row and stays in the middle while the rows scroll past. Up/Down move a row (Shift a beat),
// Tab/Shift+Tab a track (Left/Right stay the transport's beats); a typed number and Enter sets
// a key, Delete removes it, T cycles the interpolation of the key the cursor sits on or after.
// A bar at each cell's left shows the interpolation that row is in; rows with keys show their
// value.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <SDL_keycode.h>

#include "EditActions.h"
#include "Panels.h"
#include "TrackGroups.h"

namespace
{
    // The strip at the left that holds the row labels; track columns begin after it.
    constexpr float labelWidth = 64.0f;
    constexpr float columnWidth = 92.0f;

    // Track names in document order are grouped by GroupTracks; each group whose name is in
    // hiddenGroups is dropped. model.rowColumn indexes the result.
    std::vector<std::string> ShownTracks(const StudioModel& model)
    {
        std::vector<std::string> names;
        for (const Choreography::Track& track : model.edits.Document().tracks)
            names.push_back(track.name);
        std::vector<std::string> shown;
        for (const TrackGroup& group : GroupTracks(names))
            if (std::find(model.hiddenGroups.begin(), model.hiddenGroups.end(), group.name) == model.hiddenGroups.end())
                shown.insert(shown.end(), group.tracks.begin(), group.tracks.end());
        return shown;
    }

    // The key on row, or the one before it: the key whose segment the row is in. -1 for none.
    int KeyIndexAtOrBefore(const Choreography::Track& track, std::int32_t row)
    {
        // The scan stops at the first key after `row`, which relies on keys sorted by row: with
        // keys on rows 0, 8 and 16, row 10 gives 1, row 16 gives 2, and with a first key on row 4,
        // row 2 gives -1.
        int found = -1;
        for (std::size_t i = 0; i < track.keys.size() && track.keys[i].row <= row; ++i)
            found = static_cast<int>(i);
        return found;
    }

    std::int32_t CursorRow(const StudioModel& model)
    {
        // The small bias keeps a playhead arriving at 15.9999999 from showing row 15 instead of
        // 16.
        return static_cast<std::int32_t>(std::floor(model.transport.Rows() + 1e-6));
    }

    // Selects only the new column's track and records it as followed, so DrawRowViewPanel does not
    // treat the selection as one picked elsewhere. Does nothing when no track is shown.
    void MoveColumn(StudioModel& model, const std::vector<std::string>& tracks, int column)
    {
        if (tracks.empty())
            return;
        model.rowColumn = std::clamp(column, 0, static_cast<int>(tracks.size()) - 1);
        model.selectedTracks = {tracks[model.rowColumn]};
        model.rowView.followed = tracks[model.rowColumn];
    }

    void CycleInterpolation(StudioModel& model, const std::string& name, std::int32_t row)
    {
        const Choreography::Track* track = model.edits.Document().Find(name);
        // A track missing from the document is treated as having no key.
        int index = track != nullptr ? KeyIndexAtOrBefore(*track, row) : -1;
        if (index < 0)
        {
            model.status = "no key at or before " + Choreography::BarBeat(row) + " in " + name;
            return;
        }
        // Copies: the edit replaces the document the key and its track live in.
        const std::string trackName = name;
        const std::int32_t keyRow = track->keys[index].row;
        // The type steps through four values and wraps, so 3 becomes 0.
        KeyType next = static_cast<KeyType>((static_cast<int>(track->keys[index].type) + 1) % 4);
        // After a successful edit the changed key is the only selected one.
        if (model.Edit(Choreography::SetInterpolation(trackName, keyRow, next)))
            model.selectedKeys = {Choreography::KeyRef{trackName, keyRow}};
    }

    bool IsEnter(int key)
    {
        return key == SDLK_RETURN || key == SDLK_KP_ENTER;
    }

    // Gives 0 for any other key, which is false in the callers' `if (char typed = ...)`. Keypad 0
    // is handled apart because SDL places it after keypad 9, not before keypad 1.
    char TypedCharacter(int key)
    {
        if (key >= SDLK_0 && key <= SDLK_9)
            return static_cast<char>('0' + (key - SDLK_0));
        if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
            return static_cast<char>('1' + (key - SDLK_KP_1));
        switch (key)
        {
        case SDLK_KP_0:
            return '0';
        case SDLK_PERIOD:
        case SDLK_KP_PERIOD:
            return '.';
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            return '-';
        default:
            return 0;
        }
    }

    // Acts on the keys queued this frame in their order, then empties the queue.
    void TakeKeys(StudioModel& model, const std::vector<std::string>& tracks)
    {
        // The row is kept locally so that several moves in one frame add up.
        std::int32_t row = CursorRow(model);
        for (const EditorKey& key : model.editorKeys)
        {
            // Looked up for each key, because a Tab earlier in the same frame changes rowColumn.
            const std::string* track = tracks.empty() ? nullptr : &tracks[model.rowColumn];
            if (char typed = TypedCharacter(key.key))
                model.typedValue += typed;
            else if (key.key == SDLK_UP || key.key == SDLK_DOWN)
            {
                // Shift moves one beat's rows; moving up stops at row 0.
                int step = key.shift ? MusicTime::rowsPerBeat : 1;
                row = std::max(0, row + (key.key == SDLK_UP ? -step : step));
                model.transport.Seek(row);
                // Read back from the transport rather than taken from the sum, so later keys in
                // the frame act where the playhead actually is.
                row = CursorRow(model);
            }
            else if (key.key == SDLK_TAB)
                MoveColumn(model, tracks, model.rowColumn + (key.shift ? -1 : 1));
            else if (key.key == SDLK_BACKSPACE && !model.typedValue.empty())
                model.typedValue.pop_back();
            else if (key.key == SDLK_ESCAPE)
                model.typedValue.clear();
            else if (IsEnter(key.key) && track != nullptr && !model.typedValue.empty())
            {
                float value = 0.0f;
                std::string why;
                // A value that does not parse leaves its reason in the status; the typed text is
                // cleared either way.
                if (Choreography::ParseValue(model.typedValue, value, why))
                    EditActions::SetKey(model, *track, row, value);
                else
                    model.status = why;
                model.typedValue.clear();
            }
            else if ((key.key == SDLK_DELETE || key.key == SDLK_BACKSPACE) && track != nullptr)
            {
                // Backspace reaches here only when no value is typed, since the branch above takes
                // it otherwise.
                if (model.Edit(Choreography::DeleteKey(*track, row)))
                    model.selectedKeys.clear();
            }
            else if (key.key == SDLK_t && track != nullptr)
                CycleInterpolation(model, *track, row);
        }
        // Emptied so no key acts twice and PendingValue sees only keys queued after this.
        model.editorKeys.clear();
    }

    // The value typed so far once the keys the row view took this frame, and not yet read, are in.
    std::string PendingValue(const StudioModel& model)
    {
        // Follows TakeKeys' handling of the typed text without touching the model: Enter clears it
        // whether or not a key gets set, and so does Escape.
        std::string value = model.typedValue;
        for (const EditorKey& key : model.editorKeys)
            if (char typed = TypedCharacter(key.key))
                value += typed;
            else if (key.key == SDLK_BACKSPACE && !value.empty())
                value.pop_back();
            else if (key.key == SDLK_ESCAPE || IsEnter(key.key))
                value.clear();
        return value;
    }

    // Beat rows get bar:beat; the rows between them get their plain number.
    std::string RowLabel(std::int32_t row)
    {
        if (row % MusicTime::rowsPerBeat == 0)
            return Choreography::BarBeat(row);
        char text[16];
        std::snprintf(text, sizeof text, "%d", row);
        return text;
    }
}

bool RowViewTakes(const StudioModel& model, const EditorKey& key)
{
    // No Control combination is ever the row view's.
    if (key.control)
        return false;
    // A minus starts a value and a point joins one that has digits; otherwise both are the
    // transport's (period steps a frame), so typing never swallows frame stepping.
    if (char typed = TypedCharacter(key.key))
    {
        // Judged against the text as it will stand once this frame's queued keys are in: with "" a
        // minus is taken, with "-" a point is not (no digit yet), so it steps a frame; with "1.5"
        // a second point is not taken.
        std::string value = PendingValue(model);
        if (typed == '-')
            return value.empty();
        if (typed == '.')
            return value.find_first_of("0123456789") != std::string::npos &&
                   value.find('.') == std::string::npos;
        return true;
    }
    switch (key.key)
    {
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_TAB:
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_DELETE:
    case SDLK_BACKSPACE:
    case SDLK_ESCAPE:
    case SDLK_t:
        return true;
    default:
        return false;
    }
}

void DrawRowViewPanel(StudioModel& model, const PanelRect& rect)
{
    // There is no scrollbar because the rows scroll with the playhead, not with the window.
    if (BeginPanel("Editor", rect, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
    {
        RowViewState& state = model.rowView;
        DrawEditorHeader(model);
        std::vector<std::string> tracks = ShownTracks(model);
        // A track picked elsewhere (the tracks panel, --select) takes the cursor.
        if (!model.selectedTracks.empty() && model.selectedTracks.front() != state.followed)
        {
            auto at = std::find(tracks.begin(), tracks.end(), model.selectedTracks.front());
            if (at != tracks.end())
                model.rowColumn = static_cast<int>(at - tracks.begin());
            state.followed = model.selectedTracks.front();
        }
        // With no track shown the column is 0; tracks[rowColumn] is only indexed when tracks is
        // not empty.
        model.rowColumn = std::clamp(model.rowColumn, 0, std::max(0, static_cast<int>(tracks.size()) - 1));
        // Keys are taken before the cursor row is read, so this frame already draws their effect.
        if (model.editorHasKeyboard)
            TakeKeys(model, tracks);

        std::int32_t cursor = CursorRow(model);
        const Choreography::Document& document = model.edits.Document();
        if (tracks.empty())
            ImGui::TextDisabled("Every group is hidden");
        else
            ImGui::Text("%s  %s  row %d%s%s", tracks[model.rowColumn].c_str(), Choreography::BarBeat(cursor).c_str(),
                        cursor, model.typedValue.empty() ? "" : "   value: ", model.typedValue.c_str());

        ImVec2 min = ImGui::GetCursorScreenPos();
        ImVec2 room = ImGui::GetContentRegionAvail();
        // At least one pixel either way, so the sizes below never go negative.
        ImVec2 max(min.x + std::max(room.x, 1.0f), min.y + std::max(room.y, 1.0f));
        float line = ImGui::GetTextLineHeight() + 2.0f;
        float top = min.y + line; // below the track names
        // With 300 pixels of room and lines of 17, the names take the first line and (300 − 17) /
        // 17 leaves 16 rows.
        int visibleRows = std::max(1, static_cast<int>((max.y - top) / line));
        int visibleColumns = std::max(1, static_cast<int>((max.x - min.x - labelWidth) / columnWidth));
        // Keeps the cursor column in view with as little scrolling as possible: with 4 columns
        // visible and the cursor in column 9, the first column must lie in 6..9, so 2 becomes 6
        // and 7 stays.
        state.firstColumn = std::clamp(state.firstColumn, std::max(0, model.rowColumn - visibleColumns + 1), model.rowColumn);
        // Centres the cursor: 16 rows with the cursor on 40 show rows 32 to 47, the cursor being
        // the ninth.
        std::int32_t firstRow = cursor - visibleRows / 2;
        // The rows on screen are published for the rest of the studio.
        model.rowsShown =
            TimeView{static_cast<double>(firstRow), static_cast<double>(firstRow + visibleRows - 1)};

        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->PushClipRect(min, max, true);
        draw->AddRectFilled(min, max, IM_COL32(20, 22, 26, 255));
        for (int i = 0; i < visibleRows; ++i)
        {
            std::int32_t row = firstRow + i;
            float y = top + i * line;
            // Rows before 0 or past the last row are left blank, so the cursor stays centred near
            // the ends too.
            if (row < 0 || row > model.transport.LastRow())
                continue;
            if (row == cursor)
                draw->AddRectFilled(ImVec2(min.x, y), ImVec2(max.x, y + line), IM_COL32(255, 80, 60, 60));
            else if (row % MusicTime::rowsPerBeat == 0)
                draw->AddRectFilled(ImVec2(min.x, y), ImVec2(max.x, y + line), IM_COL32(255, 255, 255, 14));
            // Bar rows get a line above them.
            if (row % static_cast<int>(MusicTime::RowsPerBar()) == 0)
                draw->AddLine(ImVec2(min.x, y), ImVec2(max.x, y), IM_COL32(255, 255, 255, 80));
            bool beat = row % MusicTime::rowsPerBeat == 0;
            draw->AddText(ImVec2(min.x + 4.0f, y + 1.0f), beat ? IM_COL32(230, 230, 230, 255) : IM_COL32(120, 120, 120, 255),
                          RowLabel(row).c_str());
        }
        // Columns stop at the last shown track or at the panel's right edge, whichever comes
        // first.
        for (int c = 0; c < visibleColumns && state.firstColumn + c < static_cast<int>(tracks.size()); ++c)
        {
            int column = state.firstColumn + c;
            float x = min.x + labelWidth + c * columnWidth;
            const Choreography::Track* track = document.Find(tracks[column]);
            draw->AddLine(ImVec2(x, min.y), ImVec2(x, max.y), IM_COL32(255, 255, 255, 30));
            // Each column is clipped, 4 pixels short of the next, so long names and values cannot
            // spill over.
            draw->PushClipRect(ImVec2(x, min.y), ImVec2(x + columnWidth - 4.0f, max.y), true);
            draw->AddText(ImVec2(x + 6.0f, min.y), column == model.rowColumn ? IM_COL32(255, 230, 60, 255)
                                                                             : IM_COL32(200, 200, 200, 255),
                          tracks[column].c_str());
            // A shown name with no track in the document draws its header only.
            for (int i = 0; i < visibleRows && track != nullptr; ++i)
            {
                std::int32_t row = firstRow + i;
                float y = top + i * line;
                if (row < 0 || row > model.transport.LastRow())
                    continue;
                int index = KeyIndexAtOrBefore(*track, row);
                // The interpolation bar appears only between a key and a later one; past the last
                // key there is no segment to show.
                if (index >= 0 && index + 1 < static_cast<int>(track->keys.size()))
                    draw->AddRectFilled(ImVec2(x + 1.0f, y), ImVec2(x + 4.0f, y + line),
                                        InterpolationColour(track->keys[index].type, 200));
                // Only a key sitting exactly on this row shows its value; the other rows show a
                // dash.
                bool isKey = index >= 0 && track->keys[index].row == row;
                if (isKey)
                {
                    bool selected = model.IsSelected(track->name, row);
                    std::string text = Choreography::ValueText(track->keys[index].value);
                    draw->AddText(ImVec2(x + 8.0f, y + 1.0f), selected ? IM_COL32(255, 230, 60, 255)
                                                                         : IM_COL32(245, 245, 245, 255),
                                  text.c_str());
                }
                else
                    draw->AddText(ImVec2(x + 8.0f, y + 1.0f), IM_COL32(90, 90, 90, 255), "-");
                if (column == model.rowColumn && row == cursor)
                    draw->AddRect(ImVec2(x + 1.0f, y), ImVec2(x + columnWidth - 5.0f, y + line - 1.0f),
                                  IM_COL32(255, 230, 60, 255), 0.0f, 0, 2.0f);
            }
            draw->PopClipRect();
        }
        draw->PopClipRect();

        // A click puts the cursor on a cell; the wheel scrolls the rows, which moves the playhead.
        ImGui::SetCursorScreenPos(min);
        // The button covering the whole area is placed after the drawing and only catches the
        // mouse; the draw list holds the picture.
        ImGui::InvisibleButton("##rows", ImVec2(std::max(1.0f, max.x - min.x), std::max(1.0f, max.y - min.y)));
        const ImGuiIO& io = ImGui::GetIO();
        // Clicks on the names line are ignored. A click in the label strip moves only the row,
        // because the x test guards the column.
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left) && io.MousePos.y >= top)
        {
            int c = static_cast<int>((io.MousePos.x - min.x - labelWidth) / columnWidth);
            if (io.MousePos.x >= min.x + labelWidth && state.firstColumn + c < static_cast<int>(tracks.size()))
                MoveColumn(model, tracks, state.firstColumn + c);
            // The clicked row is sought with row 0 as its floor.
            int i = static_cast<int>((io.MousePos.y - top) / line);
            model.transport.Seek(std::max(0, firstRow + i));
        }
        if (ImGui::IsItemHovered() && io.MouseWheel != 0.0f)
            model.transport.Seek(std::max(0.0, std::floor(model.transport.Rows()) - std::round(io.MouseWheel) * 4.0));
    }
    ImGui::End();
}
