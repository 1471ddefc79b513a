// LaneStrip: one thin strip of the timeline drawn as runs of colour over stretches of seconds, for
// the survey's lanes. Neighbouring runs of one colour become one rectangle, so a strip costs a few
// dozen rectangles at any zoom. Its name sits over its start; a button over the whole strip tells
// where it was clicked. Lives for one interface frame; holds references.
#pragma once

#include <imgui.h>

#include "StudioModel.h"

class TimeAxis;

class LaneStrip
{
public:
    LaneStrip(const StudioModel& model, const TimeAxis& axis, ImVec2 min, ImVec2 max);
    ~LaneStrip(); // draws the last run

    LaneStrip(const LaneStrip&) = delete;
    LaneStrip& operator=(const LaneStrip&) = delete;

    // Seconds [from, to) in this colour.
    void Add(double from, double to, ImU32 colour);
    // The name over the strip's start, and the button over it: true when clicked (pressed and let
    // go without moving), with the moment clicked in seconds; hovered tells the moment under the
    // pointer for a tooltip. Dragged, the strip scrubs like the rest of the timeline.
    bool Button(StudioModel& model, const char* id, const char* name, double& clickedSeconds, double& hoveredSeconds);

    static constexpr float height = 9.0f;

private:
    void Flush();

    const StudioModel& model;
    const TimeAxis& axis;
    ImDrawList* draw;
    ImVec2 min;
    ImVec2 max;
    float runFrom = 0.0f;
    float runTo = -1.0f;
    ImU32 runColour = 0;
};
