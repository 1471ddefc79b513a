// Cost lane: the whole frame's CPU time at each moment the survey sampled, as a heat strip from
// the cheapest frame of the production (dark blue) to the dearest (yellow); faded where an edit
// changed it since. A click seeks to the moment clicked.
#include <algorithm>
#include <cmath>

#include "LaneStrip.h"
#include "Panels.h"

namespace
{
    constexpr int heatLevels = 16; // steps of colour: runs of one step merge into one rectangle

    ImU32 Heat(float share, bool stale)
    {
        static const ImVec4 stops[] = {ImVec4(30, 40, 110, 0), ImVec4(150, 50, 150, 0), ImVec4(240, 120, 40, 0),
                                       ImVec4(255, 235, 100, 0)};
        float level = std::floor(std::clamp(share, 0.0f, 1.0f) * (heatLevels - 1)) / (heatLevels - 1);
        float at = level * 3.0f;
        int low = std::min(2, static_cast<int>(at));
        float t = at - static_cast<float>(low);
        const ImVec4& a = stops[low];
        const ImVec4& b = stops[low + 1];
        return IM_COL32(static_cast<int>(a.x + (b.x - a.x) * t), static_cast<int>(a.y + (b.y - a.y) * t),
                        static_cast<int>(a.z + (b.z - a.z) * t), stale ? 90 : 255);
    }
}

void DrawCostLane(StudioModel& model, const TimeAxis& axis, ImVec2 min, ImVec2 max)
{
    const LaneState& lanes = model.lanes;
    float lowest = 0.0f, highest = 0.0f;
    bool any = false;
    for (float cost : lanes.cost)
        if (cost >= 0.0f)
        {
            lowest = any ? std::min(lowest, cost) : cost;
            highest = any ? std::max(highest, cost) : cost;
            any = true;
        }
    float range = std::max(highest - lowest, 1e-3f);
    LaneStrip strip(model, axis, min, max);
    double step = 1.0 / lanes.costRate;
    for (std::size_t i = 0; i < lanes.cost.size(); ++i)
        if (lanes.cost[i] >= 0.0f)
            strip.Add(static_cast<double>(i) * step, static_cast<double>(i + 1) * step,
                      Heat((lanes.cost[i] - lowest) / range, lanes.costStale[i]));
    double clicked = 0.0, hovered = 0.0;
    bool wasClicked = strip.Button(model, "##cost lane", "cost", clicked, hovered);
    if (hovered >= 0.0)
    {
        std::size_t i = static_cast<std::size_t>(std::floor(hovered * lanes.costRate));
        if (i < lanes.cost.size() && lanes.cost[i] >= 0.0f)
            ImGui::SetTooltip("%.2f s: %.0f ms of CPU for the whole frame%s\nthe production's frames: %.0f to %.0f ms "
                              "(the scene at half its size, measured at the lowest priority)",
                              static_cast<double>(i) * step, lanes.cost[i],
                              lanes.costStale[i] ? " (changed by an edit since)" : "", lowest, highest);
        else
            ImGui::SetTooltip("%.2f s: not measured yet", hovered);
    }
    if (wasClicked)
        model.transport.Seek(model.time.Rows(clicked));
}
