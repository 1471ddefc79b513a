// The frame every panel draws in: fixed in place, no collapsing or moving, the layout
// decides where it goes.
#include "Panels.h"

bool BeginPanel(const char* title, const PanelRect& rect, ImGuiWindowFlags extraFlags)
{
    ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(rect.width, rect.height), ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus | extraFlags;
    return ImGui::Begin(title, nullptr, flags);
}
