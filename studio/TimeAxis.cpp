// TimeAxis: beats are drawn only when they are at least a few pixels apart, bar numbers
// only when they do not crowd each other.
#include "TimeAxis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Panels.h"

namespace
{
    constexpr double minimumSpanRows = 16.0; // two beats: the deepest zoom
}

TimeAxis::TimeAxis(TimeView& view, double lastRow, float left, float right)
    : view(view), lastRow(lastRow), left(left), right(std::max(right, left + 1.0f))
{
    if (view.lastRow <= view.firstRow)
        view = TimeView{0.0, lastRow};
}

float TimeAxis::X(double rows) const
{
    return left + static_cast<float>((rows - view.firstRow) / (view.lastRow - view.firstRow)) * (right - left);
}

double TimeAxis::Row(float x) const
{
    return view.firstRow + (x - left) / (right - left) * (view.lastRow - view.firstRow);
}

void TimeAxis::DrawGrid(ImDrawList* draw, ImVec2 min, ImVec2 max, bool barNumbers) const
{
    const double bar = MusicTime::RowsPerBar();
    const double beat = MusicTime::rowsPerBeat;
    float pixelsPerBeat = X(beat) - X(0.0);
    float pixelsPerBar = pixelsPerBeat * MusicTime::beatsPerBar;
    // Number every bar, or every 2nd, 4th ... when they would crowd.
    int numberEvery = 1;
    while (pixelsPerBar * numberEvery < 28.0f)
        numberEvery *= 2;
    double first = std::floor(std::max(0.0, view.firstRow) / beat) * beat;
    for (double row = first; row <= std::min(view.lastRow, lastRow); row += beat)
    {
        float x = X(row);
        bool isBar = std::fmod(row, bar) == 0.0;
        if (!isBar && pixelsPerBeat < 4.0f)
            continue;
        ImU32 colour = isBar ? IM_COL32(255, 255, 255, 70) : IM_COL32(255, 255, 255, 25);
        draw->AddLine(ImVec2(x, min.y), ImVec2(x, max.y), colour);
        int barNumber = static_cast<int>(row / bar) + 1;
        if (isBar && barNumbers && (barNumber - 1) % numberEvery == 0)
        {
            char text[16];
            std::snprintf(text, sizeof text, "%d", barNumber);
            draw->AddText(ImVec2(x + 3.0f, min.y + 1.0f), IM_COL32(220, 220, 220, 255), text);
        }
    }
}

void TimeAxis::DrawLoop(ImDrawList* draw, ImVec2 min, ImVec2 max, const Transport& transport) const
{
    float from = std::max(min.x, X(transport.LoopIn()));
    float to = std::min(max.x, X(transport.LoopOut()));
    if (to <= from)
        return;
    ImU32 edge = transport.IsLooping() ? IM_COL32(90, 160, 255, 200) : IM_COL32(160, 160, 160, 90);
    // Off, the loop's edges are enough to show where it would be: a band over the whole plot
    // is one more layer for a software renderer to fill every frame.
    if (transport.IsLooping())
        draw->AddRectFilled(ImVec2(from, min.y), ImVec2(to, max.y), IM_COL32(90, 160, 255, 45));
    draw->AddLine(ImVec2(from, min.y), ImVec2(from, max.y), edge, 2.0f);
    draw->AddLine(ImVec2(to, min.y), ImVec2(to, max.y), edge, 2.0f);
}

void TimeAxis::DrawPlayhead(ImDrawList* draw, ImVec2 min, ImVec2 max, double rows) const
{
    float x = X(rows);
    if (x < min.x || x > max.x)
        return;
    draw->AddLine(ImVec2(x, min.y), ImVec2(x, max.y), IM_COL32(255, 80, 60, 255), 2.0f);
    draw->AddTriangleFilled(ImVec2(x - 5.0f, min.y), ImVec2(x + 5.0f, min.y), ImVec2(x, min.y + 7.0f),
                            IM_COL32(255, 80, 60, 255));
}

bool TimeAxis::Interact(const char* id, ImVec2 min, ImVec2 max, Transport& transport)
{
    ImGui::SetCursorScreenPos(min);
    ImGui::InvisibleButton(id, ImVec2(std::max(1.0f, max.x - min.x), std::max(1.0f, max.y - min.y)));
    bool held = ImGui::IsItemActive();
    // A quick drag's last move arrives in the frame that lets go: the playhead goes there too.
    if (held || ImGui::IsItemDeactivated())
    {
        double row = Row(ImGui::GetIO().MousePos.x);
        if (std::fabs(row - transport.Rows()) > 1e-9)
            transport.Seek(row);
    }
    float wheel = ImGui::IsItemHovered() ? ImGui::GetIO().MouseWheel : 0.0f;
    if (wheel != 0.0f)
        Zoom(ImGui::GetIO().MousePos.x, wheel);
    return held;
}

void TimeAxis::Zoom(float x, float wheel)
{
    double pivot = Row(x);
    double scale = std::pow(0.8, wheel);
    double span = std::clamp((view.lastRow - view.firstRow) * scale, minimumSpanRows, lastRow);
    double ratio = (pivot - view.firstRow) / (view.lastRow - view.firstRow);
    view.firstRow = std::clamp(pivot - ratio * span, 0.0, lastRow - span);
    view.lastRow = view.firstRow + span;
}

void TimeAxis::Pan(double rows)
{
    double span = view.lastRow - view.firstRow;
    view.firstRow = std::clamp(view.firstRow + rows, 0.0, std::max(0.0, lastRow - span));
    view.lastRow = view.firstRow + span;
}

void TimeAxis::DrawWaveform(ImDrawList* draw, ImVec2 min, ImVec2 max, const Waveform& waveform, const MusicTime& time,
                            ImU32 colour) const
{
    float middle = (min.y + max.y) * 0.5f;
    float half = (max.y - min.y) * 0.5f - 2.0f;
    // Only the columns that show (a column spans a pixel, so the last starts a pixel before the edge).
    const SampleSpan span = VisibleSamples(*draw, min.x, max.x - 1.0f, 1.0f);
    for (int column = span.first; column <= span.last; ++column)
    {
        float x = min.x + static_cast<float>(column);
        Waveform::Peak peak = waveform.Range(time.Seconds(Row(x)), time.Seconds(Row(x + 1.0f)));
        if (peak.high <= peak.low)
            continue;
        draw->AddLine(ImVec2(x + 0.5f, middle - peak.high * half), ImVec2(x + 0.5f, middle - peak.low * half + 1.0f),
                      colour);
    }
}

void TimeAxis::Follow(double rows)
{
    double span = view.lastRow - view.firstRow;
    if (rows >= view.firstRow && rows <= view.lastRow)
        return;
    view.firstRow = std::clamp(rows - span * 0.1, 0.0, std::max(0.0, lastRow - span));
    view.lastRow = view.firstRow + span;
}
