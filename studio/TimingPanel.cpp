// Timing panel: the GPU time of each pass of the last timed demo frame as bars and
// milliseconds, the CPU time of that frame, and the interface's frames per second.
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
        ImGui::Text("  CPU frame %.1f ms  (%d drawn)", timing.cpuMilliseconds, timing.demoFrames);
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
            if (ImGui::BeginTable("passes", 3, ImGuiTableFlags_SizingStretchProp))
            {
                ImGui::TableSetupColumn("pass", ImGuiTableColumnFlags_WidthFixed, 90.0f);
                ImGui::TableSetupColumn("bar", ImGuiTableColumnFlags_WidthStretch);
                ImGui::TableSetupColumn("ms", ImGuiTableColumnFlags_WidthFixed, 64.0f);
                for (const PassTimer::Pass& pass : timing.passes)
                {
                    ImGui::TableNextRow();
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted(pass.name.c_str());
                    ImGui::TableNextColumn();
                    float share = longest > 0.0 ? static_cast<float>(pass.milliseconds / longest) : 0.0f;
                    ImGui::ProgressBar(share, ImVec2(-1.0f, 0.0f), "");
                    ImGui::TableNextColumn();
                    ImGui::Text("%7.2f", pass.milliseconds);
                }
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted("GPU total");
                ImGui::TableNextColumn();
                ImGui::TableNextColumn();
                ImGui::Text("%7.2f", total);
                ImGui::EndTable();
            }
        }
    }
    ImGui::End();
}
