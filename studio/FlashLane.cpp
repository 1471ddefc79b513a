// Flash lane: the flash rule a second at a time, from the survey: green where a second passes,
// amber while every frame of a second that came near the limit is being checked, red where it
// fails; faded where an edit changed it since. A click on a red mark seeks to where its failing
// seconds begin; anywhere else, to the moment clicked.
#include <cstdio>

#include "LaneStrip.h"
#include "Panels.h"

namespace
{
    ImU32 ColourOf(const LaneSecond& second)
    {
        int alpha = second.stale ? 90 : 255;
        switch (second.verdict)
        {
        case LaneSecond::Verdict::passes:
            return IM_COL32(50, 110, 62, alpha);
        case LaneSecond::Verdict::near:
            return IM_COL32(225, 165, 40, alpha);
        case LaneSecond::Verdict::fails:
            return IM_COL32(235, 45, 35, alpha);
        case LaneSecond::Verdict::unknown:
            break;
        }
        return 0;
    }

    bool Fails(const LaneState& lanes, int second)
    {
        return second >= 0 && static_cast<std::size_t>(second) < lanes.seconds.size() &&
               lanes.seconds[static_cast<std::size_t>(second)].verdict == LaneSecond::Verdict::fails;
    }

    void Tooltip(const LaneState& lanes, int second)
    {
        if (second < 0 || static_cast<std::size_t>(second) >= lanes.seconds.size())
            return;
        const LaneSecond& measured = lanes.seconds[static_cast<std::size_t>(second)];
        const char* verdicts[] = {"not measured yet", "passes", "came near the limit: checking every frame",
                                  "fails: more than three flashes within a second"};
        ImGui::SetTooltip("%d-%d s: %s\n%d flashes at most in a second (%s)%s\nClick a red mark to go there", second,
                          second + 1, verdicts[static_cast<int>(measured.verdict)], measured.flashes,
                          measured.exact ? "every frame" : "every fifth frame",
                          measured.stale ? "\nchanged by an edit since: measuring again" : "");
    }
}

void DrawFlashLane(StudioModel& model, const TimeAxis& axis, ImVec2 min, ImVec2 max)
{
    const LaneState& lanes = model.lanes;
    LaneStrip strip(model, axis, min, max);
    for (std::size_t second = 0; second < lanes.seconds.size(); ++second)
        if (ImU32 colour = ColourOf(lanes.seconds[second]))
            strip.Add(static_cast<double>(second), static_cast<double>(second + 1), colour);
    double clicked = 0.0, hovered = 0.0;
    bool wasClicked = strip.Button(model, "##flash lane", "flashes", clicked, hovered);
    if (hovered >= 0.0)
        Tooltip(lanes, static_cast<int>(hovered));
    if (!wasClicked)
        return;
    int second = static_cast<int>(clicked);
    if (Fails(lanes, second))
    {
        while (Fails(lanes, second - 1))
            --second;
        clicked = second;
    }
    model.transport.Seek(model.time.Rows(clicked));
}
