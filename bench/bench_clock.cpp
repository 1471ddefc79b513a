// The music clock on SDL's disk driver (real-time pacing, like a sound card): its offset
// from what the device has taken and from the wall clock (the disk driver paces itself with
// sleeps, so on a busy machine it falls behind the wall clock, and the clock with it), the jitter of its per-frame steps at 60 frames per second, and the
// error of pause, resume and seek. Prints a table; asserts nothing. Run from the
// repository root (it plays the demo's music).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "DemoTracks.h"
#include "FmodAudio.h"
#include "MusicChannel.h"

namespace
{
    using Clock = std::chrono::steady_clock;

    double Percentile(std::vector<double> values, double fraction)
    {
        if (values.empty())
            return 0.0;
        std::sort(values.begin(), values.end());
        return values[static_cast<size_t>(fraction * (values.size() - 1))];
    }

    struct Sample
    {
        double wallMs;
        double positionMs;
        double writtenMs; // what the disk device has written out so far
    };

    std::string deviceFile;

    double WrittenMs(const MusicChannel& channel)
    {
        struct stat info;
        if (stat(deviceFile.c_str(), &info) != 0)
            return 0.0;
        // 16-bit samples: the device's bytes per millisecond.
        return static_cast<double>(info.st_size) / (channel.GetDeviceRate() * 2.0 * 2.0 / 1000.0);
    }

    // Frames at 60 per second for `frames` frames: the wall time and the clock of each.
    std::vector<Sample> Frames(FmodAudio& audio, Clock::time_point origin, int frames)
    {
        std::vector<Sample> samples;
        auto next = Clock::now();
        for (int i = 0; i < frames; ++i)
        {
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
            audio.Update();
            double wall = std::chrono::duration<double, std::milli>(Clock::now() - origin).count();
            samples.push_back({wall, audio.GetChannel()->GetPosition() * 1.0, WrittenMs(*audio.GetChannel())});
        }
        return samples;
    }
}

int main(int argc, char** argv)
{
    std::string device = "/tmp/kelvorandum-bench-clock.raw";
    deviceFile = device;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", device.c_str(), 1);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;

    FmodAudio audio;
    auto origin = Clock::now();
    audio.PlayStream(DemoTracks::musicFile);
    if (!audio.HasChannel())
    {
        std::fprintf(stderr, "bench_clock: the music did not play (run from the repository root)\n");
        return 1;
    }
    std::vector<Sample> samples = Frames(audio, origin, frames);

    std::vector<double> offsets, behindDevice, steps;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        offsets.push_back(samples[i].positionMs - samples[i].wallMs);
        behindDevice.push_back(samples[i].positionMs - samples[i].writtenMs);
        if (i > 0)
            steps.push_back(std::fabs((samples[i].positionMs - samples[i - 1].positionMs) -
                                      (samples[i].wallMs - samples[i - 1].wallMs)));
    }
    // The offset once the start-up is over: the last half of the run.
    std::vector<double> settled(offsets.begin() + offsets.size() / 2, offsets.end());
    std::vector<double> settledBehind(behindDevice.begin() + behindDevice.size() / 2, behindDevice.end());

    // Pause: the position just before, just after, and 200 ms later; then resume.
    double beforePause = audio.GetChannel()->GetPosition();
    audio.Pause();
    double atPause = audio.GetChannel()->GetPosition();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    double pausedLater = audio.GetChannel()->GetPosition();
    audio.Resume();
    double atResume = audio.GetChannel()->GetPosition();
    std::vector<Sample> afterResume = Frames(audio, origin, 6);

    // Seek: exactly there at once, then moving within the next frames.
    audio.SetPosition(30.0);
    double atSeek = audio.GetChannel()->GetPosition();
    std::vector<Sample> afterSeek = Frames(audio, origin, 6);

    std::printf("Music clock on SDL's disk driver, %d frames at 60 fps (device buffer %d frames at %d Hz)\n",
                frames, audio.GetChannel()->GetDeviceBufferFrames(), audio.GetChannel()->GetDeviceRate());
    std::printf("%-52s %10s\n", "measure", "ms");
    std::printf("%-52s %10.2f\n", "offset, clock minus what the device took, median", Percentile(settledBehind, 0.5));
    std::printf("%-52s %10.2f\n", "offset, clock minus wall time, settled median", Percentile(settled, 0.5));
    std::printf("%-52s %10.2f\n", "jitter, |frame step - wall step|, p50", Percentile(steps, 0.5));
    std::printf("%-52s %10.2f\n", "jitter, |frame step - wall step|, p99", Percentile(steps, 0.99));
    std::printf("%-52s %10.2f\n", "pause: position after minus before", atPause - beforePause);
    std::printf("%-52s %10.2f\n", "pause: drift over 200 ms paused", pausedLater - atPause);
    std::printf("%-52s %10.2f\n", "resume: position minus the paused one", atResume - atPause);
    std::printf("%-52s %10.2f\n", "resume: advance over the next 6 frames",
                afterResume.back().positionMs - atResume);
    std::printf("%-52s %10.2f\n", "seek to 30 s: position minus 30000", atSeek - 30000.0);
    std::printf("%-52s %10.2f\n", "seek: advance over the next 6 frames", afterSeek.back().positionMs - atSeek);
    std::remove(device.c_str());
    return 0;
}
