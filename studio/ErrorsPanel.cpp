// Errors panel: every problem as FILE:LINE: message, the last good version still running;
// warnings (what plays, but not as written) after them in their own colour; empty again once
// the files are fixed.
#include <string>

#include "Panels.h"

// Draws the errors panel from model.problems: its title carries the error and warning counts and
// turns red while any error remains, and its body lists every problem as text, errors first, then
// warnings in a separate colour, or a short hint when there are none.
void DrawErrorsPanel(StudioModel& model, const PanelRect& rect)
{
    int errors = model.problems.Errors();
    int warnings = model.problems.Warnings();
    std::string title = errors == 0 && warnings == 0 ? "Errors: none"
                        : "Errors: " + std::to_string(errors) + ", warnings: " + std::to_string(warnings);
    // The "###Errors" suffix keeps the window's ImGui ID fixed while the visible counts change, so
    // its position and state persist.
    title += "###Errors";
    if (errors > 0)
        ImGui::PushStyleColor(ImGuiCol_TitleBg, IM_COL32(120, 30, 30, 255));
    if (BeginPanel(title.c_str(), rect))
    {
        if (errors == 0 && warnings == 0)
        {
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            ImGui::TextWrapped("Shaders, images, track files and the choreography are live: save one and "
                               "the picture follows.");
            ImGui::PopStyleColor();
        }
        else
        {
            if (errors > 0)
                ImGui::TextDisabled("Drawing with the last good version of each.");
            // Two passes over the same list: errors first, then warnings, each keeping its order
            // in All().
            for (bool warning : {false, true})
                for (const Problem& problem : model.problems.All())
                {
                    if (problem.warning != warning)
                        continue;
                    ImGui::PushStyleColor(ImGuiCol_Text, warning ? ImVec4(1.0f, 0.8f, 0.35f, 1.0f)
                                                                 : ImVec4(1.0f, 0.45f, 0.4f, 1.0f));
                    ImGui::TextWrapped("%s", problem.Text().c_str());
                    ImGui::PopStyleColor();
                }
        }
    }
    ImGui::End();
    // The title colour is popped after End, under the same errors test that pushed it, so push and
    // pop stay balanced.
    if (errors > 0)
        ImGui::PopStyleColor();
}
