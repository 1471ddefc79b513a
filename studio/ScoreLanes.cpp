// Score lanes: under the timeline's waveform, one lane per shown voice of the score on the same
// time axis: drums as ticks as tall as their velocity, pitched voices as a small piano roll over
// their own span of pitches. A lane's name picks the voice that keys snap to and the playhead
// jumps between ([ and ]); a right-click on the names shows or hides voices and turns snapping on.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Panels.h"
#include "TimeAxis.h"

namespace
{
    // The cap on each lane's height; with less room the lanes share what is left.
    constexpr float laneMost = 14.0f; // a lane's height when there is room
    constexpr float nameWidth = 64.0f;

    const ImU32 voiceColours[] = {IM_COL32(240, 170, 80, 255), IM_COL32(120, 190, 255, 255),
                                  IM_COL32(200, 130, 230, 255), IM_COL32(130, 220, 150, 255),
                                  IM_COL32(240, 110, 110, 255)};

    // Voices beyond the palette wrap round, so voice 6 gets the second colour; the alpha given
    // replaces the colour's own.
    ImU32 ColourOf(std::size_t voice, int alpha = 255)
    {
        ImU32 colour = voiceColours[voice % (sizeof voiceColours / sizeof voiceColours[0])];
        return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha) << IM_COL32_A_SHIFT);
    }

    // Indexes into Voices() of the shown voices, in voice order.
    std::vector<std::size_t> ShownVoices(const ScoreNotes& score)
    {
        std::vector<std::size_t> shown;
        for (std::size_t i = 0; i < score.Voices().size(); ++i)
            if (score.Voices()[i].shown)
                shown.push_back(i);
        return shown;
    }

    void DrawLane(ImDrawList* draw, const TimeAxis& axis, const ScoreVoice& voice, ImU32 colour, ImVec2 min,
                  ImVec2 max)
    {
        // The rows at the lane's two edges bound which notes get drawn.
        double firstRow = axis.Row(min.x), lastRow = axis.Row(max.x);
        float height = max.y - min.y;
        float lastX = -1.0f, lastTop = max.y;
        for (const ScoreNote& note : voice.notes)
        {
            // Notes are taken as sorted by row: the first one starting past the right edge ends
            // the lane.
            if (note.row > lastRow)
                break;
            // A pitched note stays while its end is on screen; a drum hit is kept by its start
            // alone.
            if ((voice.pitched ? note.endRow : note.row) < firstRow)
                continue;
            float x = std::floor(axis.X(note.row));
            if (!voice.pitched)
            {
                // Hits a pixel apart share a column: the loudest one's tick stands.
                float top = max.y - height * std::clamp(note.velocity, 0.3f, 1.0f);
                // Compared only with the last tick drawn; a greater `top` means a shorter tick. A
                // louder hit after a softer one in the same column is drawn over it.
                if (x == lastX && top >= lastTop)
                    continue;
                lastX = x;
                lastTop = top;
                draw->AddLine(ImVec2(x + 0.5f, top), ImVec2(x + 0.5f, max.y), colour);
                continue;
            }
            // Pitches share the lane's height evenly, the highest at the top: voices from 60 to 71
            // span 12 steps, one pixel each in a 12-pixel lane.
            int span = std::max(1, voice.highest - voice.lowest + 1);
            float step = height / static_cast<float>(span);
            float y = min.y + static_cast<float>(voice.highest - note.midi) * step;
            // A note is at least one pixel wide and ends a pixel early, so notes that touch stay
            // apart.
            float end = std::max(x + 1.0f, std::floor(axis.X(note.endRow)) - 1.0f);
            draw->AddRectFilled(ImVec2(x, y), ImVec2(end, y + std::max(1.0f, step)), colour);
        }
    }

    // While the saved score renders, a bar over the lanes' right end says how far it is.
    void DrawMusicProgress(const StudioModel& model, ImDrawList* draw, ImVec2 min, ImVec2 max)
    {
        const MusicState& music = model.music;
        // Draws nothing unless the music is rendering or baking.
        if (!music.rendering && !music.baking)
            return;
        char text[64];
        if (music.rendering)
            std::snprintf(text, sizeof text, "rendering the music %d/%d", music.stepsDone, music.stepsTotal);
        else
            std::snprintf(text, sizeof text, "baking the music into Data/");
        ImVec2 size = ImGui::CalcTextSize(text);
        ImVec2 boxMin(max.x - size.x - 12.0f, min.y);
        ImVec2 boxMax(max.x, std::min(max.y, min.y + size.y + 4.0f));
        draw->AddRectFilled(boxMin, boxMax, IM_COL32(20, 22, 26, 230));
        // The fill grows with the steps done; 3 of 12 fills a quarter. It waits for a known total,
        // so there is no division by zero.
        if (music.rendering && music.stepsTotal > 0)
            draw->AddRectFilled(boxMin,
                                ImVec2(boxMin.x + (boxMax.x - boxMin.x) * static_cast<float>(music.stepsDone) /
                                                      static_cast<float>(music.stepsTotal),
                                       boxMax.y),
                                IM_COL32(70, 110, 60, 230));
        draw->AddText(ImVec2(boxMin.x + 6.0f, boxMin.y + 2.0f), IM_COL32(235, 235, 235, 255), text);
    }

    void LanesMenu(StudioModel& model)
    {
        // Opened by a right-click on a lane's name in DrawScoreLanes; closed, it draws nothing.
        if (!ImGui::BeginPopup("lanes"))
            return;
        ScoreNotes& score = model.score;
        bool snapping = score.Snapping();
        const char* chosen = score.Chosen() >= 0 ? score.Voices()[score.Chosen()].name.c_str() : "a voice";
        // Snapping cannot be switched without a chosen voice, because the item is disabled.
        if (ImGui::MenuItem((std::string("Snap keys to ") + chosen).c_str(), "N", snapping, score.Chosen() >= 0))
            score.SetSnapping(!snapping);
        // Only asks for a bake through bakeAsked; the item is disabled while one is running.
        if (ImGui::MenuItem("Bake the music into Data/ (make-music.sh)", "Ctrl+B", false, !model.music.baking))
            model.bakeAsked = true;
        ImGui::Separator();
        for (std::size_t i = 0; i < score.Voices().size(); ++i)
        {
            bool shown = score.Voices()[i].shown;
            // Each voice's item toggles whether its lane is shown.
            if (ImGui::MenuItem(score.Voices()[i].name.c_str(), nullptr, shown))
                score.Show(i, !shown);
        }
        ImGui::EndPopup();
    }
}

float ScoreLanesHeight(const StudioModel& model, float room)
{
    std::size_t shown = ShownVoices(model.score).size();
    // Under 24 pixels of room, or with no shown voice, the lanes take no room at all.
    if (shown == 0 || room < 24.0f)
        return 0.0f;
    // The waveform keeps a third of the room.
    return std::floor(std::min(room * 2.0f / 3.0f, laneMost * static_cast<float>(shown)));
}

void DrawScoreLanes(StudioModel& model, const TimeAxis& axis, ImVec2 min, ImVec2 max)
{
    const std::vector<std::size_t> shown = ShownVoices(model.score);
    // The lanes' rectangle is recorded even when nothing is drawn, with its height floored at 0.
    model.scoreLanes = PanelRect{min.x, min.y, max.x - min.x, std::max(0.0f, max.y - min.y)};
    if (shown.empty() || max.y <= min.y)
        return;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The shown voices share the height evenly.
    float lane = (max.y - min.y) / static_cast<float>(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
    {
        std::size_t voice = shown[i];
        const ScoreVoice& notes = model.score.Voices()[voice];
        ImVec2 laneMin(min.x, min.y + lane * static_cast<float>(i));
        ImVec2 laneMax(max.x, laneMin.y + lane);
        bool chosen = static_cast<int>(voice) == model.score.Chosen();
        draw->AddRectFilled(laneMin, laneMax, i % 2 ? IM_COL32(28, 30, 36, 255) : IM_COL32(34, 36, 43, 255));
        // The chosen voice draws at full alpha, the others at 190; the notes keep a pixel clear of
        // each lane edge.
        DrawLane(draw, axis, notes, ColourOf(voice, chosen ? 255 : 190), ImVec2(laneMin.x, laneMin.y + 1.0f),
                 ImVec2(laneMax.x, laneMax.y - 1.0f));

        // The name, over the lane's start; a click on it picks the voice.
        ImVec2 nameMax(laneMin.x + nameWidth, laneMax.y);
        draw->AddRectFilled(laneMin, nameMax, chosen ? IM_COL32(70, 60, 30, 230) : IM_COL32(20, 22, 26, 200));
        std::string label = notes.name + (chosen && model.score.Snapping() ? " snap" : "");
        // The font shrinks to the lane's height so the name fits in thin lanes.
        float fontSize = std::min(ImGui::GetFontSize(), lane);
        draw->PushClipRect(laneMin, nameMax, true);
        draw->AddText(nullptr, fontSize, ImVec2(laneMin.x + 3.0f, laneMin.y + (lane - fontSize) * 0.5f),
                      chosen ? IM_COL32(255, 220, 120, 255) : IM_COL32(200, 200, 200, 255), label.c_str());
        draw->PopClipRect();
        ImGui::SetCursorScreenPos(laneMin);
        // The voice's index gives each "##voice" button an ID of its own.
        ImGui::PushID(static_cast<int>(voice));
        if (ImGui::InvisibleButton("##voice", ImVec2(nameWidth, std::max(1.0f, lane))))
            model.score.Choose(static_cast<int>(voice));
        ImGui::PopID();
        // A right-click on a name opens the menu that LanesMenu draws at the end of every frame.
        if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Right))
            ImGui::OpenPopup("lanes");
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s: %zu notes. Click: jump with [ ] and snap keys to it (N); right-click: lanes",
                              notes.name.c_str(), notes.notes.size());
    }
    // Drawn after the lanes so it lies over them.
    DrawMusicProgress(model, draw, min, max);
    LanesMenu(model);
}
