// Tracks panel: every track of the choreography in its group, each with a small curve over the
// time the timeline shows (from the running player, like the curve editor's), scaled to the
// track's own keys. Click selects a track, Ctrl+click adds or removes one, Shift+click a run;
// the selection opens in the editor. The checkboxes hide and show whole groups.
#include <algorithm>

#include "Panels.h"
#include "TrackGroups.h"

namespace
{
    // Samples fall every second pixel, so a 200-pixel sparkline draws about 100 points.
    constexpr float sparklineStep = 2.0f; // pixels between samples

    void Sparkline(const StudioModel& model, const Choreography::Track& track, ImVec2 min, ImVec2 max)
    {
        if (!ImGui::IsRectVisible(min, max)) // scrolled out of the panel
            return;
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->AddRectFilled(min, max, IM_COL32(20, 22, 26, 255));
        // A track with no keys shows only the background.
        if (track.keys.empty())
            return;
        float low = track.keys.front().value;
        float high = low;
        for (const Choreography::Key& key : track.keys)
        {
            low = std::min(low, key.value);
            high = std::max(high, key.value);
        }
        // A flat track gets a range of one around its value, avoiding a division by zero: keys all
        // at 3 draw across the middle between 2.5 and 3.5.
        if (high - low < 1e-6f)
        {
            low -= 0.5f;
            high += 0.5f;
        }
        const TimeView& view = model.overview;
        // The sparkline's own width is mapped onto the timeline's visible rows, so it shows the
        // same stretch however wide it is.
        auto rowAt = [&](float x) { return view.firstRow + (x - min.x) / (max.x - min.x) * (view.lastRow - view.firstRow); };
        // Two-pixel margins: low lands at max.y - 2 and high at min.y + 2.
        auto yOf = [&](float value) { return max.y - 2.0f - (value - low) / (high - low) * (max.y - min.y - 4.0f); };
        // One polyline over the samples that show: far fewer vertices than a line per sample.
        const SampleSpan span = VisibleSamples(*draw, min.x, max.x, sparklineStep);
        for (int sample = span.first; sample <= span.last; ++sample)
        {
            float x = min.x + static_cast<float>(sample) * sparklineStep;
            // Values come from the edits at each sampled row, so between keys the line follows
            // what the player plays rather than straight segments.
            draw->PathLineTo(ImVec2(x + 0.5f, yOf(model.edits.ValueAt(track.name, rowAt(x))) + 0.5f));
        }
        // Flags 0 leave the polyline open; the stroke also empties the path for the next
        // sparkline.
        draw->PathStroke(IM_COL32(120, 190, 255, 255), 0, 1.0f);
        double playhead = model.transport.Rows();
        if (playhead >= view.firstRow && playhead <= view.lastRow)
        {
            float x = min.x + static_cast<float>((playhead - view.firstRow) / (view.lastRow - view.firstRow)) * (max.x - min.x);
            draw->AddLine(ImVec2(x, min.y), ImVec2(x, max.y), IM_COL32(255, 80, 60, 200));
        }
    }

    void Select(StudioModel& model, const std::vector<std::string>& listed, const std::string& name)
    {
        const ImGuiIO& io = ImGui::GetIO();
        std::vector<std::string>& selected = model.selectedTracks;
        auto at = std::find(selected.begin(), selected.end(), name);
        // Ctrl toggles one track and leaves the rest selected.
        if (io.KeyCtrl)
        {
            if (at != selected.end())
                selected.erase(at);
            else
                selected.push_back(name);
        }
        else if (io.KeyShift && !selected.empty())
        {
            // Shift runs from the most recently selected track to the clicked one in listed order,
            // adding those not yet selected; if either end is not listed (its group hidden),
            // nothing changes. Shift with nothing selected falls to a plain click.
            auto from = std::find(listed.begin(), listed.end(), selected.back());
            auto to = std::find(listed.begin(), listed.end(), name);
            if (from != listed.end() && to != listed.end())
            {
                // Swapping lets the loop always walk forward.
                if (from > to)
                    std::swap(from, to);
                for (auto it = from; it <= to; ++it)
                    if (std::find(selected.begin(), selected.end(), *it) == selected.end())
                        selected.push_back(*it);
            }
        }
        else
            selected = {name};
        auto unselected = [&](const Choreography::KeyRef& key) {
            return std::find(selected.begin(), selected.end(), key.track) == selected.end();
        };
        // Keys of tracks that are no longer selected leave the key selection.
        model.selectedKeys.erase(std::remove_if(model.selectedKeys.begin(), model.selectedKeys.end(), unselected),
                                 model.selectedKeys.end());
        // Set after every change of selection.
        model.frameAll = true;
    }
}

void DrawTracksPanel(StudioModel& model, const PanelRect& rect)
{
    if (BeginPanel("Tracks", rect))
    {
        const Choreography::Document& document = model.edits.Document();
        std::vector<std::string> names;
        for (const Choreography::Track& track : document.tracks)
            names.push_back(track.name);
        // Grouping is redone each frame from the document's tracks, so added or removed tracks
        // show at once.
        std::vector<TrackGroup> groups = GroupTracks(names);

        for (const TrackGroup& group : groups)
        {
            auto hidden = std::find(model.hiddenGroups.begin(), model.hiddenGroups.end(), group.name);
            bool shown = hidden == model.hiddenGroups.end();
            if (ImGui::Checkbox(group.name.c_str(), &shown))
            {
                // Erasing through hidden holds: shown can only turn true when it started false,
                // that is when the group was found in hiddenGroups.
                if (shown)
                    model.hiddenGroups.erase(hidden);
                else
                    model.hiddenGroups.push_back(group.name);
            }
            // As many to a line as fit.
            std::size_t next = static_cast<std::size_t>(&group - &groups.front()) + 1;
            if (next < groups.size())
            {
                float lastRight = ImGui::GetItemRectMax().x;
                // The next checkbox's width is guessed as its box, its label and 16 pixels of
                // spacing; it joins this line only if it ends inside the content region.
                float nextWidth = ImGui::GetFrameHeight() + ImGui::CalcTextSize(groups[next].name.c_str()).x + 16.0f;
                if (lastRight + nextWidth < ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x)
                    ImGui::SameLine();
            }
        }

        // Only tracks of shown groups, in display order, so a Shift range never takes in hidden
        // tracks.
        std::vector<std::string> listed;
        for (const TrackGroup& group : groups)
            if (std::find(model.hiddenGroups.begin(), model.hiddenGroups.end(), group.name) == model.hiddenGroups.end())
                listed.insert(listed.end(), group.tracks.begin(), group.tracks.end());

        const float rowHeight = ImGui::GetTextLineHeight() + 4.0f;
        for (const TrackGroup& group : groups)
        {
            if (std::find(model.hiddenGroups.begin(), model.hiddenGroups.end(), group.name) != model.hiddenGroups.end())
                continue;
            ImGui::Separator();
            ImGui::TextDisabled("%s", group.name.c_str());
            for (const std::string& name : group.tracks)
            {
                bool selected = std::find(model.selectedTracks.begin(), model.selectedTracks.end(), name) !=
                                model.selectedTracks.end();
                ImVec2 start = ImGui::GetCursorScreenPos();
                float width = ImGui::GetContentRegionAvail().x;
                // The name as ID keeps each "##track" selectable distinct.
                ImGui::PushID(name.c_str());
                // The selectable spans the row; the name and sparkline are drawn over it
                // afterwards.
                if (ImGui::Selectable("##track", selected, 0, ImVec2(width, rowHeight)))
                    Select(model, listed, name);
                ImGui::PopID();
                // The name takes at most 120 pixels or half the row, clipped 4 pixels short of the
                // sparkline.
                float nameWidth = std::min(120.0f, width * 0.5f);
                ImDrawList* draw = ImGui::GetWindowDrawList();
                draw->PushClipRect(start, ImVec2(start.x + nameWidth - 4.0f, start.y + rowHeight), true);
                draw->AddText(ImVec2(start.x + 2.0f, start.y + 2.0f), IM_COL32(230, 230, 230, 255), name.c_str());
                draw->PopClipRect();
                // Only a name that Find returns a track for gets a sparkline.
                if (const Choreography::Track* track = document.Find(name))
                    Sparkline(model, *track, ImVec2(start.x + nameWidth, start.y + 1.0f),
                              ImVec2(start.x + width, start.y + rowHeight - 1.0f));
            }
        }
    }
    ImGui::End();
}
