// Values panel: every track the last demo frame read, in the order it read them, with the
// value it got.
#include "Panels.h"

void DrawValuesPanel(StudioModel& model, const PanelRect& rect)
{
    if (BeginPanel("Values", rect))
    {
        if (model.values.empty())
            ImGui::TextDisabled("No frame drawn yet");
        else if (ImGui::BeginTable("values", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp))
        {
            for (const TrackValue& value : model.values)
            {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(value.name.c_str());
                ImGui::TableNextColumn();
                if (value.value == 0.0f)
                    ImGui::TextDisabled("%10.3f", value.value);
                else
                    ImGui::Text("%10.3f", value.value);
            }
            ImGui::EndTable();
        }
    }
    ImGui::End();
}
