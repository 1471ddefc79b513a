// TrackPlot: sync tracks drawn as a PNG for reviews: one lane per track with its curve sampled
// from the player's own SyncTrack::GetValueAt, the bar grid with numbers, the music's sections and
// its waveform, and under them, when asked, lanes of the score's notes (hits and a piano roll). Drawn with cairo, text with pango. A plot owns plain copies of what it draws;
// failures are a false return with a reason naming the path.
#pragma once

#include "SyncDevice.h"

#include <cairo.h>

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

    // A note of the score on the tracks' rows; midi 0 is a hit (drums), drawn as a tick.
    struct Note
    {
        double row;
        double endRow;
        int midi;
        float velocity;
    };

    // One voice of the score: its notes in time order.
    struct VoiceLane
    {
        std::string name;
        std::vector<Note> notes;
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
        // voices: lanes of the score's notes, under the tracks' lanes.
        Plot(std::vector<Lane> lanes, std::vector<Mark> sections, Waveform waveform,
             std::vector<VoiceLane> voices = {});

        int Width() const { return width; }
        int Height() const;
        // Where a row and a lane's value are drawn, in pixels from the top left.
        double X(double row) const;
        double Y(std::size_t lane, double value) const;
        // The top edge of a voice's lane of notes, and its height.
        double VoiceTop(std::size_t voice) const;
        static double VoiceHeight();
        // The range of values a lane's height spans.
        double Lowest(std::size_t lane) const { return ranges[lane].first; }
        double Highest(std::size_t lane) const { return ranges[lane].second; }

        // Draws and writes the PNG beside path first, then renames it into place.
        bool WritePng(const std::string& path, std::string& why) const;

    private:
        void DrawVoices(cairo_t* cr) const;

        std::vector<Lane> lanes;
        std::vector<VoiceLane> voices;
        std::vector<Mark> sections;
        Waveform waveform;
        std::vector<std::pair<double, double>> ranges;
        double firstRow = 0.0;
        double lastRow = 0.0;
        int width = 1600;
    };
}
