// Errors panel: every problem as FILE:LINE: message, the last good version still running;
// empty again once the files are fixed.
#include "Panels.h"

void DrawErrorsPanel(StudioModel& model, const PanelRect& rect)
{
    bool troubled = !model.problems.Empty();
    if (troubled)
        ImGui::PushStyleColor(ImGuiCol_TitleBg, IM_COL32(120, 30, 30, 255));
    if (BeginPanel(troubled ? "Errors###Errors" : "Errors: none###Errors", rect))
    {
        if (!troubled)
        {
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            ImGui::TextWrapped("Shaders, images, track files and the choreography are live: save one and "
                               "the picture follows.");
            ImGui::PopStyleColor();
        }
        else
        {
            ImGui::TextDisabled("Drawing with the last good version of each.");
            for (const Problem& problem : model.problems.All())
            {
                ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.45f, 0.4f, 1.0f));
                ImGui::TextWrapped("%s", problem.Text().c_str());
                ImGui::PopStyleColor();
            }
        }
    }
    ImGui::End();
    if (troubled)
        ImGui::PopStyleColor();
}
