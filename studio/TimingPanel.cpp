// Timing panel: the GPU time of each pass of the last timed demo frame as milliseconds and
// bars (the longest pass fills the width), the CPU time of that frame, the demo's frames per
// second while it plays, and a graph of the last seconds of interface and picture frame times.
#include <algorithm>

#include <SDL.h>

#include "Panels.h"
#include "SecondsNow.h"

namespace
{
    // Both series on one time axis, the last keptSeconds up to now, milliseconds up; the
    // interface in blue, the picture in amber, a line at 100 ms (ten pictures a second).
    void DrawFrameTimes(const FrameTiming& timing)
    {
        ImVec2 at = ImGui::GetCursorScreenPos();
        float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
        const float height = 48.0f;
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->AddRectFilled(at, ImVec2(at.x + width, at.y + height), IM_COL32(25, 28, 36, 255));
        double now = SecondsNow();
        const float topMs = 250.0f;
        auto y = [&](float ms) { return at.y + height - std::min(ms, topMs) / topMs * height; };
        draw->AddLine(ImVec2(at.x, y(100.0f)), ImVec2(at.x + width, y(100.0f)), IM_COL32(90, 90, 90, 255));
        auto series = [&](const FrameTimes& times, ImU32 colour) {
            for (const FrameTimes::Sample& sample : times.samples)
            {
                float x = at.x + width * static_cast<float>(1.0 - (now - sample.at) / FrameTimes::keptSeconds);
                if (x >= at.x)
                    draw->AddLine(ImVec2(x, at.y + height), ImVec2(x, y(sample.milliseconds)), colour);
            }
        };
        series(timing.pictureTimes, IM_COL32(230, 170, 40, 200));
        series(timing.interfaceTimes, IM_COL32(90, 150, 255, 200));
        ImGui::Dummy(ImVec2(width, height));
        ImGui::TextDisabled("last %.0f s: interface blue, picture amber", FrameTimes::keptSeconds);
    }
}

void DrawTimingPanel(StudioModel& model, const PanelRect& rect)
{
    if (BeginPanel("Timing", rect))
    {
        const FrameTiming& timing = model.timing;
        DrawFrameTimes(timing);
        if (timing.framesPerSecond > 0.0)
            ImGui::Text("%.1f fps", timing.framesPerSecond);
        else
            ImGui::TextDisabled("fps: play to measure");
        ImGui::SameLine();
        ImGui::Text("  CPU frame %.1f ms", timing.cpuMilliseconds);
        if (!timing.gpuAvailable)
            ImGui::TextDisabled("GPU timer queries are not available here");
        else if (timing.passes.empty())
            ImGui::TextDisabled("GPU times arrive a frame after the demo draws");
        else
        {
            double total = 0.0;
            double longest = 0.0;
            for (const PassTimer::Pass& pass : timing.passes)
            {
                total += pass.milliseconds;
                longest = std::max(longest, pass.milliseconds);
            }
            ImDrawList* draw = ImGui::GetWindowDrawList();
            const float nameWidth = 96.0f;
            const float numberWidth = 64.0f;
            for (const PassTimer::Pass& pass : timing.passes)
            {
                ImGui::TextUnformatted(pass.name.c_str());
                ImGui::SameLine(nameWidth);
                ImGui::Text("%7.2f", pass.milliseconds);
                ImGui::SameLine(nameWidth + numberWidth);
                ImVec2 at = ImGui::GetCursorScreenPos();
                float room = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
                float share = longest > 0.0 ? static_cast<float>(pass.milliseconds / longest) : 0.0f;
                float height = ImGui::GetTextLineHeight();
                draw->AddRectFilled(at, ImVec2(at.x + room, at.y + height), IM_COL32(40, 50, 70, 255));
                draw->AddRectFilled(at, ImVec2(at.x + std::max(1.0f, room * share), at.y + height),
                                    IM_COL32(230, 170, 40, 255));
                ImGui::NewLine();
            }
            ImGui::TextUnformatted("GPU total");
            ImGui::SameLine(nameWidth);
            ImGui::Text("%7.2f ms", total);
        }
    }
    ImGui::End();
}
