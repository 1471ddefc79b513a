// The survey's lanes as one block of the timeline: the flash lane over the cost lane, and what the
// survey is doing (or why it stopped) over their right end.
#include <algorithm>

#include "LaneStrip.h"
#include "Panels.h"

float SurveyLanesHeight(const StudioModel& model)
{
    return model.lanes.shown ? 2.0f * LaneStrip::height + 1.0f : 0.0f;
}

void DrawSurveyLanes(StudioModel& model, const TimeAxis& axis, ImVec2 min, ImVec2 max)
{
    model.surveyLanes = PanelRect{min.x, min.y, max.x - min.x, std::max(0.0f, max.y - min.y)};
    if (!model.lanes.shown || max.y - min.y < SurveyLanesHeight(model))
        return;
    float middle = min.y + LaneStrip::height;
    DrawFlashLane(model, axis, min, ImVec2(max.x, middle));
    DrawCostLane(model, axis, ImVec2(min.x, middle + 1.0f), ImVec2(max.x, middle + 1.0f + LaneStrip::height));

    const std::string& message = model.lanes.message;
    if (message.empty())
        return;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    float fontSize = std::min(ImGui::GetFontSize(), max.y - min.y);
    ImVec2 size = ImGui::GetFont()->CalcTextSizeA(fontSize, FLT_MAX, 0.0f, message.c_str());
    ImVec2 boxMin(std::max(min.x, max.x - size.x - 10.0f), min.y);
    draw->AddRectFilled(boxMin, max, IM_COL32(20, 22, 26, 230));
    draw->AddText(nullptr, fontSize, ImVec2(boxMin.x + 5.0f, min.y + (max.y - min.y - fontSize) * 0.5f),
                  model.lanes.failed ? IM_COL32(255, 120, 100, 255) : IM_COL32(200, 200, 200, 255), message.c_str());
}
