// Start to first frame on a machine whose shader cache is empty (Mesa's cache disabled):
// how long loading takes, how long the first frame takes, and the clock the first frame
// shows, with and without drawing every pass once before the music starts. Each run is a
// fresh process of this program (the driver keeps compiled programs per process).
// Prints a table; asserts nothing. Run from the repository root.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Demo.h"
#include "Extensions.h"
#include "Sync.h"
#include "Window.h"
#include "Zemb/Exception.h"

namespace
{
    using Clock = std::chrono::steady_clock;

    double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

    // One start-up in this process, in seconds on stdout: loading, the first frame, the clock
    // that frame shows, and the clock when it is done (where the second frame jumps to).
    int MeasureOnce(bool warmUp)
    {
        try
        {
            auto started = Clock::now();
            GLWindow window("Morvane - Kelvorandum", false, 1024, 768, 0x00CA0000);
            Extensions::Load();
            Demo::warmUpBeforeMusic = warmUp;
            Demo demo;
            double loaded = Since(started);
            double shown = Sync::GetTime(); // the frame reads the clock first thing
            demo.Update();
            double first = Since(started) - loaded;
            std::printf("%f %f %f %f\n", loaded, first, shown, Sync::GetTime());
        }
        catch (const Zemb::Exception& exception)
        {
            std::fprintf(stderr, "%s\n", exception.GetMessage().CStr());
            return 1;
        }
        return 0;
    }

    struct Figures
    {
        double load = 0, first = 0, shown = 0, done = 0;
    };

    bool RunChild(const char* self, bool warmUp, Figures& figures)
    {
        std::string command = std::string("MESA_SHADER_CACHE_DISABLE=true \"") + self + "\" --once " +
                              (warmUp ? "warm" : "cold");
        std::FILE* child = popen(command.c_str(), "r");
        if (child == nullptr)
            return false;
        int read = std::fscanf(child, "%lf %lf %lf %lf", &figures.load, &figures.first, &figures.shown, &figures.done);
        return pclose(child) == 0 && read == 4;
    }
}

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (argc == 3 && std::strcmp(argv[1], "--once") == 0)
        return MeasureOnce(std::strcmp(argv[2], "warm") == 0);

    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    std::printf("Start to first frame, shader cache disabled, %d runs each, interleaved (seconds, median)\n", runs);
    std::vector<Figures> cold, warm;
    for (int run = 0; run < runs; ++run)
    {
        Figures figures;
        if (!RunChild(argv[0], false, figures))
            return 1;
        cold.push_back(figures);
        if (!RunChild(argv[0], true, figures))
            return 1;
        warm.push_back(figures);
    }
    auto median = [](std::vector<Figures> all, double Figures::*field) {
        std::vector<double> values;
        for (const Figures& f : all)
            values.push_back(f.*field);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("%-34s %9s %12s %13s %16s\n", "", "loading", "first frame", "frame 1 shows", "clock after it");
    const char* names[2] = {"first draw compiles (no warm-up)", "every pass drawn before the music"};
    const std::vector<Figures>* sets[2] = {&cold, &warm};
    for (int i = 0; i < 2; ++i)
        std::printf("%-34s %9.2f %12.2f %13.3f %16.3f\n", names[i], median(*sets[i], &Figures::load),
                    median(*sets[i], &Figures::first), median(*sets[i], &Figures::shown),
                    median(*sets[i], &Figures::done));
    return 0;
}
