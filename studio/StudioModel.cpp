// StudioModel: where an edit happened is read from the documents before and after it (the
// first key or marker that differs), so every operation, undo and redo names its place without
// the history having to remember one.
#include "StudioModel.h"

#include <algorithm>
#include <optional>

namespace
{
    struct Place
    {
        std::string track; // empty for a marker
        std::string marker;
        std::int32_t row;
    };

    bool SameKey(const Choreography::Key& a, const Choreography::Key& b)
    {
        return a.row == b.row && a.value == b.value && a.type == b.type;
    }

    // Where two versions a (before) and b (after) of a track's keys first differ: a key that
    // came to a row no key was on before is named there (an added or moved key, so that a move
    // is named where it went); otherwise the earlier of the two rows (a deleted key's).
    std::optional<std::int32_t> FirstDifference(const std::vector<Choreography::Key>& a,
                                                const std::vector<Choreography::Key>& b)
    {
        std::size_t i = 0;
        while (i < a.size() && i < b.size() && SameKey(a[i], b[i]))
            ++i;
        if (i < a.size() && i < b.size())
        {
            std::int32_t row = b[i].row;
            bool arrived = std::none_of(a.begin(), a.end(),
                                        [&](const Choreography::Key& key) { return key.row == row; });
            return arrived ? row : std::min(a[i].row, row);
        }
        if (i < a.size())
            return a[i].row;
        if (i < b.size())
            return b[i].row;
        return std::nullopt;
    }

    std::optional<Place> Where(const Choreography::Document& before, const Choreography::Document& after)
    {
        static const std::vector<Choreography::Key> none;
        for (const Choreography::Document* document : {&after, &before})
            for (const Choreography::Track& track : document->tracks)
            {
                const Choreography::Track* then = before.Find(track.name);
                const Choreography::Track* now = after.Find(track.name);
                if (std::optional<std::int32_t> row =
                        FirstDifference(then ? then->keys : none, now ? now->keys : none))
                    return Place{track.name, "", *row};
            }
        const std::vector<Choreography::Section>& a = before.sections;
        const std::vector<Choreography::Section>& b = after.sections;
        for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
        {
            const Choreography::Section& s = i < b.size() ? b[i] : a[i];
            if (i >= a.size() || i >= b.size() || a[i].row != b[i].row || a[i].name != b[i].name)
                return Place{"", s.name, s.row};
        }
        return std::nullopt;
    }

    std::string Describe(const Place& place)
    {
        std::string what =
            place.track.empty() ? "marker " + Choreography::QuotedName(place.marker) : place.track;
        return what + " at " + Choreography::BarBeat(place.row);
    }

    // The time axis moves, keeping its zoom, to centre a row it does not show.
    void ShowRow(TimeView& view, double row, double lastRow)
    {
        if (row >= view.firstRow && row <= view.lastRow)
            return;
        double span = view.lastRow - view.firstRow;
        view.firstRow = std::clamp(row - span / 2.0, 0.0, std::max(0.0, lastRow - span));
        view.lastRow = view.firstRow + span;
    }
}

void FrameTimes::Add(double at, double milliseconds)
{
    samples.push_back(Sample{at, static_cast<float>(milliseconds)});
    auto kept = std::find_if(samples.begin(), samples.end(),
                             [at](const Sample& sample) { return sample.at >= at - keptSeconds; });
    samples.erase(samples.begin(), kept);
}

bool StudioModel::Edit(std::unique_ptr<Choreography::Operation> operation)
{
    std::string label = operation->Label();
    Choreography::Document before = edits.Document();
    std::string why;
    if (!edits.Do(std::move(operation), why))
    {
        status = why;
        return false;
    }
    std::optional<Place> place = Where(before, edits.Document());
    status = place ? label + ": " + Describe(*place) : label;
    if (place)
        ShowRow(view, place->row, transport.LastRow());
    return true;
}

bool StudioModel::Undo()
{
    return Step(false);
}

bool StudioModel::Redo()
{
    return Step(true);
}

bool StudioModel::Step(bool redo)
{
    std::string label = redo ? edits.RedoLabel() : edits.UndoLabel();
    Choreography::Document before = edits.Document();
    if (!(redo ? edits.Redo() : edits.Undo()))
    {
        status = redo ? "nothing to redo" : "nothing to undo";
        return false;
    }
    std::optional<Place> place = Where(before, edits.Document());
    status = (redo ? "redid " : "undid ") + label + (place ? ": " + Describe(*place) : "");
    if (place)
        Reveal(place->track, place->row);
    return true;
}

void StudioModel::Reveal(const std::string& track, std::int32_t row)
{
    ShowRow(view, row, transport.LastRow());
    // The row view's rows are the playhead's: a paused playhead goes there.
    if (editorView == EditorView::rows && !transport.IsPlaying() && !shuttle.Moving() &&
        (row < rowsShown.firstRow || row > rowsShown.lastRow))
        transport.Seek(row);
    if (track.empty())
        return;
    if (editorView == EditorView::rows)
        selectedTracks = {track};
    else if (std::find(selectedTracks.begin(), selectedTracks.end(), track) == selectedTracks.end())
        selectedTracks.push_back(track);
    selectedKeys.clear();
    if (const Choreography::Track* found = edits.Document().Find(track))
        for (const Choreography::Key& key : found->keys)
            if (key.row == row)
                selectedKeys.push_back(Choreography::KeyRef{track, row});
}
