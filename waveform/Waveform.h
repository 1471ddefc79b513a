// Waveform: the music (a file decoded once, or samples in memory) kept as the lowest and highest
// sample of every short bucket, both channels together: the studio's timeline draws it at any
// zoom, the track plot under its lanes.
// Plain data; a file that cannot be decoded gives an empty waveform and a reason.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct DecodedMusic;

class Waveform
{
public:
    struct Peak
    {
        float low;  // -1 .. 1
        float high; // -1 .. 1
    };

    Waveform() = default;
    // bucketSeconds: the finest time step kept.
    static Waveform Decode(const std::string& path, double bucketSeconds, std::string& error);
    static Waveform FromMusic(const DecodedMusic& music, double bucketSeconds);
    // The same of music already in memory: 16-bit samples, `channels` interleaved.
    static Waveform FromSamples(const short* interleaved, std::size_t frames, int channels, int rate,
                                double bucketSeconds);

    bool Empty() const { return peaks.empty(); }
    double Duration() const { return duration; }
    // The buckets in order, each BucketSeconds() long (the last may be shorter).
    const std::vector<Peak>& Peaks() const { return peaks; }
    double BucketSeconds() const { return bucketSeconds; }
    // The extremes between two moments, in seconds; {0, 0} outside the music.
    Peak Range(double fromSeconds, double toSeconds) const;

private:
    std::vector<Peak> peaks;
    double bucketSeconds = 0.01;
    double duration = 0.0;
};
