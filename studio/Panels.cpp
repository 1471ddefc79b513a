// The frame every panel draws in: fixed in place, no collapsing or moving, the layout
// decides where it goes. The editor's header and the interpolation colours are shared here.
#include "Panels.h"

#include <algorithm>
#include <cmath>

bool BeginPanel(const char* title, const PanelRect& rect, ImGuiWindowFlags extraFlags)
{
    ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(rect.width, rect.height), ImGuiCond_Always);
    // The panels tile the window, so the interface's clear paints their background: on a
    // software renderer every pixel filled twice is a cost paid every interface frame.
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoBackground |
                                   extraFlags;
    return ImGui::Begin(title, nullptr, flags);
}

ImVec4 PanelBackground()
{
    // The style's window background, a little translucent, as it looked over the dark blue-grey
    // the interface once cleared to.
    const ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    auto over = [&](float under, float colour) { return colour * background.w + under * (1.0f - background.w); };
    return ImVec4(over(0.08f, background.x), over(0.08f, background.y), over(0.09f, background.z), 1.0f);
}

SampleSpan VisibleSamples(const ImDrawList& draw, float left, float right, float step)
{
    const double from = std::max(left, draw.GetClipRectMin().x);
    const double to = std::min(right, draw.GetClipRectMax().x);
    if (!(to >= from) || !(step > 0.0f) || !std::isfinite(from) || !std::isfinite(to)) // NaN fails every test
        return {};
    const double samples = std::floor((static_cast<double>(right) - left) / step);
    if ((to - left) / step > 1e7) // no panel is that wide: a window in flight, and floats lose the pixels anyway
        return {};
    SampleSpan span;
    span.first = static_cast<int>(std::max(0.0, std::floor((from - left) / step) - 1.0));
    span.last = static_cast<int>(std::min(samples, std::ceil((to - left) / step) + 1.0));
    return span;
}

ImU32 InterpolationColour(KeyType type, int alpha)
{
    switch (type)
    {
    case KeyType::Step:
        return IM_COL32(215, 215, 215, alpha);
    case KeyType::Linear:
        return IM_COL32(90, 170, 255, alpha);
    case KeyType::Smooth:
        return IM_COL32(110, 220, 120, alpha);
    case KeyType::Ramp:
        return IM_COL32(255, 165, 70, alpha);
    }
    return IM_COL32(255, 60, 60, alpha); // a type the player does not know: it evaluates to 0
}

void DrawEditorHeader(StudioModel& model)
{
    model.editorHasKeyboard = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
    const struct
    {
        const char* label;
        EditorView view;
    } views[] = {{"Curves", EditorView::curves}, {"Rows", EditorView::rows}};
    for (const auto& view : views)
    {
        bool current = model.editorView == view.view;
        if (current)
            ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
        if (ImGui::SmallButton(view.label))
            model.editorView = view.view;
        if (current)
            ImGui::PopStyleColor();
        ImGui::SameLine();
    }
    ImGui::TextDisabled("|");
    ImGui::SameLine();
    const char* names[] = {"step", "linear", "smooth", "ramp"};
    for (int type = 0; type < 4; ++type)
    {
        ImGui::PushStyleColor(ImGuiCol_Text, InterpolationColour(static_cast<KeyType>(type)));
        ImGui::Text("%d %s", type + 1, names[type]);
        ImGui::PopStyleColor();
        ImGui::SameLine();
    }
    ImGui::NewLine();
}
