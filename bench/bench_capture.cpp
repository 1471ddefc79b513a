// What a capture costs beside rendering the same frames: render-only, PNG sequence and
// MP4 (the default x264 preset, and "medium" for comparison), through the capture tool's
// own frame loop. The modes take turns round by round over the same moments, so a change
// in the machine's load falls on all of them alike. Encoder start-up is left out of the
// timing, its final flush is counted. Prints a table; asserts nothing.
// Usage: bench_capture [FRAMES_PER_ROUND [ROUNDS]], from the repository root (reads Data/).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "CaptureFrames.h"
#include "Demo.h"
#include "DemoTracks.h"
#include "FrameWriter.h"
#include "HeadlessDemo.h"
#include "GL.h"
#include "PixelReader.h"
#include "PngEncoder.h"
#include "RenderTarget.h"
#include "Texture.h"
#include "VideoEncoder.h"
#include "VrelSucks.h"
#include "Window.h"
#include "Zemb/Exception.h"

namespace fs = std::filesystem;

namespace
{
    using Clock = std::chrono::steady_clock;

    // One mode's results, summed over the rounds; an empty preset means no encoder, so the mode is
    // either render-only or the PNG sequence.
    struct Mode
    {
        Mode(const char* name, std::string preset) : name(name), preset(std::move(preset)) {}

        const char* name;
        std::string preset;            // for MP4 modes
        // Indexed by round, so a round's value can be set against render-only's value for the same
        // round.
        std::vector<double> perFrame;  // wall-clock seconds per frame, one per round
        double cpuSeconds = 0.0;       // this process's and ffmpeg's
        size_t frames = 0;
    };

    // CPU time of this process and of its children that have ended (ffmpeg, once waited for).
    double CpuSeconds()
    {
        double total = 0.0;
        for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN})
        {
            rusage usage{};
            getrusage(who, &usage);
            // The user and system microseconds are added before dividing, so a sum above a million
            // still carries into whole seconds.
            total += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        }
        return total;
    }

    // Takes a copy, so sorting leaves the caller's order alone; with an even count it averages the
    // middle two, e.g. {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5. Callers pass one value per round, and
    // rounds is at least 1.
    double Median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        size_t n = values.size();
        return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    }

    double RenderOnly(Demo& demo, Window& window, const std::vector<double>& moments)
    {
        Clock::time_point start = Clock::now();
        for (double moment : moments)
        {
            demo.GetAudio().SetPosition(moment);
            // Seeds the random generator from the moment in milliseconds, e.g. 8.5 s gives 8500,
            // so every mode draws the same random values at the same moment.
            std::srand(static_cast<unsigned>(std::llround(moment * 1000.0)));
            demo.Update();
            // Waits for the GPU, so the timing holds the frame's drawing and not only its
            // submission.
            glFinish();
            window.Update();
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    // Reads the final target back through PixelReader and hands each frame to FrameWriter, whose
    // callback encodes it when there is a preset, or else writes a PNG named by frame index, e.g.
    // 000007.png.
    double Captured(Demo& demo, Window& window, const std::vector<double>& moments, const Mode& mode,
                    const fs::path& scratch)
    {
        Texture* final = VrelSucks::Instance()->GetFinalTarget()->GetTexture(0);
        int width = final->GetWidth(), height = final->GetHeight();
        PixelReader reader(final->GetId(), width, height);
        std::unique_ptr<VideoEncoder> encoder;
        if (!mode.preset.empty())
        {
            VideoSettings settings;
            settings.out = (scratch / "bench.mp4").string();
            settings.width = width;
            settings.height = height;
            settings.from = moments.front();
            // The run length at 60 fps, e.g. 24 frames give 0.4 s.
            settings.duration = moments.size() / 60.0;
            settings.music = DemoTracks::musicFile;
            settings.preset = mode.preset;
            encoder = std::make_unique<VideoEncoder>(settings);
        }
        std::vector<unsigned char> rgb;
        FrameWriter writer([&](const Frame& frame) {
            frame.RowsTopDown(rgb);
            if (encoder != nullptr)
                return encoder->Write(rgb);
            char name[32];
            std::snprintf(name, sizeof name, "%06zu.png", frame.index);
            return WritePngFile((scratch / name).string(), rgb, width, height);
        });
        Clock::time_point start = Clock::now();
        CaptureOutcome outcome = CaptureFrames(demo, window, reader, writer, moments);
        // FinishFrames comes first in the condition, so it runs even when the capture already
        // failed.
        outcome.written = FinishFrames(reader, writer) && outcome.written;
        // The encoder's finish is inside the timed span.
        bool finished = encoder == nullptr || encoder->Finish();
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // The throw reaches main's handler, which still removes the scratch folder.
        if (!outcome.written || !finished)
            ZEMB_THROW(Zemb::String("Could not write the ") + mode.name + " capture in \"" +
                       scratch.string().c_str() + "\"");
        return seconds;
    }
}

int main(int argc, char** argv)
{
    // The last argument 0 keeps a driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // A non-numeric argument parses as 0 and is rejected by the check below.
    const size_t framesPerRound = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 24;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (framesPerRound < 1 || rounds < 1)
    {
        std::fprintf(stderr, "Usage: bench_capture [FRAMES_PER_ROUND [ROUNDS]]\n");
        return 2;
    }
    std::string pattern = (fs::temp_directory_path() / "bench_capture-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so pattern then names the folder it made.
    if (mkdtemp(pattern.data()) == nullptr)
        return 1;
    const fs::path scratch = pattern;
    int result = 0;
    try
    {
        HeadlessDemo headless;
        Demo& demo = headless.GetDemo();
        GLWindow& window = headless.GetWindow();

        Mode render{"render only", ""}, png{"PNG sequence", ""}, fast{"MP4, veryfast (default)", "veryfast"},
            medium{"MP4, medium", "medium"};
        // render-only runs first in each round, so its time is there for the ratios of that round.
        const std::vector<Mode*> modes = {&render, &png, &fast, &medium};
        // Warm-up: the first frames at a moment may compile shader variants.
        RenderOnly(demo, window, {5.0, 25.0, 45.0});
        for (int round = 0; round < rounds; ++round)
        {
            // Consecutive 60 fps frames from a different section of the music each round.
            std::vector<double> moments;
            // Rounds 0, 1 and 2 start at 8, 27 and 46 s; from round 3 the cycle repeats half a
            // second later, e.g. round 4 starts at 27.5 s.
            double first = 8.0 + 19.0 * (round % 3) + 0.5 * (round / 3);
            for (size_t i = 0; i < framesPerRound; ++i)
                moments.push_back(first + i / 60.0);
            for (Mode* mode : modes)
            {
                // Each mode gets a fresh folder that is removed right after, so written frames
                // never pile up on the disk.
                fs::path folder = scratch / std::to_string(round);
                fs::create_directories(folder);
                double cpu = CpuSeconds();
                double seconds = mode == &render ? RenderOnly(demo, window, moments)
                                                 : Captured(demo, window, moments, *mode, folder);
                // Only the CPU used during this mode is added, as the difference of two readings.
                mode->cpuSeconds += CpuSeconds() - cpu;
                mode->perFrame.push_back(seconds / moments.size());
                mode->frames += moments.size();
                fs::remove_all(folder);
            }
        }
        std::printf("GL renderer: %s, %ld CPU cores, %zu frames per round, %d rounds, 1280 x 720\n",
                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)), sysconf(_SC_NPROCESSORS_ONLN),
                    framesPerRound, rounds);
        std::printf("Medians over the rounds; a ratio compares a mode with render-only in the same round.\n");
        std::printf("%-26s %10s %10s %8s %12s\n", "mode", "ms/frame", "frames/s", "ratio", "CPU ms/frame");
        for (const Mode* mode : modes)
        {
            std::vector<double> ratios;
            // Render-only's own ratio is 1 in every round.
            for (size_t round = 0; round < mode->perFrame.size(); ++round)
                ratios.push_back(mode->perFrame[round] / render.perFrame[round]);
            double perFrame = Median(mode->perFrame);
            std::printf("%-26s %10.1f %10.2f %7.2fx %12.1f\n", mode->name, perFrame * 1000.0, 1.0 / perFrame,
                        Median(ratios), mode->cpuSeconds / mode->frames * 1000.0);
        }
    }
    catch (const Zemb::Exception& exception)
    {
        std::fprintf(stderr, "bench_capture: %s\n", exception.GetMessage().CStr());
        result = 1;
    }
    // The error_code overload keeps a failed cleanup from throwing.
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return result;
}
