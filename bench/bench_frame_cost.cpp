// What one whole frame costs with today's shaders against the baseline shaders kept in
// bench/baseline/, at five moments of the production, side by side in one run. Each side
// is a child process of this program started in its own folder (the demo reads Data/ under
// its working directory): the baseline's folder holds today's assets with the baseline
// shaders in place of today's. The children alternate, baseline first.
//
//   bench_frame_cost           instructions per frame under callgrind (deterministic; the
//                              driver's shader compiles run uninstrumented and are not counted)
//   bench_frame_cost --cpu     CPU time per frame of all the process's threads, the median and
//                              the fastest of several alternating rounds (no valgrind needed;
//                              noisier)
//
// llvmpipe runs with LP_NUM_THREADS=2 in both. Run from the repository root. Prints a table;
// asserts nothing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <valgrind/callgrind.h>

#include "Demo.h"
#include "HeadlessDemo.h"
#include "GL.h"
#include "Window.h"
#include "Zemb/Exception.h"

namespace fs = std::filesystem;

namespace
{
    const std::vector<double> moments = {5.0, 20.0, 30.0, 45.0, 60.0};
    const int framesPerMoment = 3; // CPU mode: frames timed per moment in one child

    double ProcessCpuSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

    // The child: loads the demo from Data/ in its working directory, draws every moment once
    // (the driver may compile a variant at a first draw), then measures. Prints
    // "<moment> <CPU ms per frame>" lines in CPU mode; under callgrind each moment becomes one
    // dump named after it.
    int Child(bool underCallgrind, const std::vector<double>& measured)
    {
        try
        {
            HeadlessDemo demo;
            // The music is paused, so the clock stays where it was put: seeking (which decodes
            // music) stays outside what is measured, and a frame drawn again is the same frame.
            auto seek = [&](double seconds) { demo.GetAudio().SetPosition(seconds); };
            auto frame = [&] {
                demo.GetDemo().Update();
                glFinish();
            };
            for (double seconds : measured)
            {
                seek(seconds);
                frame();
            }
            if (underCallgrind)
                CALLGRIND_START_INSTRUMENTATION;
            for (double seconds : measured)
            {
                seek(seconds);
                if (underCallgrind)
                {
                    CALLGRIND_ZERO_STATS;
                    frame();
                    char name[32];
                    std::snprintf(name, sizeof name, "moment %g", seconds);
                    CALLGRIND_DUMP_STATS_AT(name);
                }
                else
                {
                    double start = ProcessCpuSeconds();
                    for (int i = 0; i < framesPerMoment; ++i)
                        frame();
                    double perFrame = (ProcessCpuSeconds() - start) / framesPerMoment;
                    std::printf("%g %f\n", seconds, perFrame * 1000.0);
                }
            }
            if (underCallgrind)
                CALLGRIND_STOP_INSTRUMENTATION;
        }
        catch (const Zemb::Exception& exception)
        {
            std::fprintf(stderr, "bench_frame_cost: %s\n", exception.GetMessage().CStr());
            return 1;
        }
        return 0;
    }

    std::string Quoted(const std::string& text) { return "'" + text + "'"; }

    // Today's Data/ seen through links, with the baseline shaders copied over today's.
    fs::path StageBaseline(const fs::path& scratch)
    {
        fs::path data = scratch / "baseline" / "Data";
        fs::create_directories(data);
        for (const fs::directory_entry& entry : fs::directory_iterator("Data"))
            fs::create_symlink(fs::absolute(entry.path()), data / entry.path().filename());
        for (const fs::directory_entry& entry : fs::directory_iterator("bench/baseline"))
        {
            fs::remove(data / entry.path().filename());
            fs::copy_file(entry.path(), data / entry.path().filename());
        }
        return scratch / "baseline";
    }

    std::string Environment()
    {
        return "LP_NUM_THREADS=2 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ";
    }

    // Per moment, the instruction count of its frame, read from the dumps of one child.
    bool RunCallgrind(const std::string& self, const fs::path& folder, const fs::path& dumps,
                      std::map<double, double>& figures)
    {
        fs::create_directories(dumps);
        std::string command = "cd " + Quoted(folder.string()) + " && " + Environment() +
                              "valgrind --tool=callgrind --instr-atstart=no --dump-instr=no --callgrind-out-file=" +
                              Quoted((dumps / "frame").string()) + " " + Quoted(self) +
                              " --child callgrind >/dev/null 2>" + Quoted((dumps / "log").string());
        if (std::system(command.c_str()) != 0)
        {
            std::fprintf(stderr, "bench_frame_cost: the child failed; see %s\n", (dumps / "log").c_str());
            return false;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(dumps))
        {
            std::ifstream file(entry.path());
            std::string line;
            double moment = -1.0;
            double total = -1.0;
            while (std::getline(file, line))
            {
                const char* trigger = "desc: Trigger: Client Request: moment ";
                if (line.rfind(trigger, 0) == 0)
                    moment = std::atof(line.c_str() + std::strlen(trigger));
                else if (line.rfind("totals: ", 0) == 0 || line.rfind("summary: ", 0) == 0)
                    total = std::atof(line.c_str() + line.find(' ') + 1);
            }
            if (moment >= 0.0 && total >= 0.0)
                figures[moment] = total;
        }
        return figures.size() == moments.size();
    }

    // Per moment, the CPU milliseconds of one frame from one child.
    bool RunCpu(const std::string& self, const fs::path& folder, std::map<double, std::vector<double>>& figures)
    {
        std::string command = "cd " + Quoted(folder.string()) + " && " + Environment() + Quoted(self) + " --child cpu";
        std::FILE* child = popen(command.c_str(), "r");
        if (child == nullptr)
            return false;
        double moment = 0.0;
        double milliseconds = 0.0;
        int count = 0;
        while (std::fscanf(child, "%lf %lf", &moment, &milliseconds) == 2)
        {
            figures[moment].push_back(milliseconds);
            ++count;
        }
        return pclose(child) == 0 && count == static_cast<int>(moments.size());
    }

    double Median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

    void PrintTable(const char* unit, const std::map<double, double>& baseline, const std::map<double, double>& today)
    {
        std::printf("%-10s %16s %16s %8s\n", "moment", (std::string("baseline ") + unit).c_str(),
                    (std::string("today ") + unit).c_str(), "ratio");
        double baselineSum = 0.0;
        double todaySum = 0.0;
        for (double moment : moments)
        {
            double b = baseline.at(moment);
            double t = today.at(moment);
            baselineSum += b;
            todaySum += t;
            std::printf("%-10s %16.1f %16.1f %8.3f\n", (std::to_string(static_cast<int>(moment)) + " s").c_str(), b, t,
                        t / b);
        }
        std::printf("%-10s %16.1f %16.1f %8.3f\n", "all five", baselineSum, todaySum, todaySum / baselineSum);
    }
}

int main(int argc, char** argv)
{
    // The child measures the given moments, or the five of the table.
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
    {
        std::vector<double> measured;
        for (int i = 3; i < argc; ++i)
            measured.push_back(std::atof(argv[i]));
        return Child(std::strcmp(argv[2], "callgrind") == 0, measured.empty() ? moments : measured);
    }

    bool cpu = false;
    int rounds = 5;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--cpu") == 0)
            cpu = true;
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
        {
            std::fprintf(stderr, "Usage: bench_frame_cost [--cpu [--rounds N]]   (run from the repository root)\n");
            return 2;
        }
    }
    if (!fs::is_directory("Data") || !fs::is_directory("bench/baseline"))
    {
        std::fprintf(stderr, "bench_frame_cost: run it from the repository root (needs Data/ and bench/baseline/)\n");
        return 2;
    }

    std::string self = fs::canonical("/proc/self/exe").string();
    char pattern[] = "/tmp/kelvo-frame-cost-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    fs::path scratch = pattern;
    fs::path baselineFolder = StageBaseline(scratch);
    fs::path todayFolder = fs::current_path();
    bool ok = true;

    std::printf("One whole frame (scene, copy, overlays, PerkProc, bloom, present), llvmpipe, LP_NUM_THREADS=2\n");
    if (!cpu)
    {
        std::map<double, double> baseline;
        std::map<double, double> today;
        ok = RunCallgrind(self, baselineFolder, scratch / "dumps-baseline", baseline) &&
             RunCallgrind(self, todayFolder, scratch / "dumps-today", today);
        if (ok)
        {
            for (std::map<double, double>* side : {&baseline, &today})
                for (std::pair<const double, double>& figure : *side)
                    figure.second /= 1e6;
            std::printf("Instructions per frame in millions (callgrind Ir, all threads)\n");
            PrintTable("MIr", baseline, today);
        }
    }
    else
    {
        std::map<double, std::vector<double>> baselineRuns;
        std::map<double, std::vector<double>> todayRuns;
        for (int round = 0; round < rounds && ok; ++round)
            ok = RunCpu(self, baselineFolder, baselineRuns) && RunCpu(self, todayFolder, todayRuns);
        if (ok)
        {
            // On a shared machine other work only ever adds time: the fastest round is the
            // steadier figure, the median the more typical one. Both are printed.
            std::map<double, double> baseline, today, baselineFastest, todayFastest;
            for (double moment : moments)
            {
                baseline[moment] = Median(baselineRuns[moment]);
                today[moment] = Median(todayRuns[moment]);
                baselineFastest[moment] = *std::min_element(baselineRuns[moment].begin(), baselineRuns[moment].end());
                todayFastest[moment] = *std::min_element(todayRuns[moment].begin(), todayRuns[moment].end());
            }
            std::printf("CPU time per frame in ms (all threads; median of %d alternating rounds of %d frames)\n",
                        rounds, framesPerMoment);
            PrintTable("ms", baseline, today);
            std::printf("The same, fastest of the %d rounds\n", rounds);
            PrintTable("ms", baselineFastest, todayFastest);
        }
    }
    if (ok)
        fs::remove_all(scratch);
    else
        std::fprintf(stderr, "bench_frame_cost: a child failed; its files are kept in %s\n", scratch.c_str());
    return ok ? 0 : 1;
}
