// Layout: fixed heights for the bottom strips, side columns of about a fifth and a quarter,
// unless the user moved a border; every panel keeps a few pixels of room whatever the splits.
#include "Layout.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

namespace
{
    constexpr float smallest = 48.0f;    // pixels a panel keeps when a border is dragged at it
    constexpr float splitterSize = 6.0f; // the grip on a border, half on each side

    // A dragged share of total, kept so that room is left for the panels beside it.
    float Share(const std::optional<float>& share, float total, float automatic, float least, float most)
    {
        float size = share ? std::floor(*share * total) : automatic;
        return std::clamp(size, std::min(least, most), std::max(most, 1.0f));
    }
}

StudioLayout ComputeLayout(int width, int height, const LayoutSplits& splits)
{
    float w = static_cast<float>(std::max(width, 1));
    float h = static_cast<float>(std::max(height, 1));
    StudioLayout layout;
    if (splits.fullPicture)
    {
        layout.picture = PanelRect{0.0f, 0.0f, w, h};
        return layout;
    }
    float transportHeight = std::min(62.0f, h * 0.2f);
    float timelineHeight = std::clamp(h * 0.16f, std::min(80.0f, h * 0.25f), 160.0f);
    // Above the transport, the right column needs room for three panels.
    timelineHeight = Share(splits.timeline, h, timelineHeight, smallest, h - transportHeight - 3 * smallest);
    float topHeight = std::max(1.0f, h - transportHeight - timelineHeight);
    float rightWidth = std::clamp(w * 0.24f, std::min(200.0f, w * 0.3f), 360.0f);
    float tracksWidth = std::clamp(w * 0.2f, std::min(180.0f, w * 0.25f), 320.0f);
    tracksWidth = Share(splits.tracks, w, tracksWidth, smallest, w - rightWidth - smallest);
    rightWidth = Share(splits.right, w, rightWidth, smallest, w - tracksWidth - smallest);
    float middleWidth = std::max(1.0f, w - rightWidth - tracksWidth);
    float pictureHeight = Share(splits.picture, topHeight, std::floor(topHeight * 0.55f), smallest, topHeight - smallest);

    layout.tracks = PanelRect{0.0f, 0.0f, tracksWidth, topHeight};
    layout.picture = PanelRect{tracksWidth, 0.0f, middleWidth, pictureHeight};
    layout.editor = PanelRect{tracksWidth, pictureHeight, middleWidth, topHeight - pictureHeight};
    float right = tracksWidth + middleWidth;
    float valuesHeight = Share(splits.values, topHeight, std::floor(topHeight * 0.42f), smallest, topHeight - 2 * smallest);
    float timingHeight = Share(splits.timing, topHeight, std::floor(topHeight * 0.38f), smallest,
                               topHeight - valuesHeight - smallest);
    layout.values = PanelRect{right, 0.0f, rightWidth, valuesHeight};
    layout.timing = PanelRect{right, valuesHeight, rightWidth, timingHeight};
    layout.errors = PanelRect{right, valuesHeight + timingHeight, rightWidth, topHeight - valuesHeight - timingHeight};
    layout.transport = PanelRect{0.0f, topHeight, w, transportHeight};
    layout.timeline = PanelRect{0.0f, topHeight + transportHeight, w, timelineHeight};
    return layout;
}

PanelRect FitAspect(const PanelRect& area, float aspect)
{
    float width = area.width;
    float height = std::floor(width / aspect);
    if (height > area.height)
    {
        height = area.height;
        width = std::floor(height * aspect);
    }
    float x = area.x + std::floor((area.width - width) * 0.5f);
    float y = area.y + std::floor((area.height - height) * 0.5f);
    return PanelRect{x, y, std::max(width, 0.0f), std::max(height, 0.0f)};
}

namespace
{
    // One border: a grip over it that the pointer drags. across: a vertical border, dragged left
    // and right.
    void Splitter(const char* id, float x, float y, float length, bool across, std::optional<float>& share,
                  float origin, float total, bool fromFar)
    {
        ImVec2 size = across ? ImVec2(splitterSize, length) : ImVec2(length, splitterSize);
        ImVec2 at = across ? ImVec2(x - splitterSize * 0.5f, y) : ImVec2(x, y - splitterSize * 0.5f);
        ImGui::SetNextWindowPos(at, ImGuiCond_Always);
        ImGui::SetNextWindowSize(size, ImGuiCond_Always);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
        const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoFocusOnAppearing;
        if (ImGui::Begin(id, nullptr, flags))
        {
            ImGui::InvisibleButton("##grip", size);
            bool held = ImGui::IsItemActive();
            // A quick drag's last move arrives in the frame that lets go: it counts too, when the
            // pointer is no longer where it was pressed (a double-click's second release is not).
            const ImGuiIO& io = ImGui::GetIO();
            bool letGo = ImGui::IsItemDeactivated() && (io.MousePos.x != io.MouseClickedPos[ImGuiMouseButton_Left].x ||
                                                        io.MousePos.y != io.MouseClickedPos[ImGuiMouseButton_Left].y);
            bool hovered = ImGui::IsItemHovered();
            if (hovered || held)
            {
                ImGui::SetMouseCursor(across ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
                ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y),
                                                          IM_COL32(90, 160, 255, held ? 200 : 120));
            }
            if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
                share.reset();
            else if ((held || letGo) && total > 0.0f)
            {
                ImVec2 mouse = io.MousePos;
                float along = (across ? mouse.x : mouse.y) - origin;
                share = std::clamp((fromFar ? total - along : along) / total, 0.0f, 1.0f);
            }
        }
        ImGui::End();
        ImGui::PopStyleVar(2);
    }
}

void DrawSplitters(StudioModel& model, const StudioLayout& layout, int width, int height)
{
    LayoutSplits& splits = model.layout;
    if (splits.fullPicture)
        return;
    float w = static_cast<float>(width);
    float h = static_cast<float>(height);
    float top = layout.transport.y;
    float right = layout.values.x;
    Splitter("##split tracks", layout.picture.x, 0.0f, top, true, splits.tracks, 0.0f, w, false);
    Splitter("##split right", right, 0.0f, top, true, splits.right, 0.0f, w, true);
    Splitter("##split picture", layout.picture.x, layout.editor.y, layout.picture.width, false, splits.picture, 0.0f,
             top, false);
    Splitter("##split values", right, layout.timing.y, layout.values.width, false, splits.values, 0.0f, top, false);
    Splitter("##split timing", right, layout.errors.y, layout.values.width, false, splits.timing, layout.timing.y, top,
             false);
    // The timeline's top border is the transport's: it moves the two strips together.
    Splitter("##split timeline", 0.0f, top, w, false, splits.timeline, -layout.transport.height, h, true);
}
