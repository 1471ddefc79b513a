// Timeline panel: bar numbers, the sections of the production and the music's waveform on
// one time axis, with the loop region and the playhead over them. Click or drag to seek,
// the wheel zooms; while playing, the view follows the playhead.
#include <algorithm>

#include "Panels.h"
#include "TimeAxis.h"

namespace
{
    const ImU32 sectionColours[] = {IM_COL32(70, 90, 140, 255), IM_COL32(120, 70, 120, 255),
                                    IM_COL32(60, 120, 110, 255), IM_COL32(130, 100, 60, 255)};

    void DrawSections(ImDrawList* draw, const TimeAxis& axis, ImVec2 min, ImVec2 max,
                      const std::vector<Section>& sections)
    {
        for (size_t i = 0; i < sections.size(); ++i)
        {
            float from = std::max(min.x, axis.X(sections[i].firstRow));
            float to = std::min(max.x, axis.X(sections[i].endRow));
            if (to <= from)
                continue;
            draw->AddRectFilled(ImVec2(from, min.y), ImVec2(to - 1.0f, max.y),
                                sectionColours[i % (sizeof sectionColours / sizeof sectionColours[0])]);
            draw->PushClipRect(ImVec2(from, min.y), ImVec2(to - 1.0f, max.y), true);
            draw->AddText(ImVec2(from + 4.0f, min.y + 2.0f), IM_COL32(235, 235, 235, 255), sections[i].name.c_str());
            draw->PopClipRect();
        }
    }

    void DrawWaveform(ImDrawList* draw, const TimeAxis& axis, ImVec2 min, ImVec2 max, const StudioModel& model)
    {
        float middle = (min.y + max.y) * 0.5f;
        float half = (max.y - min.y) * 0.5f - 2.0f;
        draw->AddLine(ImVec2(min.x, middle), ImVec2(max.x, middle), IM_COL32(90, 110, 90, 255));
        for (float x = min.x; x < max.x; x += 1.0f)
        {
            double from = model.time.Seconds(axis.Row(x));
            double to = model.time.Seconds(axis.Row(x + 1.0f));
            Waveform::Peak peak = model.waveform.Range(from, to);
            if (peak.high <= peak.low)
                continue;
            draw->AddLine(ImVec2(x + 0.5f, middle - peak.high * half), ImVec2(x + 0.5f, middle - peak.low * half + 1.0f),
                          IM_COL32(120, 200, 120, 255));
        }
    }
}

void DrawTimelinePanel(StudioModel& model, const PanelRect& rect)
{
    if (BeginPanel("Timeline", rect, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
    {
        ImVec2 min = ImGui::GetCursorScreenPos();
        ImVec2 room = ImGui::GetContentRegionAvail();
        ImVec2 max(min.x + std::max(room.x, 1.0f), min.y + std::max(room.y, 1.0f));
        Transport& transport = model.transport;
        TimeAxis axis(model.view, transport.LastRow(), min.x, max.x);
        if (transport.IsPlaying())
            axis.Follow(transport.Rows());

        ImDrawList* draw = ImGui::GetWindowDrawList();
        const float rulerHeight = 16.0f;
        const float sectionHeight = 18.0f;
        ImVec2 rulerMax(max.x, std::min(max.y, min.y + rulerHeight));
        ImVec2 sectionMin(min.x, rulerMax.y);
        ImVec2 sectionMax(max.x, std::min(max.y, sectionMin.y + sectionHeight));
        ImVec2 waveMin(min.x, sectionMax.y + 2.0f);

        draw->PushClipRect(min, max, true);
        draw->AddRectFilled(min, max, IM_COL32(20, 22, 26, 255));
        DrawSections(draw, axis, sectionMin, sectionMax, model.sections);
        if (waveMin.y < max.y)
            DrawWaveform(draw, axis, waveMin, max, model);
        axis.DrawGrid(draw, min, max, true);
        axis.DrawLoop(draw, min, max, transport);
        axis.DrawPlayhead(draw, min, max, transport.Rows());
        draw->PopClipRect();
        axis.Interact("##timeline", min, max, transport);
    }
    ImGui::End();
}
