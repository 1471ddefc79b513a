// Waveform: each bucket of the decoded samples keeps its extremes.
#include "Waveform.h"

#include <algorithm>
#include <cmath>

#include "DecodedMusic.h"

namespace
{
    // Keeps the extremes of each bucket of frames as 16-bit samples arrive, interleaved.
    class Buckets
    {
    public:
        // Appends into the caller's vector by reference, so that vector must outlive the Buckets.
        Buckets(std::vector<Waveform::Peak>& peaks, long framesPerBucket, int channels)
            : peaks(peaks), framesPerBucket(framesPerBucket), channels(static_cast<std::size_t>(channels))
        {
        }

        // count is in samples, not frames, and a trailing partial frame is ignored. Every channel
        // of a frame feeds the same low and high. Dividing by 32768 maps -32768 to exactly -1 and
        // 32767 to just under 1.
        void Add(const short* samples, std::size_t count)
        {
            for (std::size_t i = 0; i + channels <= count; i += channels)
            {
                for (std::size_t c = 0; c < channels; ++c)
                {
                    float value = samples[i + c] / 32768.0f;
                    current.low = std::min(current.low, value);
                    current.high = std::max(current.high, value);
                }
                ++frames;
                if (++framesInBucket == framesPerBucket)
                {
                    peaks.push_back(current);
                    // Reset inverted, so the next sample replaces both ends.
                    current = Waveform::Peak{1.0f, -1.0f};
                    framesInBucket = 0;
                }
            }
        }

        // The last, shorter bucket; the frames taken in all.
        long Finish()
        {
            // A partial bucket is still kept, and resetting the count means a second Finish adds
            // nothing.
            if (framesInBucket > 0)
                peaks.push_back(current);
            framesInBucket = 0;
            return frames;
        }

    private:
        std::vector<Waveform::Peak>& peaks;
        long framesPerBucket;
        std::size_t channels;
        Waveform::Peak current{1.0f, -1.0f};
        long framesInBucket = 0;
        long frames = 0;
    };
}

Waveform Waveform::Decode(const std::string& path, double bucketSeconds, std::string& error)
{
    DecodedMusic music = DecodedMusic::Decode(path, error);
    return FromMusic(music, bucketSeconds);
}

Waveform Waveform::FromMusic(const DecodedMusic& music, double bucketSeconds)
{
    if (!music.samples)
    {
        Waveform empty;
        empty.bucketSeconds = bucketSeconds;
        return empty;
    }
    return FromSamples(music.samples->data(), music.Frames(), music.channels, music.rate, bucketSeconds);
}

Waveform Waveform::FromSamples(const short* interleaved, std::size_t frames, int channels, int rate,
                               double bucketSeconds)
{
    Waveform waveform;
    if (channels <= 0 || rate <= 0)
        return waveform;
    // Rounded to whole frames, at least one. For example, 0.005 s at 22050 Hz is 110.25 frames, so
    // 110, and bucketSeconds becomes 110/22050, about 0.0049887 s, the length the buckets really
    // have.
    const long framesPerBucket = std::max(1L, std::lround(bucketSeconds * rate));
    Buckets buckets(waveform.peaks, framesPerBucket, channels);
    buckets.Add(interleaved, frames * static_cast<std::size_t>(channels));
    waveform.bucketSeconds = static_cast<double>(framesPerBucket) / rate;
    waveform.duration = static_cast<double>(buckets.Finish()) / rate;
    return waveform;
}

Waveform::Peak Waveform::Range(double fromSeconds, double toSeconds) const
{
    // Reads buckets floor(from/bucketSeconds) through floor(to/bucketSeconds) inclusive, clamped
    // to those that exist: with 0.01 s buckets, 0.025 to 0.041 reads buckets 2, 3 and 4. When from
    // lies after to, no bucket is read, the range stays inverted and {0, 0} is returned.
    if (peaks.empty() || toSeconds <= 0.0 || fromSeconds >= duration)
        return Peak{0.0f, 0.0f};
    long first = std::max(0L, static_cast<long>(std::floor(fromSeconds / bucketSeconds)));
    long last = std::min(static_cast<long>(peaks.size()) - 1, static_cast<long>(std::floor(toSeconds / bucketSeconds)));
    Peak range{1.0f, -1.0f};
    for (long i = first; i <= last; ++i)
    {
        range.low = std::min(range.low, peaks[static_cast<size_t>(i)].low);
        range.high = std::max(range.high, peaks[static_cast<size_t>(i)].high);
    }
    if (range.low > range.high)
        return Peak{0.0f, 0.0f};
    return range;
}
