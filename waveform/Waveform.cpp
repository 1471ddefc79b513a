// Waveform: mpg123 decodes to 16-bit samples at the file's own rate; each bucket keeps its
// extremes.
#include "Waveform.h"

#include <mpg123.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "RegularFile.h"

namespace
{
    // Far beyond a few minutes of MP3: a larger file is named, not decoded.
    constexpr std::size_t maxMusicBytes = std::size_t(1) << 30;

    // The checked descriptor the decoder reads; mpg123 leaves it open, so it is closed here.
    struct FileDescriptor
    {
        int fd;
        ~FileDescriptor()
        {
            if (fd >= 0)
                close(fd);
        }
    };

    // Keeps the extremes of each bucket of frames as 16-bit samples arrive, interleaved.
    class Buckets
    {
    public:
        Buckets(std::vector<Waveform::Peak>& peaks, long framesPerBucket, int channels)
            : peaks(peaks), framesPerBucket(framesPerBucket), channels(static_cast<std::size_t>(channels))
        {
        }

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
                    current = Waveform::Peak{1.0f, -1.0f};
                    framesInBucket = 0;
                }
            }
        }

        // The last, shorter bucket; the frames taken in all.
        long Finish()
        {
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

    struct CloseHandle
    {
        void operator()(mpg123_handle* handle) const
        {
            mpg123_close(handle);
            mpg123_delete(handle);
        }
    };
}

Waveform Waveform::Decode(const std::string& path, double bucketSeconds, std::string& error)
{
    Waveform waveform;
    waveform.bucketSeconds = bucketSeconds;
    // Only a regular file: a FIFO in its place would stall the decoder's first read for good.
    RegularFile::Result opened;
    FileDescriptor file{RegularFile::Open(path.c_str(), maxMusicBytes, opened)};
    if (file.fd < 0)
    {
        error = "cannot decode \"" + path + "\": " + opened.Reason(maxMusicBytes);
        return waveform;
    }
    int status = MPG123_OK;
    std::unique_ptr<mpg123_handle, CloseHandle> handle(mpg123_new(nullptr, &status));
    if (handle == nullptr)
    {
        error = "mpg123 could not start: " + std::string(mpg123_plain_strerror(status));
        return waveform;
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_open_fd(handle.get(), file.fd) != MPG123_OK ||
        mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0)
    {
        error = "cannot decode \"" + path + "\": " + mpg123_strerror(handle.get());
        return waveform;
    }
    mpg123_format_none(handle.get());
    mpg123_format(handle.get(), rate, channels, MPG123_ENC_SIGNED_16);

    const long framesPerBucket = std::max(1L, std::lround(bucketSeconds * rate));
    std::vector<short> samples(16384);
    Buckets buckets(waveform.peaks, framesPerBucket, channels);
    bool any = false;
    for (;;)
    {
        size_t got = 0;
        int result = mpg123_read(handle.get(), reinterpret_cast<unsigned char*>(samples.data()),
                                 samples.size() * sizeof(short), &got);
        buckets.Add(samples.data(), got / sizeof(short));
        any = any || got > 0;
        if (result == MPG123_NEW_FORMAT)
            continue;
        if (result != MPG123_OK)
        {
            if (result != MPG123_DONE && !any)
                error = "cannot decode \"" + path + "\": " + mpg123_strerror(handle.get());
            break;
        }
    }
    long frames = buckets.Finish();
    waveform.bucketSeconds = static_cast<double>(framesPerBucket) / rate;
    waveform.duration = static_cast<double>(frames) / rate;
    return waveform;
}

Waveform Waveform::FromSamples(const short* interleaved, std::size_t frames, int channels, int rate,
                               double bucketSeconds)
{
    Waveform waveform;
    if (channels <= 0 || rate <= 0)
        return waveform;
    const long framesPerBucket = std::max(1L, std::lround(bucketSeconds * rate));
    Buckets buckets(waveform.peaks, framesPerBucket, channels);
    buckets.Add(interleaved, frames * static_cast<std::size_t>(channels));
    waveform.bucketSeconds = static_cast<double>(framesPerBucket) / rate;
    waveform.duration = static_cast<double>(buckets.Finish()) / rate;
    return waveform;
}

Waveform::Peak Waveform::Range(double fromSeconds, double toSeconds) const
{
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
