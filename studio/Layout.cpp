// Layout: fixed heights for the bottom strips, side columns of about a fifth and a quarter.
#include "Layout.h"

#include <algorithm>
#include <cmath>

StudioLayout ComputeLayout(int width, int height)
{
    float w = static_cast<float>(std::max(width, 1));
    float h = static_cast<float>(std::max(height, 1));
    float transportHeight = std::min(62.0f, h * 0.2f);
    float timelineHeight = std::clamp(h * 0.16f, std::min(80.0f, h * 0.25f), 160.0f);
    float topHeight = std::max(1.0f, h - transportHeight - timelineHeight);
    float rightWidth = std::clamp(w * 0.24f, std::min(200.0f, w * 0.3f), 360.0f);
    float tracksWidth = std::clamp(w * 0.2f, std::min(180.0f, w * 0.25f), 320.0f);
    float middleWidth = std::max(1.0f, w - rightWidth - tracksWidth);
    float pictureHeight = std::floor(topHeight * 0.55f);

    StudioLayout layout;
    layout.tracks = PanelRect{0.0f, 0.0f, tracksWidth, topHeight};
    layout.picture = PanelRect{tracksWidth, 0.0f, middleWidth, pictureHeight};
    layout.editor = PanelRect{tracksWidth, pictureHeight, middleWidth, topHeight - pictureHeight};
    float right = tracksWidth + middleWidth;
    float valuesHeight = std::floor(topHeight * 0.42f);
    float timingHeight = std::floor(topHeight * 0.38f);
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
