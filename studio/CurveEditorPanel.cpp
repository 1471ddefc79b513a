// Curve editor panel: the selected tracks large, on the shared time axis with the timeline's
// grid, waveform, loop and playhead. Each curve is sampled, a point per pixel, from the
// running player (SyncTrack::GetValueAt), so it shows exactly what plays; each segment takes
// its interpolation's colour. The ruler seeks. Keys are handles: click, Ctrl+click, box; drag in time (eighth
// notes, or the chosen voice's onsets when snapping to the score; Alt single rows) and value; double-click adds; right-click for a menu. The wheel zooms
// time (Ctrl: values, Shift: pans), the middle button pans both. The selected key's value field
// scrubs when dragged sideways. Edits go through EditActions.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include <SDL_keycode.h>
#include <imgui_internal.h> // TempInputIsActive: is a drag field being typed into

#include "CurveFrame.h"
#include "EditActions.h"
#include "Panels.h"
#include "TimeAxis.h"

namespace
{
    // Half the side of a key's square handle, in pixels. DrawHandles also culls keys whose centre
    // lies more than this far outside the plot.
    constexpr float handleRadius = 4.5f;
    // The distance in pixels within which a click grabs a key. HitKey compares it squared against
    // squared distances.
    constexpr float grabDistance = 7.0f;
    // Pointer travel in pixels below which a press counts as a click. Below it a key drag moves
    // nothing and a box selects nothing.
    constexpr float dragThreshold = 3.0f;
    constexpr int snapRows = MusicTime::rowsPerBeat / 2; // an eighth note
    constexpr float valueMargin = 50.0f;                  // the value labels' column
    constexpr float rulerHeight = 16.0f;

    using Drag = CurveEditorState::Drag;

    // HitKey's result: the nearest key under the pointer, with its value, for the drag to start
    // from.
    struct Hit
    {
        bool found = false;
        Choreography::KeyRef key{"", 0};
        float value = 0.0f;
    };

    // The grid's value step: 1, 2 or 5 times a power of ten, about six lines in view.
    double GridStep(const ValueView& values)
    {
        // Example: a span of 0 to 3 gives raw 0.5 and power 0.1. Neither 0.1 nor 0.2 reaches it,
        // so 0.5 is taken.
        double raw = (values.high - values.low) / 6.0;
        double power = std::pow(10.0, std::floor(std::log10(raw)));
        for (double factor : {1.0, 2.0, 5.0})
            if (power * factor >= raw)
                return power * factor;
        // Reached when raw is above five times its power of ten. For example, raw 0.7 with power
        // 0.1 gives 1.
        return power * 10.0;
    }

    // The precision a dragged or placed value keeps: about a pixel's worth, in round decimals.
    double ValueStep(const ValueView& values)
    {
        // Example: a span of 3 gives 0.03 per hundredth, which is floored to the power 0.01.
        return std::pow(10.0, std::floor(std::log10((values.high - values.low) / 100.0)));
    }

    float RoundTo(double value, double step)
    {
        return static_cast<float>(std::round(value / step) * step);
    }

    // Selected names with no track in the document are skipped. The order of selectedTracks
    // decides which track comes first, and the first is the primary track that adds and Tab use.
    std::vector<const Choreography::Track*> ShownTracks(const StudioModel& model)
    {
        std::vector<const Choreography::Track*> tracks;
        for (const std::string& name : model.selectedTracks)
            if (const Choreography::Track* track = model.edits.Document().Find(name))
                tracks.push_back(track);
        return tracks;
    }

    // Fits the value view to the lowest and highest key over all shown tracks, padded by a tenth
    // of the span on each side.
    void FitValues(StudioModel& model, const std::vector<const Choreography::Track*>& tracks)
    {
        bool any = false;
        double low = 0.0;
        double high = 0.0;
        for (const Choreography::Track* track : tracks)
            for (const Choreography::Key& key : track->keys)
            {
                low = any ? std::min(low, static_cast<double>(key.value)) : key.value;
                high = any ? std::max(high, static_cast<double>(key.value)) : key.value;
                any = true;
            }
        // A flat set of keys, or no keys at all, is widened to a unit span so the view never
        // collapses. With no keys, 0 to 0 becomes -0.5 to 0.5, then -0.6 to 0.6 after padding.
        if (high - low < 1e-6)
        {
            low -= 0.5;
            high += 0.5;
        }
        double pad = (high - low) * 0.1;
        model.curveValues = ValueView{low - pad, high + pad};
    }

    void FitTime(StudioModel& model, const std::vector<const Choreography::Track*>& tracks)
    {
        // Starting first at the last row and last at 0 means both move only if some track has
        // keys. With none, last stays below first and the view is left as it was.
        double first = model.transport.LastRow();
        double last = 0.0;
        for (const Choreography::Track* track : tracks)
            if (!track->keys.empty())
            {
                first = std::min(first, static_cast<double>(track->keys.front().row));
                last = std::max(last, static_cast<double>(track->keys.back().row));
            }
        if (last < first)
            return;
        double pad = MusicTime::rowsPerBeat;
        first = std::max(0.0, first - pad);
        // The view gets a beat of margin on each side and is at least two beats wide. It never
        // starts before row 0 or ends past the production's last row.
        last = std::min(model.transport.LastRow(), std::max(last + pad, first + 2.0 * MusicTime::rowsPerBeat));
        model.view = TimeView{first, last};
    }

    Hit HitKey(const StudioModel& model, const CurveFrame& frame, const std::vector<const Choreography::Track*>& tracks,
               ImVec2 mouse)
    {
        Hit hit;
        // Starting from the squared grab radius, only keys within grabDistance can win. Because
        // every track and key is scanned, the overall nearest key wins.
        float best = grabDistance * grabDistance;
        for (const Choreography::Track* track : tracks)
            for (const Choreography::Key& key : track->keys)
            {
                float dx = frame.X(key.row) - mouse.x;
                float dy = frame.Y(key.value) - mouse.y;
                float distance = dx * dx + dy * dy;
                // Ties go to a selected key, so a selection can be grabbed where keys crowd.
                if (distance < best || (distance == best && model.IsSelected(track->name, key.row)))
                {
                    best = distance;
                    hit.found = true;
                    hit.key = Choreography::KeyRef{track->name, key.row};
                    hit.value = key.value;
                }
            }
        return hit;
    }

    // With add false the selection is replaced. A key that is already selected is never pushed a
    // second time.
    void SelectKey(StudioModel& model, const Choreography::KeyRef& key, bool add)
    {
        if (!add)
            model.selectedKeys.clear();
        if (!model.IsSelected(key.track, key.row))
            model.selectedKeys.push_back(key);
    }

    void Deselect(StudioModel& model, const Choreography::KeyRef& key)
    {
        // Every entry matching the key by both track and row is removed.
        auto same = [&](const Choreography::KeyRef& k) { return k.row == key.row && k.track == key.track; };
        model.selectedKeys.erase(std::remove_if(model.selectedKeys.begin(), model.selectedKeys.end(), same),
                                 model.selectedKeys.end());
    }

    // A key dragged or placed at target lands on the grid's eighth notes (Alt: any row), or on an
    // onset of the score's chosen voice within a beat when the keys snap to it.
    std::int32_t SnappedRow(const StudioModel& model, double target)
    {
        // Alt rounds to the nearest whole row, with no grid and no score.
        if (ImGui::GetIO().KeyAlt)
            return static_cast<std::int32_t>(std::lround(target));
        if (std::optional<double> onset = model.score.SnapRow(target, MusicTime::rowsPerBeat))
            return static_cast<std::int32_t>(std::lround(*onset));
        // Rounds to the nearest multiple of snapRows. A target 2.6 eighths in lands on the third
        // eighth; one 2.4 eighths in lands on the second.
        return static_cast<std::int32_t>(std::lround(target / snapRows) * snapRows);
    }

    // Where a drag of the grabbed key lands: rows snapped on the grid, values rounded.
    void DragDelta(const StudioModel& model, const CurveFrame& frame, ImVec2 mouse, std::int32_t& rows,
                   float& value)
    {
        const CurveEditorState& state = model.curveEditor;
        rows = 0;
        value = 0.0f;
        float dx = mouse.x - state.start.x;
        float dy = mouse.y - state.start.y;
        // Until the pointer passes the threshold, the delta stays zero, so a click on a key never
        // nudges it.
        if (dx * dx + dy * dy < dragThreshold * dragThreshold)
            return;
        // The grabbed key's row plus the pointer's travel in rows. Only the grabbed key is
        // snapped; every selected key then moves by that same number of rows, so their spacing is
        // kept.
        double target = state.grabbed.row + (frame.Row(mouse.x) - frame.Row(state.start.x));
        rows = SnappedRow(model, target) - state.grabbed.row;
        // The value delta is rounded to the view's step, so dragged values stay round decimals.
        value = RoundTo(frame.Value(mouse.y) - frame.Value(state.start.y), ValueStep(frame.values));
    }

    void DrawValueGrid(ImDrawList* draw, const CurveFrame& frame)
    {
        double step = GridStep(frame.values);
        // Starts at the first multiple of step at or above the view's low edge.
        for (double value = std::ceil(frame.values.low / step) * step; value <= frame.values.high; value += step)
        {
            float y = frame.Y(value);
            // Repeatedly adding step drifts off zero by rounding, so a value within a millionth of
            // a step is treated as zero. It is drawn brighter and labelled 0 rather than a tiny
            // number.
            bool zero = std::fabs(value) < step * 1e-6;
            draw->AddLine(ImVec2(frame.plot.x, y), ImVec2(frame.plot.x + frame.plot.width, y),
                          zero ? IM_COL32(255, 255, 255, 60) : IM_COL32(255, 255, 255, 22));
            char text[32];
            std::snprintf(text, sizeof text, "%g", zero ? 0.0 : value);
            ImVec2 size = ImGui::CalcTextSize(text);
            draw->AddText(ImVec2(frame.plot.x - size.x - 4.0f, y - size.y * 0.5f), IM_COL32(180, 180, 180, 255), text);
        }
    }

    void DrawCurve(ImDrawList* draw, const StudioModel& model, const CurveFrame& frame, const Choreography::Track& track,
                   std::size_t index)
    {
        // Index 0, the primary track, is drawn thick and opaque; the others are thinner and
        // translucent.
        bool primary = index == 0;
        int alpha = primary ? 255 : 150;
        float thickness = primary ? 2.0f : 1.2f;
        // next only moves forward as the columns move right, so finding each column's segment
        // costs one pass over the keys in all.
        std::size_t next = 0; // the first key after the sample
        ImVec2 previous;
        const SampleSpan span = VisibleSamples(*draw, frame.plot.x, frame.plot.x + frame.plot.width, 1.0f);
        for (int column = span.first; column <= span.last; ++column)
        {
            float x = frame.plot.x + static_cast<float>(column);
            double row = frame.Row(x);
            while (next < track.keys.size() && track.keys[next].row <= row)
                ++next;
            // The height comes from edits.ValueAt at the column's row, not from the keys
            // themselves. The keys only choose the colour.
            ImVec2 point(x, frame.Y(model.edits.ValueAt(track.name, row)));
            // Before the first key the curve is grey. After it, each stretch takes the
            // interpolation colour of the key that opens it.
            ImU32 colour = next == 0 ? IM_COL32(150, 150, 150, alpha) : InterpolationColour(track.keys[next - 1].type, alpha);
            // The first column has no previous point, so it only records its own.
            if (column > span.first)
                draw->AddLine(previous, point, colour, thickness);
            previous = point;
        }
        // The names in a column at the top left, the first (thickest) curve's on top.
        ImVec2 label(frame.plot.x + 6.0f, frame.plot.y + 4.0f + index * ImGui::GetTextLineHeight());
        draw->AddText(label, primary ? IM_COL32(255, 255, 255, 255) : IM_COL32(200, 200, 200, 170), track.name.c_str());
    }

    void DrawHandles(ImDrawList* draw, const StudioModel& model, const CurveFrame& frame,
                     const Choreography::Track& track, std::int32_t dragRows, float dragValue)
    {
        for (const Choreography::Key& key : track.keys)
        {
            ImVec2 at(frame.X(key.row), frame.Y(key.value));
            // Keys whose handle would lie wholly outside the plot are not drawn.
            if (at.x < frame.plot.x - handleRadius || at.x > frame.plot.x + frame.plot.width + handleRadius)
                continue;
            bool selected = model.IsSelected(track.name, key.row);
            ImVec2 r(handleRadius, handleRadius);
            draw->AddRectFilled(ImVec2(at.x - r.x, at.y - r.y), ImVec2(at.x + r.x, at.y + r.y),
                                InterpolationColour(key.type));
            draw->AddRect(ImVec2(at.x - r.x - 1, at.y - r.y - 1), ImVec2(at.x + r.x + 1, at.y + r.y + 1),
                          selected ? IM_COL32(255, 230, 60, 255) : IM_COL32(0, 0, 0, 255), 0.0f, 0, selected ? 2.0f : 1.0f);
            // While keys are being dragged, each selected key also gets an outline where the drop
            // would put it.
            if (selected && (dragRows != 0 || dragValue != 0.0f))
            {
                ImVec2 ghost(frame.X(key.row + dragRows), frame.Y(key.value + dragValue));
                draw->AddRect(ImVec2(ghost.x - r.x, ghost.y - r.y), ImVec2(ghost.x + r.x, ghost.y + r.y),
                              IM_COL32(255, 230, 60, 200), 0.0f, 0, 1.5f);
            }
        }
    }

    // The selected key's exact value and interpolation, typed; or what the editor can do.
    void DrawKeyFields(StudioModel& model, const std::vector<const Choreography::Track*>& tracks)
    {
        if (tracks.empty())
        {
            model.openValueField = false;
            ImGui::TextDisabled("Select a track in the Tracks panel");
            return;
        }
        // A key is shown only when exactly one is selected and its track still has a key at that
        // row. Otherwise key stays null.
        const Choreography::Key* key = nullptr;
        if (model.selectedKeys.size() == 1)
            if (const Choreography::Track* track = model.edits.Document().Find(model.selectedKeys[0].track))
                for (const Choreography::Key& k : track->keys)
                    if (k.row == model.selectedKeys[0].row)
                        key = &k;
        if (key == nullptr)
        {
            model.openValueField = false; // no key, no field
            if (model.selectedKeys.empty())
                ImGui::TextDisabled(
                    "Double-click or Insert adds a key; drag keys, 1-4 interpolation, Del deletes, "
                    "Tab the next key, Enter types its value");
            else
                ImGui::Text("%zu keys selected", model.selectedKeys.size());
            return;
        }
        // The track name is copied because edits below may replace the document and the selection
        // it came from.
        std::string track = model.selectedKeys[0].track;
        std::int32_t row = key->row;
        ImGui::Text("%s  %s", track.c_str(), Choreography::BarBeat(row).c_str());
        ImGui::SameLine();
        float value = key->value;
        ImGui::SetNextItemWidth(100.0f);
        // Tab walks the keys, never into the field; Enter in the plot opens it.
        ImGui::PushAllowKeyboardFocus(false);
        // openValueField is consumed on the frame it is seen, so Enter focuses the field once.
        if (model.openValueField)
            ImGui::SetKeyboardFocusHere();
        model.openValueField = false;
        // Dragged sideways the value scrubs, a pixel a three-hundredth of the plot's span;
        // double-clicked or opened with Enter it is typed. Either way the picture follows at once
        // through the running tracks, and the document takes the value, one step of its
        // history, when the field lets go.
        // The value goes to the key the field was taken hold of for, whatever is selected by the
        // time it is let go.
        CurveEditorState& state = model.curveEditor;
        // Whether the key the field was grabbed for is still the one shown.
        bool sameKey = state.fieldKey.track == track && state.fieldKey.row == row;
        // While the field is held it shows the value under the hand, not the document's. The
        // document changes only on release.
        if (state.valueFieldHeld)
            value = state.fieldValue;
        // Example: a view of 0 to 3 scrubs 0.01 per pixel. The floor of 1e-4 keeps a nearly flat
        // view scrubbable.
        float speed = static_cast<float>(std::max(1e-4, (model.curveValues.high - model.curveValues.low) / 300.0));
        bool changed = ImGui::DragFloat("##value", &value, speed, 0.0f, 0.0f, "%g");
        state.valueField = PanelRect{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y, ImGui::GetItemRectSize().x,
                                     ImGui::GetItemRectSize().y};
        // The key is recorded only on the frame the field is taken hold of. Later frames compare
        // against it.
        if (ImGui::IsItemActivated())
            state.fieldKey = Choreography::KeyRef{track, row};
        else if (state.valueFieldHeld && !sameKey)
            ImGui::ClearActiveID(); // the selection moved on under the hand: the field lets go
        state.valueFieldHeld = ImGui::IsItemActive();
        const Choreography::KeyRef held = state.fieldKey;
        if (state.valueFieldHeld)
        {
            state.fieldValue = value;
            // Dragged, the picture moves as with a key; typed, each value is a still picture.
            model.dragging = model.dragging || !ImGui::TempInputIsActive(ImGui::GetItemID());
            std::string why;
            // A refused preview is dropped, so the picture falls back to the document's values.
            if (changed && !model.edits.Preview(*Choreography::SetValue(held.track, held.row, value), why))
                model.edits.EndPreview();
        }
        if (ImGui::IsItemDeactivated())
        {
            model.edits.EndPreview();
            // The value is committed only if it was edited, the key is still the same and the
            // value differs. A plain click adds no step to the history.
            if (ImGui::IsItemDeactivatedAfterEdit() && sameKey && value != key->value)
                model.Edit(Choreography::SetValue(held.track, held.row, value));
        }
        ImGui::SameLine();
        const char* names[] = {"step", "linear", "smooth", "ramp"};
        int type = static_cast<int>(key->type);
        ImGui::SetNextItemWidth(90.0f);
        // A type outside the four known ones shows no combo at all.
        if (type >= 0 && type < 4 && ImGui::Combo("##interpolation", &type, names, 4))
            model.Edit(Choreography::SetInterpolation(track, row, static_cast<KeyType>(type)));
        ImGui::PopAllowKeyboardFocus();
    }

    // Searches from the last selected key if it is on this track, else from the playhead.
    // Direction 1 keeps the first key after that point; -1 keeps the last key before it, since the
    // loop keeps overwriting found.
    void SelectNeighbour(StudioModel& model, const Choreography::Track& track, int direction)
    {
        double from = model.transport.Rows();
        if (!model.selectedKeys.empty() && model.selectedKeys.back().track == track.name)
            from = model.selectedKeys.back().row;
        const Choreography::Key* found = nullptr;
        for (const Choreography::Key& key : track.keys)
            if (direction > 0 ? key.row > from + 0.05 && found == nullptr : key.row < from - 0.05)
                found = &key;
        if (found == nullptr)
            return;
        model.selectedKeys = {Choreography::KeyRef{track.name, found->row}};
        // The playhead follows the newly selected key.
        model.transport.Seek(found->row);
    }

    void TakeKeys(StudioModel& model)
    {
        // The queued keys are handled in order, and the queue is emptied once all are done.
        for (const EditorKey& key : model.editorKeys)
        {
            // Looked up for every key: the one before may have edited, and so replaced, the
            // document the tracks live in.
            const std::vector<const Choreography::Track*> tracks = ShownTracks(model);
            const Choreography::Track* primary = tracks.empty() ? nullptr : tracks.front();
            // Keys 1 to 4 map in order to KeyType 0 to 3, which the combo names as step, linear,
            // smooth and ramp.
            if (key.key >= SDLK_1 && key.key <= SDLK_4 && !key.control)
                EditActions::SetSelectedInterpolation(model, static_cast<KeyType>(key.key - SDLK_1));
            else if (key.key == SDLK_INSERT && primary != nullptr)
                EditActions::InsertAtPlayhead(model, primary->name);
            else if (key.key == SDLK_DELETE || key.key == SDLK_BACKSPACE)
                EditActions::DeleteSelected(model);
            else if (key.key == SDLK_a && key.control)
            {
                // Ctrl+A selects every key of the shown tracks, replacing the selection.
                model.selectedKeys.clear();
                for (const Choreography::Track* track : tracks)
                    for (const Choreography::Key& k : track->keys)
                        model.selectedKeys.push_back(Choreography::KeyRef{track->name, k.row});
            }
            else if (key.key == SDLK_c && key.control)
                EditActions::CopySelected(model);
            else if (key.key == SDLK_v && key.control)
                EditActions::PasteAtPlayhead(model);
            else if (key.key == SDLK_f && !key.control)
            {
                FitTime(model, tracks);
                FitValues(model, tracks);
            }
            else if ((key.key == SDLK_LEFT || key.key == SDLK_RIGHT) && key.control)
            {
                // Shift moves a beat, Alt a single row, and otherwise an eighth note.
                int rows = key.shift ? MusicTime::rowsPerBeat : key.alt ? 1 : snapRows;
                EditActions::MoveSelected(model, key.key == SDLK_LEFT ? -rows : rows, 0.0f);
            }
            else if (key.key == SDLK_TAB && primary != nullptr)
                SelectNeighbour(model, *primary, key.shift ? -1 : 1);
            else if (key.key == SDLK_RETURN || key.key == SDLK_KP_ENTER)
                model.openValueField = true;
            else if (key.key == SDLK_ESCAPE)
                model.selectedKeys.clear();
        }
        model.editorKeys.clear();
    }

    void Menus(StudioModel& model, const std::vector<const Choreography::Track*>& tracks)
    {
        const CurveEditorState& state = model.curveEditor;
        // Both popups are opened by right-clicks in Interact and are checked here on every frame
        // until they close.
        if (ImGui::BeginPopup("key"))
        {
            const char* names[] = {"1  step", "2  linear", "3  smooth", "4  ramp"};
            for (int type = 0; type < 4; ++type)
                if (ImGui::MenuItem(names[type]))
                    EditActions::SetSelectedInterpolation(model, static_cast<KeyType>(type));
            ImGui::Separator();
            if (ImGui::MenuItem("Copy", "Ctrl+C"))
                EditActions::CopySelected(model);
            if (ImGui::MenuItem("Delete", "Del"))
                EditActions::DeleteSelected(model);
            ImGui::EndPopup();
        }
        if (ImGui::BeginPopup("plot"))
        {
            // Disabled while no track is shown, because the action uses the first one.
            if (ImGui::MenuItem("Add key here", nullptr, false, !tracks.empty()))
                EditActions::SetKey(model, tracks.front()->name, state.menuRow, state.menuValue);
            if (ImGui::MenuItem("Add key at the playhead", "Insert", false, !tracks.empty()))
                EditActions::InsertAtPlayhead(model, tracks.front()->name);
            if (ImGui::MenuItem("Paste at the playhead", "Ctrl+V", false, !model.clipboard.empty()))
                EditActions::PasteAtPlayhead(model);
            if (ImGui::MenuItem("Frame all", "F"))
            {
                FitTime(model, tracks);
                FitValues(model, tracks);
            }
            ImGui::EndPopup();
        }
    }

    // While keys are dragged the picture follows: the running tracks hold the keys where the
    // pointer has them, the document and its history only once they are let go.
    void PreviewDrag(StudioModel& model, const CurveFrame& frame, ImVec2 mouse)
    {
        CurveEditorState& state = model.curveEditor;
        std::int32_t rows = 0;
        float value = 0.0f;
        DragDelta(model, frame, mouse, rows, value);
        model.dragging = true;
        // The preview is redone only when the snapped delta changes, so a still pointer costs
        // nothing.
        if (rows == state.previewRows && value == state.previewValue)
            return;
        state.previewRows = rows;
        state.previewValue = value;
        std::string why;
        // A zero delta, an empty selection or a refused move all end the preview. The keys then
        // show where they are in the document.
        if ((rows == 0 && value == 0.0f) || model.selectedKeys.empty() ||
            !model.edits.Preview(*Choreography::MoveKeys(model.selectedKeys, rows, value), why))
            model.edits.EndPreview(); // where the drop would be refused, the keys show where they were
    }

    void Interact(StudioModel& model, const CurveFrame& frame, TimeAxis& axis,
                  const std::vector<const Choreography::Track*>& tracks)
    {
        CurveEditorState& state = model.curveEditor;
        const ImGuiIO& io = ImGui::GetIO();
        ImVec2 mouse = io.MousePos;
        ImGui::SetCursorScreenPos(ImVec2(frame.plot.x, frame.plot.y));
        // One invisible button over the whole plot takes all three mouse buttons, so hovering and
        // clicks within the plot are tested against it.
        ImGui::InvisibleButton("##plot", ImVec2(std::max(1.0f, frame.plot.width), std::max(1.0f, frame.plot.height)),
                               ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                                   ImGuiButtonFlags_MouseButtonMiddle);
        bool hovered = ImGui::IsItemHovered();
        // Ctrl or Shift extends the selection instead of replacing it.
        bool add = io.KeyCtrl || io.KeyShift;

        if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
        {
            Hit hit = HitKey(model, frame, tracks, mouse);
            state.start = mouse;
            // Ctrl+click on a key that is already selected removes just that key and starts no
            // drag.
            if (hit.found && io.KeyCtrl && model.IsSelected(hit.key.track, hit.key.row))
            {
                Deselect(model, hit.key);
                state.drag = Drag::none;
            }
            else if (hit.found)
            {
                // Clicking a key that is already selected keeps the rest of the selection, so the
                // whole group can be dragged.
                SelectKey(model, hit.key, add || model.IsSelected(hit.key.track, hit.key.row));
                state.drag = Drag::keys;
                state.grabbed = hit.key;
                state.grabbedValue = hit.value;
            }
            else if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && !tracks.empty())
            {
                std::int32_t row = SnappedRow(model, frame.Row(mouse.x));
                EditActions::SetKey(model, tracks.front()->name, row,
                                    RoundTo(frame.Value(mouse.y), ValueStep(frame.values)));
                state.drag = Drag::none;
            }
            else
            {
                state.drag = Drag::box;
                state.additive = add;
            }
        }
        if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Middle))
        {
            state.drag = Drag::pan;
            state.start = mouse;
            // The view at the start of the pan is kept. Each frame the pan is recomputed from it
            // rather than accumulated.
            state.startTime = model.view;
            state.startValues = model.curveValues;
        }
        if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right))
        {
            Hit hit = HitKey(model, frame, tracks, mouse);
            if (hit.found)
            {
                if (!model.IsSelected(hit.key.track, hit.key.row))
                    SelectKey(model, hit.key, false);
                ImGui::OpenPopup("key");
            }
            else
            {
                state.menuRow = static_cast<std::int32_t>(std::lround(frame.Row(mouse.x)));
                state.menuValue = RoundTo(frame.Value(mouse.y), ValueStep(frame.values));
                ImGui::OpenPopup("plot");
            }
        }

        if (state.drag == Drag::pan)
        {
            // Example: a 400 px wide plot showing 200 rows, dragged 40 px to the left, pans 20
            // rows later.
            double rows = (state.start.x - mouse.x) / frame.plot.width * (state.startTime.lastRow - state.startTime.firstRow);
            double values = (mouse.y - state.start.y) / frame.plot.height * (state.startValues.high - state.startValues.low);
            // The view is first reset to where the pan began, then Pan applies the whole offset,
            // so errors do not build up.
            model.view = state.startTime;
            axis.Pan(rows);
            model.curveValues = ValueView{state.startValues.low + values, state.startValues.high + values};
            if (!ImGui::IsMouseDown(ImGuiMouseButton_Middle))
                state.drag = Drag::none;
        }
        else if (state.drag != Drag::none && !ImGui::IsMouseDown(ImGuiMouseButton_Left))
        {
            float dx = mouse.x - state.start.x;
            float dy = mouse.y - state.start.y;
            bool moved = dx * dx + dy * dy >= dragThreshold * dragThreshold;
            if (state.drag == Drag::keys)
            {
                std::int32_t rows = 0;
                float value = 0.0f;
                DragDelta(model, frame, mouse, rows, value);
                // The drop commits the same snapped delta the preview showed.
                EditActions::MoveSelected(model, rows, value);
            }
            else if (state.drag == Drag::box && moved)
            {
                if (!state.additive)
                    model.selectedKeys.clear();
                float left = std::min(mouse.x, state.start.x), right = std::max(mouse.x, state.start.x);
                float top = std::min(mouse.y, state.start.y), bottom = std::max(mouse.y, state.start.y);
                for (const Choreography::Track* track : tracks)
                    for (const Choreography::Key& key : track->keys)
                    {
                        float x = frame.X(key.row), y = frame.Y(key.value);
                        if (x >= left && x <= right && y >= top && y <= bottom)
                            SelectKey(model, Choreography::KeyRef{track->name, key.row}, true);
                    }
            }
            else if (state.drag == Drag::box && !state.additive)
                model.selectedKeys.clear(); // no seek: a redrawn picture would be slower than a double-click
            // A drag that came back where it began, or was refused, leaves the tracks as they were.
            model.edits.EndPreview();
            state.previewRows = 0;
            state.previewValue = 0.0f;
            state.drag = Drag::none;
        }
        else if (state.drag == Drag::keys)
            PreviewDrag(model, frame, mouse);

        if (hovered && io.MouseWheel != 0.0f)
        {
            if (io.KeyCtrl)
            {
                double pivot = frame.Value(mouse.y);
                // Each notch scales the value span about the pointer's value by 0.8. For example,
                // a view of 0 to 10 with the pointer at 5 becomes 1 to 9 after one notch up.
                double scale = std::pow(0.8, io.MouseWheel);
                model.curveValues = ValueView{pivot - (pivot - model.curveValues.low) * scale,
                                              pivot + (model.curveValues.high - pivot) * scale};
            }
            else if (io.KeyShift)
                axis.Pan(-io.MouseWheel * (model.view.lastRow - model.view.firstRow) * 0.1);
            else
                axis.Zoom(mouse.x, io.MouseWheel);
        }
        Menus(model, tracks);
    }
}

// Decides which keys the editor claims, with the same Ctrl conditions TakeKeys tests. Insert and
// Tab are claimed even when no track is shown; TakeKeys then ignores them.
bool CurveEditorTakes(const EditorKey& key)
{
    switch (key.key)
    {
    case SDLK_1:
    case SDLK_2:
    case SDLK_3:
    case SDLK_4:
    case SDLK_f:
        return !key.control;
    case SDLK_a:
    case SDLK_c:
    case SDLK_v:
    case SDLK_LEFT:
    case SDLK_RIGHT:
        return key.control;
    case SDLK_INSERT:
    case SDLK_DELETE:
    case SDLK_BACKSPACE:
    case SDLK_TAB:
    case SDLK_ESCAPE:
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return true;
    default:
        return false;
    }
}

void DrawCurveEditorPanel(StudioModel& model, const PanelRect& rect)
{
    if (BeginPanel("Editor", rect, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
    {
        DrawEditorHeader(model);
        std::vector<const Choreography::Track*> tracks = ShownTracks(model);
        // frameAll is a one-shot request and fits only the values; the time view stays as it is.
        if (model.frameAll)
        {
            FitValues(model, tracks);
            model.frameAll = false;
        }
        if (model.editorHasKeyboard)
            TakeKeys(model);
        // Looked up again because the keys just taken may have changed the document.
        tracks = ShownTracks(model); // the keys may have changed the document
        DrawKeyFields(model, tracks);

        ImVec2 min = ImGui::GetCursorScreenPos();
        ImVec2 room = ImGui::GetContentRegionAvail();
        // The plot leaves room for the value labels on the left and the ruler on top. Both sides
        // are kept at least 8 px, so the drawing never gets an empty rectangle.
        PanelRect plot{min.x + valueMargin, min.y + rulerHeight, std::max(room.x - valueMargin, 8.0f),
                       std::max(room.y - rulerHeight, 8.0f)};
        model.curvePlot = plot;
        Transport& transport = model.transport;
        TimeAxis axis(model.view, transport.LastRow(), plot.x, plot.x + plot.width);
        // The view follows the playhead while it plays or the shuttle moves it.
        if (transport.IsPlaying() || model.shuttle.Moving())
            axis.Follow(transport.Rows());
        // A view that is empty or inverted is reset to 0 to 1 before the frame maps values to
        // pixels.
        if (model.curveValues.high <= model.curveValues.low)
            model.curveValues = ValueView{0.0, 1.0};
        CurveFrame frame{plot, model.view, model.curveValues};

        ImDrawList* draw = ImGui::GetWindowDrawList();
        ImVec2 plotMin(plot.x, plot.y);
        ImVec2 plotMax(plot.x + plot.width, plot.y + plot.height);
        ImVec2 rulerMin(plot.x, min.y);
        ImVec2 rulerMax(plotMax.x, plot.y);
        draw->AddRectFilled(rulerMin, rulerMax, IM_COL32(30, 32, 38, 255));
        draw->AddRectFilled(plotMin, plotMax, IM_COL32(20, 22, 26, 255));
        // The grid's clip reaches left over the label column and 8 px above and below the plot, so
        // labels at the edges are not cut off.
        draw->PushClipRect(ImVec2(min.x, plot.y - 8.0f), ImVec2(plotMax.x, plotMax.y + 8.0f), true);
        DrawValueGrid(draw, frame);
        draw->PopClipRect();
        draw->PushClipRect(rulerMin, plotMax, true);
        axis.DrawWaveform(draw, plotMin, plotMax, model.waveform, model.time, IM_COL32(120, 200, 120, 28));
        axis.DrawGrid(draw, rulerMin, plotMax, true);
        axis.DrawLoop(draw, rulerMin, plotMax, transport);
        draw->PopClipRect();

        const CurveEditorState& state = model.curveEditor;
        std::int32_t dragRows = 0;
        float dragValue = 0.0f;
        // The same delta PreviewDrag uses, so the drawn outlines match the drop.
        if (state.drag == Drag::keys)
            DragDelta(model, frame, ImGui::GetIO().MousePos, dragRows, dragValue);
        draw->PushClipRect(plotMin, plotMax, true);
        // Drawn in reverse order, so the primary curve is drawn last and lies on top.
        for (std::size_t i = tracks.size(); i-- > 0;)
            DrawCurve(draw, model, frame, *tracks[i], i);
        // Handles are drawn after all the curves, so no curve covers a handle.
        for (const Choreography::Track* track : tracks)
            DrawHandles(draw, model, frame, *track, dragRows, dragValue);
        if (state.drag == Drag::box)
        {
            ImVec2 mouse = ImGui::GetIO().MousePos;
            draw->AddRectFilled(state.start, mouse, IM_COL32(255, 230, 60, 30));
            draw->AddRect(state.start, mouse, IM_COL32(255, 230, 60, 160));
        }
        draw->PopClipRect();
        draw->PushClipRect(rulerMin, plotMax, true);
        axis.DrawPlayhead(draw, rulerMin, plotMax, transport.Rows());
        draw->PopClipRect();

        // ORed so that scrubbing set earlier in the frame is not cleared.
        model.scrubbing = axis.Interact("##curveRuler", rulerMin, rulerMax, transport) || model.scrubbing;
        // Interact runs after the drawing, so its changes to the view and the selection show on
        // the next frame.
        Interact(model, frame, axis, tracks);
    }
    ImGui::End();
}
