// Banner: what the user must not miss while working, standing over the top of the picture until
// it is mended: the source on disk does not parse (the studio plays its last good version), or
// the track files the demo plays are not what the source says.
#include <algorithm>
#include <string>
#include <vector>

#include "Panels.h"

void DrawBanner(StudioModel& model, const PanelRect& rect)
{
    std::vector<std::string> lines;
    const std::vector<Problem>& broken = model.edits.SourceProblems();
    for (std::size_t i = 0; i < broken.size() && i < 3; ++i)
        lines.push_back(broken[i].Text());
    if (!broken.empty())
        lines.push_back("The file on disk does not parse: the studio plays and edits its last good version.");
    const std::vector<std::string>& stale = model.edits.StaleTrackFiles();
    if (!stale.empty())
        lines.push_back(std::to_string(stale.size()) + " track file" + (stale.size() == 1 ? " is" : "s are") +
                        " out of date with " + model.edits.SourcePath() + " (" + stale.front() +
                        (stale.size() > 1 ? ", ..." : "") + "): the demo plays other keys. Ctrl+S compiles them.");
    if (lines.empty())
        return;

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float padding = 4.0f;
    float lineHeight = ImGui::GetTextLineHeight();
    float height = padding * 2.0f + lineHeight * static_cast<float>(lines.size());
    ImU32 background = broken.empty() ? IM_COL32(150, 105, 20, 235) : IM_COL32(150, 32, 32, 235);
    draw->AddRectFilled(ImVec2(rect.x, rect.y), ImVec2(rect.x + rect.width, rect.y + std::min(height, rect.height)),
                        background);
    ImVec4 clip(rect.x, rect.y, rect.x + rect.width - padding, rect.y + height);
    for (std::size_t i = 0; i < lines.size(); ++i)
        draw->AddText(nullptr, 0.0f, ImVec2(rect.x + padding, rect.y + padding + lineHeight * static_cast<float>(i)),
                      IM_COL32(255, 255, 255, 255), lines[i].c_str(), nullptr, 0.0f, &clip);
}
