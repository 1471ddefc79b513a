// TrackPlot: a light page, time running right in rows with the bars marked, the waveform on top
// and a lane per track below it. Curves are polylines through samples taken twice per pixel and
// on both sides of every key, so a step is drawn upright and a short flash is not lost.
#include "TrackPlot.h"

#include "AtomicFile.h"
#include "DemoTracks.h"
#include "Waveform.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
    // Page layout, in pixels.
    const double left = 176.0;  // room for the lane names
    const double right = 24.0;
    const double barBand = 22.0;
    const double sectionBand = 20.0;
    const double waveHeight = 56.0;
    // Lanes start below the bar numbers, the section names and the waveform strip: 22 + 20 + 56 +
    // 10 = 108 pixels.
    const double lanesTop = barBand + sectionBand + waveHeight + 10.0;
    const double laneHeight = 76.0;
    const double laneGap = 10.0;
    const double lanePadding = 8.0;
    const double bottom = 14.0;
    const double voiceHeight = 44.0;

    struct Colour
    {
        double r, g, b;
    };
    const Colour page{1.0, 1.0, 1.0};
    const Colour laneBackground{0.965, 0.968, 0.975};
    const Colour grid{0.86, 0.87, 0.89};
    const Colour phraseGrid{0.72, 0.74, 0.78};
    const Colour ink{0.13, 0.14, 0.17};
    const Colour faint{0.45, 0.47, 0.52};
    const Colour curve{0.10, 0.36, 0.75};
    const Colour keyDot{0.92, 0.45, 0.10};
    const Colour section{0.55, 0.20, 0.62};
    const Colour wave{0.55, 0.60, 0.68};
    const Colour note{0.80, 0.30, 0.20};

    void SetColour(cairo_t* cr, const Colour& colour) { cairo_set_source_rgb(cr, colour.r, colour.g, colour.b); }

    enum class Align
    {
        left,
        centre,
        right,
    };

    // Draws with the layout's top-left corner at (x, y), after shifting left by the full pixel
    // width for right alignment or by half of it for centre. The layout and font description are
    // made and released on every call.
    void Text(cairo_t* cr, const char* font, const std::string& text, double x, double y, Align align,
              const Colour& colour)
    {
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* description = pango_font_description_from_string(font);
        pango_layout_set_font_description(layout, description);
        pango_layout_set_text(layout, text.c_str(), int(text.size()));
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        double shift = align == Align::left ? 0.0 : align == Align::centre ? w / 2.0 : double(w);
        SetColour(cr, colour);
        cairo_move_to(cr, x - shift, y);
        pango_cairo_show_layout(cr, layout);
        pango_font_description_free(description);
        g_object_unref(layout);
    }

    // Four significant digits: 0.123456 prints as 0.1235 and 12345 as 1.234e+04.
    std::string Number(double value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.4g", value);
        return text;
    }

    // The player's evaluation over a lane's keys, without copying them.
    struct Evaluator
    {
        // The SyncTrack points straight into the vector's storage, so the vector must outlive the
        // evaluator and must not grow or shrink while it is in use.
        explicit Evaluator(const std::vector<TrackKey>& keys) : track{}
        {
            track.keys = const_cast<TrackKey*>(keys.data());
            track.keyCount = std::int32_t(keys.size());
        }
        float operator()(double row) const { return track.GetValueAt(row); }
        SyncTrack track;
    };

    // Rows to sample a lane at: twice per pixel, and just before and at every key.
    std::vector<double> SampleRows(const std::vector<TrackKey>& keys, double first, double last, double plotWidth)
    {
        std::vector<double> rows;
        // With the default 1600-pixel page the plot is 1400 pixels wide, which gives 2801 evenly
        // spaced rows from first to last inclusive.
        int count = int(plotWidth * 2.0);
        for (int i = 0; i <= count; ++i)
            rows.push_back(first + (last - first) * i / count);
        for (const TrackKey& key : keys)
            if (key.row >= first && key.row <= last)
            {
                // A row just before the key and the key's own row put two nearly equal x positions
                // on either side of a jump, so the step is drawn upright. Clamping keeps a key at
                // firstRow from sampling before the span.
                rows.push_back(std::max(first, key.row - 1e-6));
                rows.push_back(double(key.row));
            }
        // Sorting merges the key rows into the even ones, so the polyline runs left to right.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
}

bool TrackPlot::DecodeWaveform(const std::string& path, Waveform& waveform, std::string& why)
{
    ::Waveform decoded = ::Waveform::Decode(path, 0.005, why);
    // Buckets of 0.005 seconds are requested. The decoder's own reason is kept when it gave one;
    // an empty result with no reason gets a generic one.
    if (decoded.Empty())
    {
        if (why.empty())
            why = "cannot decode \"" + path + "\": no sound in it";
        return false;
    }
    // secondsPerSlice takes the decoder's rounded bucket length, not the 0.005 asked for, so slice
    // indices worked out later line up with the peaks.
    waveform = Waveform{decoded.BucketSeconds(), {}, {}};
    for (const ::Waveform::Peak& peak : decoded.Peaks())
    {
        waveform.low.push_back(peak.low);
        waveform.high.push_back(peak.high);
    }
    return true;
}

TrackPlot::Plot::Plot(std::vector<Lane> lanes, std::vector<Mark> sections, Waveform waveform,
                      std::vector<VoiceLane> voices)
    : lanes(std::move(lanes)), voices(std::move(voices)), sections(std::move(sections)),
      waveform(std::move(waveform))
{
    // From the start (or the first key before it) to the demo's end (or the last key after it).
    lastRow = DemoTracks::endRow;
    // firstRow begins at its default 0 and lastRow at the demo's end. Since keys ascend, each
    // lane's front and back keys can only widen that span.
    for (const Lane& lane : this->lanes)
        if (!lane.keys.empty())
        {
            firstRow = std::min(firstRow, double(lane.keys.front().row));
            lastRow = std::max(lastRow, double(lane.keys.back().row));
        }
    for (const Lane& lane : this->lanes)
    {
        Evaluator value(lane.keys);
        double low = 0.0, high = 0.0;
        bool any = false;
        // The range comes from the same samples the curve is drawn through, so values the curve
        // reaches between keys stay inside the lane.
        for (double row : SampleRows(lane.keys, firstRow, lastRow, width - left - right))
        {
            double v = value(row);
            low = any ? std::min(low, v) : v;
            high = any ? std::max(high, v) : v;
            any = true;
        }
        if (high - low < 1e-9)
        {
            // A flat lane would make Y divide by zero. It is padded by the larger of 0.5 and a
            // tenth of its value, so a constant 20 spans 18 to 22 and a constant 0 spans -0.5 to
            // 0.5.
            double pad = std::max(0.5, std::fabs(low) * 0.1);
            low -= pad;
            high += pad;
        }
        ranges.push_back({low, high});
    }
}

int TrackPlot::Plot::Height() const
{
    // Track lanes come first, then voice lanes, each followed by a gap: three lanes and one voice
    // give 108 + 3 × 86 + 54 + 14 = 434 pixels.
    return int(lanesTop + lanes.size() * (laneHeight + laneGap) + voices.size() * (voiceHeight + laneGap) + bottom);
}

double TrackPlot::Plot::X(double row) const
{
    // firstRow lands on x = 176 and lastRow on x = 1576; lastRow must exceed firstRow.
    return left + (row - firstRow) / (lastRow - firstRow) * (width - left - right);
}

double TrackPlot::Plot::Y(std::size_t lane, double value) const
{
    double top = lanesTop + lane * (laneHeight + laneGap) + lanePadding;
    double span = laneHeight - 2.0 * lanePadding;
    const auto& [low, high] = ranges[lane];
    // Higher values draw higher: the lane's high maps to its top padding and its low to its
    // bottom, a 60-pixel span.
    return top + span - (value - low) / (high - low) * span;
}

double TrackPlot::Plot::VoiceTop(std::size_t voice) const
{
    return lanesTop + lanes.size() * (laneHeight + laneGap) + voice * (voiceHeight + laneGap);
}

double TrackPlot::Plot::VoiceHeight() { return voiceHeight; }

// Hits stand as ticks as tall as their velocity; notes lie as bars on the lane's own span of
// pitches, lowest at the bottom.
void TrackPlot::Plot::DrawVoices(cairo_t* cr) const
{
    const double plotRight = width - right;
    for (std::size_t i = 0; i < voices.size(); ++i)
    {
        const VoiceLane& voice = voices[i];
        double top = VoiceTop(i);
        Text(cr, "DejaVu Sans Bold 9", voice.name, 10.0, top + 6.0, Align::left, ink);
        Text(cr, "DejaVu Sans 8", std::to_string(voice.notes.size()) + " notes", 10.0, top + 22.0, Align::left,
             faint);
        // The pitch range starts inverted and is found only from notes with midi above 0; with
        // none, pitchStep falls back to the whole span. With pitches 60 to 71, the 28-pixel span
        // gives 12 rows of about 2.33 pixels.
        int lowest = 127, highest = 0;
        for (const Note& n : voice.notes)
            if (n.midi > 0)
            {
                lowest = std::min(lowest, n.midi);
                highest = std::max(highest, n.midi);
            }
        double span = voiceHeight - 2.0 * lanePadding;
        double pitchStep = highest >= lowest ? span / (highest - lowest + 1) : span;
        cairo_save(cr);
        cairo_rectangle(cr, left, top, plotRight - left, voiceHeight);
        // Clipped to the voice lane, so notes before or after the plotted rows do not spill into
        // the margin.
        cairo_clip(cr);
        SetColour(cr, note);
        cairo_set_line_width(cr, 1.0);
        for (const Note& n : voice.notes)
        {
            double x = X(n.row);
            if (n.midi == 0)
            {
                // Velocity is clamped to 0.2 .. 1, so even a quiet hit stands 5.6 of the 28
                // pixels.
                double height = span * std::clamp(double(n.velocity), 0.2, 1.0);
                // Flooring and adding half a pixel puts the one-pixel line on a pixel centre, so
                // it stays sharp.
                cairo_move_to(cr, std::floor(x) + 0.5, top + lanePadding + span - height);
                cairo_line_to(cr, std::floor(x) + 0.5, top + lanePadding + span);
                cairo_stroke(cr);
                continue;
            }
            double y = top + lanePadding + (highest - n.midi) * pitchStep;
            // At least one pixel wide and tall, so very short notes and crowded pitch ranges still
            // show.
            cairo_rectangle(cr, x, y, std::max(1.0, X(n.endRow) - x), std::max(1.0, pitchStep - 0.5));
            cairo_fill(cr);
        }
        cairo_restore(cr);
    }
}

bool TrackPlot::Plot::WritePng(const std::string& path, std::string& why) const
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, Height());
    cairo_t* cr = cairo_create(surface);
    const double plotRight = width - right;
    const double bottomEdge = Height() - bottom;
    SetColour(cr, page);
    cairo_paint(cr);

    for (std::size_t i = 0; i < lanes.size(); ++i)
    {
        SetColour(cr, laneBackground);
        cairo_rectangle(cr, left, lanesTop + i * (laneHeight + laneGap), plotRight - left, laneHeight);
        cairo_fill(cr);
    }
    for (std::size_t i = 0; i < voices.size(); ++i)
    {
        cairo_rectangle(cr, left, VoiceTop(i), plotRight - left, voiceHeight);
        cairo_fill(cr);
    }

    // Bars, every fourth (a phrase) darker, numbered along the top. Over a long span (a key far
    // out) a line stands for every fourth bar, or sixteenth, and so on: never more lines than the
    // picture has room for, whatever the span.
    const double rowsPerBar = DemoTracks::rowsPerBar;
    double barPixels = X(rowsPerBar) - X(0.0);
    long step = 1;
    while (barPixels * double(step) < 3.0)
        step *= 4;
    double stepPixels = barPixels * double(step);
    long labelEvery = step * (stepPixels >= 22.0 ? 1 : stepPixels >= 6.0 ? 4 : 16);
    // The first step-multiple bar at or after firstRow, found with ceil so a span that begins
    // before row 0 still starts on a multiple.
    long firstBar = long(std::ceil(firstRow / rowsPerBar / double(step))) * step;
    for (long bar = firstBar; bar * rowsPerBar <= lastRow; bar += step)
    {
        double x = std::floor(X(bar * rowsPerBar)) + 0.5;
        SetColour(cr, bar % (4 * step) == 0 ? phraseGrid : grid);
        cairo_set_line_width(cr, 1.0);
        cairo_move_to(cr, x, barBand);
        cairo_line_to(cr, x, bottomEdge);
        cairo_stroke(cr);
        // Bars count from 0 here but are numbered from 1 on the page.
        if (bar % labelEvery == 0)
            Text(cr, "DejaVu Sans 8", std::to_string(bar + 1), x, 4.0, Align::centre,
                 bar % (4 * step) == 0 ? ink : faint);
    }
    Text(cr, "DejaVu Sans Bold 8", "bar", left - 10.0, 4.0, Align::right, faint);

    // The music.
    double waveMiddle = barBand + sectionBand + waveHeight / 2.0;
    Text(cr, "DejaVu Sans Bold 8", "music", left - 10.0, waveMiddle - 7.0, Align::right, faint);
    if (!waveform.low.empty())
    {
        SetColour(cr, wave);
        cairo_set_line_width(cr, 1.0);
        // Each pixel column covers the rows between its left and right edges, turned into seconds
        // with SecondsAtRow and then into slice indices. The column draws the extremes of the
        // slices from its left slice up to, but not including, its right one, clamped to the
        // decoded slices. It is skipped when no slice falls inside.
        for (int column = int(left); column < int(plotRight); ++column)
        {
            auto slice = [&](double x) {
                double row = firstRow + (x - left) / (plotRight - left) * (lastRow - firstRow);
                return long(std::floor(DemoTracks::SecondsAtRow(row) / waveform.secondsPerSlice));
            };
            long from = std::max(0L, slice(column)), to = std::min(long(waveform.low.size()), slice(column + 1));
            if (from >= to)
                continue;
            float low = *std::min_element(waveform.low.begin() + from, waveform.low.begin() + to);
            float high = *std::max_element(waveform.high.begin() + from, waveform.high.begin() + to);
            cairo_move_to(cr, column + 0.5, waveMiddle - high * waveHeight / 2.0);
            // The extra pixel keeps a silent column, where low and high are equal, from vanishing.
            cairo_line_to(cr, column + 0.5, waveMiddle - low * waveHeight / 2.0 + 1.0);
            cairo_stroke(cr);
        }
    }

    // The sections, across everything below their names.
    for (const Mark& mark : sections)
    {
        if (mark.row < firstRow || mark.row > lastRow)
            continue;
        double x = std::floor(X(mark.row)) + 0.5;
        SetColour(cr, section);
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, x, barBand + 2.0);
        cairo_line_to(cr, x, bottomEdge);
        cairo_stroke(cr);
        Text(cr, "DejaVu Sans Bold 8", mark.name, x + 4.0, barBand + 3.0, Align::left, section);
    }

    for (std::size_t i = 0; i < lanes.size(); ++i)
    {
        const Lane& lane = lanes[i];
        double top = lanesTop + i * (laneHeight + laneGap);
        Text(cr, "DejaVu Sans Bold 9", lane.name, 10.0, top + 6.0, Align::left, ink);
        // Each lane's limits are printed beside the top and bottom of its drawn range.
        Text(cr, "DejaVu Sans 8", Number(Highest(i)), left - 6.0, Y(i, Highest(i)) - 7.0, Align::right, faint);
        Text(cr, "DejaVu Sans 8", Number(Lowest(i)), left - 6.0, Y(i, Lowest(i)) - 7.0, Align::right, faint);
        if (lane.keys.empty())
            Text(cr, "DejaVu Sans 8", "no keys", 10.0, top + 24.0, Align::left, faint);
        else
            Text(cr, "DejaVu Sans 8", std::to_string(lane.keys.size()) + " keys", 10.0, top + 24.0, Align::left,
                 faint);

        Evaluator value(lane.keys);
        cairo_save(cr);
        cairo_rectangle(cr, left, top, plotRight - left, laneHeight);
        cairo_clip(cr);
        SetColour(cr, curve);
        cairo_set_line_width(cr, 1.6);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        bool first = true;
        for (double row : SampleRows(lane.keys, firstRow, lastRow, plotRight - left))
        {
            double x = X(row), y = Y(i, value(row));
            if (first)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
            first = false;
        }
        cairo_stroke(cr);
        SetColour(cr, keyDot);
        for (const TrackKey& key : lane.keys)
        {
            cairo_arc(cr, X(key.row), Y(i, key.value), 2.4, 0.0, 2.0 * M_PI);
            cairo_fill(cr);
        }
        cairo_restore(cr);
    }

    DrawVoices(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    // AtomicFile writes to a temporary through the callback; cairo's status is captured so that
    // its own message can replace why below.
    bool written = AtomicFile::Write(
        path,
        [&](const std::string& temporary) {
            status = cairo_surface_write_to_png(surface, temporary.c_str());
            return status == CAIRO_STATUS_SUCCESS;
        },
        why);
    cairo_surface_destroy(surface);
    // A cairo failure reports cairo's reason; otherwise why is left as AtomicFile::Write left it.
    if (status != CAIRO_STATUS_SUCCESS)
        why = "cannot write \"" + path + "\": " + cairo_status_to_string(status);
    return written;
}
