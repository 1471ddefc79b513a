// Picture panel: the demo's own frame, scaled to the panel with its aspect kept, either the
// 1024 x 768 window picture (letterbox included) or the 1280 x 720 frame. A double-click
// gives it the whole window, or gives the window back to the workbench.
#include <cstdint>

#include "Layout.h"
#include "Panels.h"

void DrawPicturePanel(StudioModel& model, const PanelRect& rect)
{
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    const char* title = model.showFrame ? "Picture: frame 1280 x 720###Picture" : "Picture: window 1024 x 768###Picture";
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    if (model.layout.fullPicture)
        flags |= ImGuiWindowFlags_NoTitleBar;
    if (BeginPanel(title, rect, flags))
    {
        if (ImGui::IsWindowHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
            model.layout.fullPicture = !model.layout.fullPicture;
        ImVec2 origin = ImGui::GetCursorScreenPos();
        ImVec2 room = ImGui::GetContentRegionAvail();
        float aspect = model.showFrame ? 1280.0f / 720.0f : 1024.0f / 768.0f;
        PanelRect shown = FitAspect(PanelRect{origin.x, origin.y, room.x, room.y}, aspect);
        // The bars beside or above and below the picture; the picture covers the rest.
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImU32 bars = IM_COL32(12, 12, 14, 255);
        draw->AddRectFilled(origin, ImVec2(origin.x + room.x, shown.y), bars);
        draw->AddRectFilled(ImVec2(origin.x, shown.y + shown.height), ImVec2(origin.x + room.x, origin.y + room.y), bars);
        draw->AddRectFilled(ImVec2(origin.x, shown.y), ImVec2(shown.x, shown.y + shown.height), bars);
        draw->AddRectFilled(ImVec2(shown.x + shown.width, shown.y), ImVec2(origin.x + room.x, shown.y + shown.height), bars);
        unsigned texture = model.showFrame ? model.framePicture : model.windowPicture;
        // The copy scaled to this size, when there is one: drawn pixel for pixel.
        const DisplayRequest& scaled = model.displaySize;
        if (model.displayPicture != 0 && scaled.frame == model.showFrame &&
            scaled.width == static_cast<int>(shown.width) && scaled.height == static_cast<int>(shown.height))
            texture = model.displayPicture;
        if (shown.width >= 1.0f && shown.height >= 1.0f && texture != 0)
        {
            ImGui::SetCursorScreenPos(ImVec2(shown.x, shown.y));
            // GL textures start at the bottom row.
            ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture)),
                         ImVec2(shown.width, shown.height), ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f));
            model.pictureShown = shown;
        }
        DrawBanner(model, PanelRect{origin.x, origin.y, room.x, room.y});
    }
    ImGui::End();
    ImGui::PopStyleVar();
}
