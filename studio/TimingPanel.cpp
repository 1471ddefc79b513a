// Timing panel: the GPU time of each pass of the last timed demo frame as milliseconds and
// bars (the longest pass fills the width), the CPU time of that frame, and the demo's
// frames per second while it plays.
#include <algorithm>

#include "Panels.h"

void DrawTimingPanel(StudioModel& model, const PanelRect& rect)
{
    if (BeginPanel("Timing", rect))
    {
        const FrameTiming& timing = model.timing;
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
