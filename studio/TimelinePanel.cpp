// Timeline panel: bar numbers, the sections of the production (its markers, by name), the
// survey's flash and cost lanes (SurveyLanes.cpp), the music's waveform and the score's lanes
// (ScoreLanes.cpp) on one time axis, with the loop region, the curve editor's stretch (on the
// ruler) and the playhead over them. Click or drag to seek, the wheel zooms; while playing, the
// view follows the playhead. Right-click adds a marker, or renames or deletes the one under the
// pointer.
#include <algorithm>
#include <cmath>

#include "Panels.h"
#include "TimeAxis.h"

namespace
{
    // Colours repeat by position: the fifth section takes the first colour.
    const ImU32 sectionColours[] = {IM_COL32(70, 90, 140, 255), IM_COL32(120, 70, 120, 255),
                                    IM_COL32(60, 120, 110, 255), IM_COL32(130, 100, 60, 255)};

    // Each section is clamped to the strip and skipped when it falls outside; its fill stops a
    // pixel short so neighbours stay apart, and the name is clipped to its own section.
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

    // Where the curve editor looks, on the ruler: the timeline zooms on its own.
    void DrawEditorSpan(ImDrawList* draw, const TimeAxis& axis, ImVec2 min, ImVec2 max, const TimeView& editor)
    {
        float from = std::max(min.x, axis.X(editor.firstRow));
        float to = std::min(max.x, axis.X(editor.lastRow));
        if (to <= from)
            return;
        draw->AddRectFilled(ImVec2(from, min.y), ImVec2(to, max.y), IM_COL32(255, 230, 60, 40));
        draw->AddRect(ImVec2(from, min.y), ImVec2(to, max.y), IM_COL32(255, 230, 60, 150));
    }

    // Must follow the timeline's invisible button, since IsItemHovered refers to the last item
    // submitted.
    void MarkerMenu(StudioModel& model, const TimeAxis& axis, ImVec2 sectionMin, ImVec2 sectionMax)
    {
        TimelineState& state = model.timeline;
        const ImGuiIO& io = ImGui::GetIO();
        if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Right))
        {
            // The clicked row is kept clamped to the production and rounded, so 12.6 rows gives
            // 13; the popup's items use it on later frames instead of the pointer.
            double row = std::clamp(axis.Row(io.MousePos.x), 0.0, model.transport.LastRow());
            state.row = static_cast<std::int32_t>(std::lround(row));
            state.marker.clear();
            // Only a click in the section strip picks a marker; the one kept is the last in
            // document order whose row is at or before the pointer.
            if (io.MousePos.y >= sectionMin.y && io.MousePos.y < sectionMax.y)
                for (const Choreography::Section& section : model.edits.Document().sections)
                    if (section.row <= row)
                    {
                        state.marker = section.name;
                        state.markerRow = section.row;
                    }
            ImGui::OpenPopup("marker");
        }
        if (ImGui::BeginPopup("marker"))
        {
            std::string at = Choreography::BarBeat(state.row);
            if (ImGui::MenuItem(("Add a marker at " + at + "...").c_str(), "M at the playhead"))
            {
                model.markerRow = state.row;
                model.markerName.clear();
                model.question = Question::addMarker;
            }
            if (!state.marker.empty())
            {
                if (ImGui::MenuItem(("Rename \"" + state.marker + "\"...").c_str()))
                {
                    model.markerRow = state.markerRow;
                    model.markerName = state.marker;
                    model.question = Question::renameMarker;
                }
                if (ImGui::MenuItem(("Delete \"" + state.marker + "\"").c_str()))
                    model.Edit(Choreography::DeleteSection(state.markerRow, state.marker));
            }
            ImGui::EndPopup();
        }
    }
}

void DrawTimelinePanel(StudioModel& model, const PanelRect& rect)
{
    if (BeginPanel("Timeline", rect, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
    {
        ImVec2 min = ImGui::GetCursorScreenPos();
        ImVec2 room = ImGui::GetContentRegionAvail();
        // At least a pixel each way, so the axis and the areas below never have zero size.
        ImVec2 max(min.x + std::max(room.x, 1.0f), min.y + std::max(room.y, 1.0f));
        Transport& transport = model.transport;
        TimeAxis axis(model.overview, transport.LastRow(), min.x, max.x);
        // The view follows while playing or shuttling, and stays put otherwise so the user can
        // look elsewhere.
        if (transport.IsPlaying() || model.shuttle.Moving())
            axis.Follow(transport.Rows());

        ImDrawList* draw = ImGui::GetWindowDrawList();
        const float rulerHeight = 16.0f;
        const float sectionHeight = 18.0f;
        // Top to bottom: ruler, section strip, a 1-pixel gap, survey lanes, a 2-pixel gap,
        // waveform, then score lanes at the bottom; each edge is held to max.y. With the survey
        // lanes hidden the waveform starts 16 + 18 + 1 + 2 = 37 pixels down.
        ImVec2 rulerMax(max.x, std::min(max.y, min.y + rulerHeight));
        ImVec2 sectionMin(min.x, rulerMax.y);
        ImVec2 sectionMax(max.x, std::min(max.y, sectionMin.y + sectionHeight));
        ImVec2 surveyMin(min.x, sectionMax.y + 1.0f);
        ImVec2 surveyMax(max.x, std::min(max.y, surveyMin.y + SurveyLanesHeight(model)));
        ImVec2 waveMin(min.x, surveyMax.y + 2.0f);
        ImVec2 waveMax(max.x, max.y - ScoreLanesHeight(model, max.y - waveMin.y));

        draw->PushClipRect(min, max, true);
        draw->AddRectFilled(min, max, IM_COL32(20, 22, 26, 255));
        // Order is layering: strips first, then grid, editor span, loop and playhead over every
        // strip.
        DrawSections(draw, axis, sectionMin, sectionMax, model.sections);
        if (waveMin.y < waveMax.y)
        {
            draw->AddLine(ImVec2(min.x, (waveMin.y + waveMax.y) * 0.5f), ImVec2(max.x, (waveMin.y + waveMax.y) * 0.5f),
                          IM_COL32(90, 110, 90, 255));
            axis.DrawWaveform(draw, waveMin, waveMax, model.waveform, model.time, IM_COL32(120, 200, 120, 255));
        }
        DrawScoreLanes(model, axis, ImVec2(min.x, waveMax.y), max);
        DrawSurveyLanes(model, axis, surveyMin, surveyMax);
        axis.DrawGrid(draw, min, max, true);
        DrawEditorSpan(draw, axis, min, rulerMax, model.view);
        axis.DrawLoop(draw, min, max, transport);
        axis.DrawPlayhead(draw, min, max, transport.Rows());
        draw->PopClipRect();
        // Interact comes after the drawing and covers the whole panel; a true value already in
        // model.scrubbing is kept.
        model.scrubbing = axis.Interact("##timeline", min, max, transport) || model.scrubbing;
        // Right after Interact, so the menu sees the timeline's button as the last item.
        MarkerMenu(model, axis, sectionMin, sectionMax);
    }
    ImGui::End();
}
