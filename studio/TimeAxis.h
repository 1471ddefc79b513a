// TimeAxis: the one horizontal time axis that every time-based panel draws on. It maps the
// shared TimeView's rows to pixels and back, draws the bar and beat grid with bar numbers,
// the loop region and the playhead, and turns a click or drag into a seek and the mouse
// wheel into a zoom around the pointer. Lives for one interface frame; holds references.
#pragma once

#include <imgui.h>

#include "StudioModel.h"

class TimeAxis
{
public:
    // left, right: the pixels that the view's first and last rows fall on.
    TimeAxis(TimeView& view, double lastRow, float left, float right);

    float X(double rows) const;
    double Row(float x) const;

    void DrawGrid(ImDrawList* draw, ImVec2 min, ImVec2 max, bool barNumbers) const;
    void DrawLoop(ImDrawList* draw, ImVec2 min, ImVec2 max, const Transport& transport) const;
    void DrawPlayhead(ImDrawList* draw, ImVec2 min, ImVec2 max, double rows) const;
    // The music's waveform, a column of peaks per pixel, centred in the area.
    void DrawWaveform(ImDrawList* draw, ImVec2 min, ImVec2 max, const Waveform& waveform, const MusicTime& time,
                      ImU32 colour) const;

    // An invisible button over the area: click or drag seeks, the wheel zooms. True while it is
    // held: a scrub.
    bool Interact(const char* id, ImVec2 min, ImVec2 max, Transport& transport);

    // Keeps rows in view, moving the view by whole pages.
    void Follow(double rows);
    // The wheel's zoom about the row at x, and a pan by a number of rows; both stay inside the
    // production and no deeper than two beats.
    void Zoom(float x, float wheel);
    void Pan(double rows);

private:
    TimeView& view;
    double lastRow;
    float left;
    float right;
};
