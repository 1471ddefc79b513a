// MusicTime: conversions and the texts every panel shows.
#include "MusicTime.h"

#include <cmath>
#include <cstdio>

// The row is split into whole bars and a beat within the bar, both counted from 1.
MusicTime::BarBeat MusicTime::ToBarBeat(double rows)
{
    double beats = rows / rowsPerBeat;
    // floor rather than truncation, so negative rows fall in bar 0 or below instead of bar 1; with
    // 4 beats per bar, 9.5 beats give bars 2.
    double bars = std::floor(beats / beatsPerBar);
    // With 4 beats per bar, 9.5 beats give bar 3, beat 9.5 - 8 + 1 = 2.5, so beat always lies in
    // [1, beatsPerBar + 1).
    return BarBeat{static_cast<int>(bars) + 1, beats - bars * beatsPerBar + 1.0};
}

double MusicTime::FromBarBeat(int bar, double beat)
{
    // The inverse of ToBarBeat: for its output it gives back the rows, up to rounding.
    return ((bar - 1) * beatsPerBar + (beat - 1.0)) * rowsPerBeat;
}

std::string MusicTime::SecondsText(double rows) const
{
    char text[32];
    // snprintf cuts a longer text to the buffer rather than writing past it.
    std::snprintf(text, sizeof text, "%.3f s", Seconds(rows));
    return text;
}

std::string MusicTime::BarBeatText(double rows)
{
    BarBeat position = ToBarBeat(rows);
    // Shown to hundredths, never rounded up into the next beat.
    double beat = std::floor(position.beat * 100.0) / 100.0;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%.2f", position.bar, beat);
    return text;
}

std::string MusicTime::RowText(double rows)
{
    char text[32];
    // Floored to tenths, so row 512.06 reads "row 512.0" and -0.05 reads "row -0.1".
    std::snprintf(text, sizeof text, "row %.1f", std::floor(rows * 10.0) / 10.0);
    return text;
}
