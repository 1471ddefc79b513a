// Banner: what the user must not miss while working, standing over the top of the picture until
// it is mended: the source on disk does not parse, or the track files the demo plays are not what
// the source says.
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
        lines.push_back(Choreography::HasErrors(model.edits.Document().diagnostics)
                            ? "The source does not parse: editing waits until it does; the picture plays the "
                              "track files in Data/."
                            : "The file on disk does not parse: the studio plays and edits its last good version.");
    const std::vector<std::string>& stale = model.edits.StaleTrackFiles();
    if (!stale.empty())
        lines.push_back(stale.front() + (stale.size() > 1 ? " and " + std::to_string(stale.size() - 1) + " more" : "") +
                        " out of date with the source: the demo plays other keys. Ctrl+S compiles them.");
    if (lines.empty())
        return;

    const float padding = 4.0f;
    const float wrap = std::max(rect.width - 2.0f * padding, 1.0f);
    float height = padding * 2.0f;
    for (const std::string& line : lines)
        height += ImGui::CalcTextSize(line.c_str(), nullptr, false, wrap).y;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImU32 background = broken.empty() ? IM_COL32(150, 105, 20, 235) : IM_COL32(150, 32, 32, 235);
    draw->AddRectFilled(ImVec2(rect.x, rect.y), ImVec2(rect.x + rect.width, rect.y + std::min(height, rect.height)),
                        background);
    float y = rect.y + padding;
    for (const std::string& line : lines)
    {
        draw->AddText(nullptr, 0.0f, ImVec2(rect.x + padding, y), IM_COL32(255, 255, 255, 255), line.c_str(), nullptr,
                      wrap);
        y += ImGui::CalcTextSize(line.c_str(), nullptr, false, wrap).y;
    }
}
