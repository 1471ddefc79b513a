// MusicTime: the studio's one measure of time is the sync tracks' row; this is the one
// place where seconds, bar:beat and 60 fps frames are derived from rows and back. Plain
// arithmetic on the grid the demo plays on (DemoTracks).
#pragma once

#include <string>

#include "DemoTracks.h"

class MusicTime
{
public:
    static constexpr int rowsPerBeat = DemoTracks::rowsPerBeat;
    static constexpr int beatsPerBar = DemoTracks::beatsPerBar;
    static constexpr double framesPerSecond = 60.0;

    // rowRate: rows per second, as the demo set it on the clock.
    explicit MusicTime(double rowRate) : rowRate(rowRate) {}

    double RowRate() const { return rowRate; }
    double Seconds(double rows) const { return rows / rowRate; }
    double Rows(double seconds) const { return seconds * rowRate; }
    static double RowsPerBar() { return rowsPerBeat * beatsPerBar; }

    // Counted from 1 as a sequencer counts: row 0 is bar 1, beat 1.0.
    struct BarBeat
    {
        int bar;
        double beat;
    };
    static BarBeat ToBarBeat(double rows);
    static double FromBarBeat(int bar, double beat);

    std::string SecondsText(double rows) const; // "27.429 s"
    static std::string BarBeatText(double rows); // "17:1.00"
    static std::string RowText(double rows);     // "row 512.0"

private:
    double rowRate;
};
