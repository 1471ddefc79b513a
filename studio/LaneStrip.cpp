// LaneStrip: runs are merged in whole pixels, so a zoomed-out strip of many samples draws about
// one rectangle per change of colour.
#include "LaneStrip.h"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

#include "TimeAxis.h"

namespace
{
    // Width in pixels of the dark box that holds the strip's name at its left end.
    constexpr float nameWidth = 48.0f;
}

LaneStrip::LaneStrip(const StudioModel& model, const TimeAxis& axis, ImVec2 min, ImVec2 max)
    : model(model), axis(axis), draw(ImGui::GetWindowDrawList()), min(min), max(max)
{
    // The background is filled first, so the runs drawn later lie over it.
    draw->AddRectFilled(min, max, IM_COL32(28, 30, 36, 255));
}

LaneStrip::~LaneStrip()
{
    Flush();
}

void LaneStrip::Add(double from, double to, ImU32 colour)
{
    // Seconds become rows through model.time, then pixels through the axis, floored to whole
    // pixels and clamped to the strip; a run from 10.4 px to 12.9 px becomes 10 to 12.
    float left = std::max(min.x, std::floor(axis.X(model.time.Rows(from))));
    float right = std::min(max.x, std::floor(axis.X(model.time.Rows(to))));
    // A run wholly off the strip draws nothing and leaves the open run as it was.
    if (right <= min.x || left >= max.x)
        return;
    // At least one pixel wide, so a short sample stays visible when zoomed out.
    right = std::max(right, left + 1.0f);
    // A run of the same colour that touches or overlaps the open run extends it instead of
    // starting a new rectangle.
    if (colour == runColour && left <= runTo)
    {
        runTo = std::max(runTo, right);
        return;
    }
    Flush();
    runFrom = left;
    runTo = right;
    runColour = colour;
}

void LaneStrip::Flush()
{
    if (runTo > runFrom)
        draw->AddRectFilled(ImVec2(runFrom, min.y), ImVec2(runTo, max.y), runColour);
    // runTo of -1 marks no open run, so the Flush in the destructor after Button's Flush draws
    // nothing twice.
    runTo = -1.0f;
}

bool LaneStrip::Button(StudioModel& scrubbed, const char* id, const char* name, double& clickedSeconds,
                       double& hoveredSeconds)
{
    // The open run is drawn before the name box and button, so the name sits over the runs.
    Flush();
    ImVec2 nameMax(std::min(max.x, min.x + nameWidth), max.y);
    draw->AddRectFilled(min, nameMax, IM_COL32(20, 22, 26, 200));
    // The font is no taller than the strip plus 2 px, and the clip keeps the text inside the name
    // box.
    float fontSize = std::min(ImGui::GetFontSize(), max.y - min.y + 2.0f);
    draw->PushClipRect(min, nameMax, true);
    draw->AddText(nullptr, fontSize, ImVec2(min.x + 3.0f, min.y + (max.y - min.y - fontSize) * 0.5f),
                  IM_COL32(200, 200, 200, 255), name);
    draw->PopClipRect();
    ImGui::SetCursorScreenPos(min);
    bool clicked = ImGui::InvisibleButton(id, ImVec2(std::max(1.0f, max.x - min.x), std::max(1.0f, max.y - min.y)));
    double pointer = model.time.Seconds(axis.Row(ImGui::GetIO().MousePos.x));
    // A value of -1 in either output means not hovered or not clicked.
    hoveredSeconds = ImGui::IsItemHovered() ? pointer : -1.0;
    bool dragged = ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left);
    // Dragging past ImGui's threshold while held seeks all the time, clamped at 0 s, and marks
    // scrubbing. A release after such a drag is not a click.
    if (ImGui::IsItemActive() && dragged)
    {
        scrubbed.transport.Seek(std::max(0.0, model.time.Rows(pointer)));
        scrubbed.scrubbing = true;
    }
    clickedSeconds = clicked && !dragged ? pointer : -1.0;
    // A click left of 0 s fills clickedSeconds but returns false.
    return clicked && !dragged && pointer >= 0.0;
}
