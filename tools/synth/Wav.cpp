// WAV output through libsndfile. Samples are rounded to 16 bits here rather than by the
// library, so the bytes depend only on the song and not on libsndfile's float scaling.
#include "Wav.h"

#include "AtomicFile.h"

#include "Zemb/Exception.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace Synth
{
    namespace
    {
        // Maps -1..1 to 16 bits by scaling with 32767, rounding to nearest in the current
        // floating-point mode, then clamping. For example, 0.25 gives 8191.75 and so 8192, 1.0
        // gives 32767, -1.0 gives -32767, and 1.5 is held at 32767 instead of wrapping.
        short ToPcm(float sample)
        {
            double scaled = std::nearbyint(static_cast<double>(sample) * 32767.0);
            return static_cast<short>(std::fmax(-32768.0, std::fmin(32767.0, scaled)));
        }

        [[noreturn]] void Fail(const std::string& message, const std::string& path)
        {
            throw Zemb::Exception(Zemb::String((message + " \"" + path + "\"").c_str()),
                                  Zemb::String(__FILE__), __LINE__);
        }
    } // namespace

    std::vector<short> Interleaved16(const Stereo& buffer)
    {
        // Frame n lands at 2n (left) and 2n+1 (right). Both channels are read up to Length(), so
        // each must hold at least that many samples.
        std::vector<short> interleaved(buffer.Length() * 2);
        for (size_t n = 0; n < buffer.Length(); ++n)
        {
            interleaved[2 * n] = ToPcm(buffer.left[n]);
            interleaved[2 * n + 1] = ToPcm(buffer.right[n]);
        }
        return interleaved;
    }

    void WriteWav(const std::string& path, const Stereo& buffer)
    {
        std::vector<short> interleaved = Interleaved16(buffer);

        AtomicFile::Pending partial(path);
        SF_INFO format{};
        format.samplerate = sampleRate;
        format.channels = 2;
        format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        // The data goes to the temporary beside the target; the target's name is touched only by
        // Commit below.
        SNDFILE* file = sf_open(partial.Temporary().c_str(), SFM_WRITE, &format);
        if (file == nullptr)
            Fail("Could not create", path);
        const sf_count_t frames = static_cast<sf_count_t>(buffer.Length());
        bool written = sf_writef_short(file, interleaved.data(), frames) == frames;
        // Close runs even after a short write, so the handle is released before Fail throws;
        // either failure is reported as a write failure.
        bool closed = sf_close(file) == 0;
        if (!written || !closed)
            Fail("Could not write", path);
        std::string why;
        if (!partial.Commit(why))
            Fail("Could not rename the finished file to", path);
    }
} // namespace Synth
