// Live music, measured on this machine: the production's score rendered with one thread and with
// its instruments side by side (the same samples either way); then a studio at 1280 x 800 playing
// over a scratch copy of Data/ and content/, whose score is saved with a change a few times: the
// time from the save to the new music playing, the playhead's jump at the swap (the player's
// position across the hand-over, and the playhead against the wall clock over the frame that
// made it), and the interface's updates a second while playing, with and without a render under
// way, and with no score lanes, the five shown at start and every voice's. The studio warms its render first, as the studio program does at start. Run from the repository root; changes nothing there. Prints a table; asserts nothing.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <unistd.h>

#include "Render.h"
#include "Score.h"
#include "Studio.h"
#include "Sync.h"
#include "SecondsNow.h"

namespace
{
    constexpr const char* scorePath = "content/pell00r-wirlow.score";
    constexpr int rounds = 4;

    std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    double RenderSeconds(const Synth::Score& score, int threads, Synth::Stereo& song)
    {
        Synth::RenderOptions options;
        options.threads = threads;
        double start = SecondsNow();
        song = Synth::Render(score, nullptr, options);
        return SecondsNow() - start;
    }

    // Interface updates a second while the studio plays, for a few seconds or until stop().
    double InterfaceRate(Studio& studio, double seconds, const std::function<bool()>& stop)
    {
        int before = studio.InterfaceFrames();
        double start = SecondsNow();
        while (SecondsNow() - start < seconds && !stop())
            studio.Frame(true);
        return (studio.InterfaceFrames() - before) / (SecondsNow() - start);
    }
}

int main()
{
    namespace fs = std::filesystem;
    const Synth::Score score = Synth::LoadScore(scorePath);
    Synth::Stereo alone(0), together(0);
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    double serial = RenderSeconds(score, 1, alone);
    double parallel = RenderSeconds(score, static_cast<int>(cores), together);
    std::printf("Render of %s (%.1f s of music)\n", scorePath, alone.Length() / double(Synth::sampleRate));
    std::printf("  one thread          %6.2f s\n", serial);
    std::printf("  %u threads           %6.2f s   (%.2fx; same samples: %s)\n\n", cores, parallel, serial / parallel,
                alone.left == together.left && alone.right == together.right ? "yes" : "NO");

    fs::path scratch = fs::temp_directory_path() / ("kelvo-live-music-" + std::to_string(getpid()));
    fs::create_directories(scratch / "content");
    fs::copy("Data", scratch / "Data", fs::copy_options::recursive);
    fs::copy("content/kelvorandum.tracks", scratch / "content/kelvorandum.tracks");
    fs::copy(scorePath, scratch / scorePath);
    fs::path home = fs::current_path();
    fs::current_path(scratch);
    const std::string original = ReadText(scorePath);
    // The change: the lead a decibel louder in the drop, and back.
    const std::string from = "lead    hook        gain=-3.5 cutoff=6500";
    std::string edited = original;
    edited.replace(edited.find(from), from.size(), "lead    hook        gain=-2.5 cutoff=6500");
    {
        StudioOptions options;
        options.at = 20.0;
        options.width = 1280;
        options.height = 800;
        options.warmMusic = true;
        Studio studio(options);
        studio.Settle();
        double warmStart = SecondsNow();
        while (!studio.Music().Warmed() && SecondsNow() - warmStart < 120.0)
            studio.Frame(true);
        std::printf("Studio started; the score's warming render (nice 19, unheard) took %.2f s more\n\n", SecondsNow() - warmStart);
        StudioModel& model = studio.Model();
        studio.GetTransport().Play();
        double idleRate = InterfaceRate(studio, 4.0, [] { return false; });
        // What drawing the lanes costs the interface: none, the five shown at start, every voice.
        std::vector<bool> shownAtStart;
        for (const ScoreVoice& voice : model.score.Voices())
            shownAtStart.push_back(voice.shown);
        auto showAll = [&](bool shown) {
            for (std::size_t i = 0; i < shownAtStart.size(); ++i)
                model.score.Show(i, shown);
        };
        showAll(false);
        double noLanes = InterfaceRate(studio, 4.0, [] { return false; });
        showAll(true);
        double allLanes = InterfaceRate(studio, 4.0, [] { return false; });
        for (std::size_t i = 0; i < shownAtStart.size(); ++i)
            model.score.Show(i, shownAtStart[i]);
        std::printf("Interface updates a second while playing: no score lanes %.1f, the five at start %.1f, all %zu %.1f\n\n",
                    noLanes, idleRate, shownAtStart.size(), allLanes);
        std::printf("Studio at 1280 x 800, playing; the score saved with a change, %d times\n", rounds);
        std::printf("  round   save -> new music playing   player jump   playhead vs clock   interface/s rendering (idle %.1f)\n",
                    idleRate);
        for (int round = 0; round < rounds; ++round)
        {
            studio.GetTransport().Seek(studio.GetTransport().Rows() > 900 ? 400.0 : studio.GetTransport().Rows());
            int swaps = model.music.swaps;
            std::ofstream(scorePath, std::ios::binary | std::ios::trunc) << (round % 2 == 0 ? edited : original);
            double saved = SecondsNow();
            // Frame by frame to the swap: the playhead before and after the frame that swaps, against
            // the wall clock, and the interface's rate while the render runs.
            double rowsBefore = studio.GetTransport().Rows(), clockBefore = SecondsNow();
            double renderStart = 0.0;
            int renderFrames = 0;
            while (model.music.swaps == swaps && SecondsNow() - saved < 120.0)
            {
                rowsBefore = studio.GetTransport().Rows();
                clockBefore = SecondsNow();
                studio.Frame(true);
                if (renderStart == 0.0 && model.music.rendering)
                {
                    renderStart = SecondsNow();
                    renderFrames = studio.InterfaceFrames();
                }
            }
            double swapped = SecondsNow();
            double movedMs = (studio.GetTransport().Rows() - rowsBefore) / Sync::Instance().rowRate * 1000.0;
            double clockMs = (swapped - clockBefore) * 1000.0;
            double rendering = renderStart > 0.0 ? (studio.InterfaceFrames() - renderFrames) / (swapped - renderStart) : 0.0;
            std::printf("  %5d   %23.2f s   %8.2f ms   %+14.2f ms   %19.1f\n", round + 1, swapped - saved,
                        model.music.swapJumpMs, movedMs - clockMs, rendering);
        }
        std::printf("\nOne frame at 60 fps is 16.7 ms. After the swap the device still plays what it holds of the\n"
                    "old music, at most one buffer (1024 frames, 23 ms at 44.1 kHz).\n");
    }
    fs::current_path(home);
    fs::remove_all(scratch);
    return 0;
}
