// TrackPlot: sync tracks drawn as a PNG for reviews: one lane per track with its curve sampled
// from the player's own SyncTrack::GetValueAt, the bar grid with numbers, the music's sections and
// its waveform. Drawn with cairo, text with pango. A plot owns plain copies of what it draws;
// failures are a false return with a reason naming the path.
#pragma once

#include "SyncDevice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TrackPlot
{
    struct Lane
    {
        std::string name;
        std::vector<TrackKey> keys; // as the player holds them: ascending rows
    };

    struct Mark
    {
        std::int32_t row;
        std::string name;
    };

    // The music as the lowest and highest sample of each short slice of time.
    struct Waveform
    {
        double secondsPerSlice = 0.0;
        std::vector<float> low, high; // -1 .. 1, one of each per slice
    };

    // Decodes the music with mpg123; false with a reason when it cannot be read.
    bool DecodeWaveform(const std::string& path, Waveform& waveform, std::string& why);

    class Plot
    {
    public:
        Plot(std::vector<Lane> lanes, std::vector<Mark> sections, Waveform waveform);

        int Width() const { return width; }
        int Height() const;
        // Where a row and a lane's value are drawn, in pixels from the top left.
        double X(double row) const;
        double Y(std::size_t lane, double value) const;
        // The range of values a lane's height spans.
        double Lowest(std::size_t lane) const { return ranges[lane].first; }
        double Highest(std::size_t lane) const { return ranges[lane].second; }

        // Draws and writes the PNG beside path first, then renames it into place.
        bool WritePng(const std::string& path, std::string& why) const;

    private:
        std::vector<Lane> lanes;
        std::vector<Mark> sections;
        Waveform waveform;
        std::vector<std::pair<double, double>> ranges;
        double firstRow = 0.0;
        double lastRow = 0.0;
        int width = 1600;
    };
}
