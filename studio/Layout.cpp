// Layout: fixed heights for the bottom strips, a right column of about a quarter.
#include "Layout.h"

#include <algorithm>
#include <cmath>

StudioLayout ComputeLayout(int width, int height)
{
    float w = static_cast<float>(std::max(width, 1));
    float h = static_cast<float>(std::max(height, 1));
    float transportHeight = std::min(62.0f, h * 0.2f);
    float timelineHeight = std::clamp(h * 0.24f, std::min(100.0f, h * 0.3f), 220.0f);
    float topHeight = std::max(1.0f, h - transportHeight - timelineHeight);
    float rightWidth = std::clamp(w * 0.26f, std::min(200.0f, w * 0.4f), 380.0f);
    float leftWidth = std::max(1.0f, w - rightWidth);

    StudioLayout layout;
    layout.picture = PanelRect{0.0f, 0.0f, leftWidth, topHeight};
    float valuesHeight = std::floor(topHeight * 0.42f);
    float timingHeight = std::floor(topHeight * 0.38f);
    layout.values = PanelRect{leftWidth, 0.0f, rightWidth, valuesHeight};
    layout.timing = PanelRect{leftWidth, valuesHeight, rightWidth, timingHeight};
    layout.errors = PanelRect{leftWidth, valuesHeight + timingHeight, rightWidth, topHeight - valuesHeight - timingHeight};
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
