// The studio at 1280 x 800 as a maker uses it, driven in process with injected input on this
// machine's renderer: interface updates and demo pictures a second while the music plays, while
// the playhead is scrubbed and while a key is dragged, at the automatic preview scale and at full
// size; the time and pictures from a key edit to the first picture that shows it; the CPU the
// whole process takes paused and idle. With --lanes the flash and cost lanes are surveyed in the
// background all the while (their worker at nice 19, a process of its own), for comparing the
// interface's rate with and without them. Run from the repository root (it reads Data/ and the
// choreography there, and changes nothing). Prints a table; asserts nothing.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "CurveFrame.h"
#include "Editing.h"
#include "LaneSurvey.h"
#include "Layout.h"
#include "Studio.h"
#include "SecondsNow.h"

namespace
{
    constexpr int width = 1280;
    constexpr int height = 800;
    constexpr double measureSeconds = 6.0;

    double CpuSeconds()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }

    void Push(Uint32 type, float x, float y)
    {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION)
        {
            event.motion.x = static_cast<int>(x);
            event.motion.y = static_cast<int>(y);
        }
        else
        {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.x = static_cast<int>(x);
            event.button.y = static_cast<int>(y);
        }
        SDL_PushEvent(&event);
    }

    struct Rates
    {
        double interface;
        double pictures;
        float lastScale;
        double cores; // the whole process's CPU time over the wall time
    };

    // Interface frames as the studio's own loop makes them, with a hand acting before each.
    Rates Measure(Studio& studio, const std::function<void(int)>& hand)
    {
        int interfaceBefore = studio.InterfaceFrames();
        int picturesBefore = studio.Model().timing.demoFrames;
        double start = SecondsNow();
        double cpuBefore = CpuSeconds();
        int frame = 0;
        while (SecondsNow() - start < measureSeconds)
        {
            hand(frame++);
            studio.Frame(true);
        }
        double seconds = SecondsNow() - start;
        return Rates{(studio.InterfaceFrames() - interfaceBefore) / seconds,
                     (studio.Model().timing.demoFrames - picturesBefore) / seconds, studio.Model().timing.scale,
                     (CpuSeconds() - cpuBefore) / seconds};
    }

    void Row(const char* what, PreviewScale::Choice choice, const Rates& rates)
    {
        std::printf("| %-22s | %-8s | %9.1f | %8.1f | %-8s | %5.2f |\n", what, PreviewScale::Name(choice), rates.interface,
                    rates.pictures, PreviewScale::Name(rates.lastScale).c_str(), rates.cores);
    }
}

int main(int argc, char** argv)
{
    bool lanes = argc > 1 && std::strcmp(argv[1], "--lanes") == 0;
    if (argc > 1 && !lanes)
    {
        std::fprintf(stderr, "Usage: bench_studio [--lanes]\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    StudioOptions options;
    options.at = 20.0;
    options.width = width;
    options.height = height;
    options.lanes = lanes;
    options.surveyProgram = CAPTURE_TOOL;
    Studio studio(options);
    studio.Settle();
    StudioModel& model = studio.Model();
    Transport& transport = studio.GetTransport();
    StudioLayout layout = ComputeLayout(width, height);
    std::vector<PassTimer::Pass> passes[2];

    std::printf("Studio at %d x %d, %.0f s a row, interface updates and demo pictures a second%s\n\n", width, height,
                measureSeconds, lanes ? ", the lanes surveying in the background" : "");
    std::printf("| %-22s | %-8s | %9s | %8s | %-8s | %5s |\n", "while", "preview", "interface", "pictures", "shown at", "cores");
    std::printf("|------------------------|----------|-----------|----------|----------|-------|\n");
    // The interface alone: the pointer moving over the tracks, nothing to draw in the picture.
    Row("hovering, paused", model.preview.choice, Measure(studio, [&](int frame) {
            Push(SDL_MOUSEMOTION, layout.tracks.x + 40.0f + static_cast<float>(frame % 60), layout.tracks.y + 200.0f);
        }));
    for (PreviewScale::Choice choice : {PreviewScale::Choice::automatic, PreviewScale::Choice::full})
    {
        model.preview.choice = choice;

        transport.Seek(600.0);
        transport.Play();
        Row("playing", choice, Measure(studio, [](int) {}));
        passes[static_cast<int>(choice)] = model.timing.passes;
        transport.Pause();
        studio.Settle();

        // Back and forth over the middle of the timeline, a few pixels a frame, the button held.
        PanelRect timeline = layout.timeline;
        float y = timeline.y + timeline.height * 0.6f;
        float left = timeline.x + timeline.width * 0.3f;
        float span = timeline.width * 0.4f;
        Push(SDL_MOUSEMOTION, left, y);
        Push(SDL_MOUSEBUTTONDOWN, left, y);
        Row("scrubbing", choice, Measure(studio, [&](int frame) {
                float along = static_cast<float>((frame * 4) % static_cast<int>(2 * span));
                Push(SDL_MOUSEMOTION, left + (along < span ? along : 2 * span - along), y);
            }));
        Push(SDL_MOUSEBUTTONUP, left, y);
        studio.Settle();

        // A key of "Kel Fade" dragged up and down in the curve editor.
        std::string why;
        studio.Select({"Kel Fade"}, why);
        model.editorView = EditorView::curves;
        const Choreography::Track* track = studio.Edits().Document().Find("Kel Fade");
        const Choreography::Key key = track->keys[track->keys.size() / 2];
        transport.Seek(key.row);
        studio.Settle();
        CurveFrame curve{model.curvePlot, model.view, model.curveValues};
        float x = curve.X(key.row);
        float keyY = curve.Y(key.value);
        Push(SDL_MOUSEMOTION, x, keyY);
        Push(SDL_MOUSEBUTTONDOWN, x, keyY);
        Row("dragging a key", choice, Measure(studio, [&](int frame) {
                float offset = static_cast<float>((frame * 2) % 80);
                Push(SDL_MOUSEMOTION, x, keyY - (offset < 40 ? offset : 80 - offset));
            }));
        Push(SDL_MOUSEMOTION, x, keyY);
        Push(SDL_MOUSEBUTTONUP, x, keyY);
        studio.Settle();
        while (studio.Edits().Undo())
        {
        }
        studio.Settle();
    }

    std::printf("\nGPU time of each pass of the last picture while playing, ms (auto preview, full size):\n");
    for (std::size_t i = 0; i < passes[0].size() && i < passes[1].size(); ++i)
        std::printf("  %-14s %7.1f %7.1f\n", passes[0][i].name.c_str(), passes[0][i].milliseconds, passes[1][i].milliseconds);

    // Edits while playing: a picture being drawn when an edit is made does not
    // show it; the next one must.
    model.preview.choice = PreviewScale::Choice::automatic;
    transport.Seek(400.0);
    transport.Play();
    std::vector<int> pictures;
    std::vector<double> milliseconds;
    for (int edit = 0; edit < 8; ++edit)
    {
        for (int frame = 0; frame < 10; ++frame)
            studio.Frame(true);
        std::int32_t row = static_cast<std::int32_t>(transport.Rows());
        model.Edit(Choreography::SetKey("Invert", row, static_cast<float>(edit % 2), KeyType::Step));
        unsigned revision = studio.Edits().TracksRevision();
        double start = SecondsNow();
        while (model.timing.tracksRevision < revision && SecondsNow() - start < 10.0)
            studio.Frame(true);
        // Pictures completed since the edit, the one that shows it included; one finished before
        // and still on its way to the interface does not count.
        const std::vector<FrameTimes::Sample>& drawn = model.timing.pictureTimes.samples;
        pictures.push_back(static_cast<int>(std::count_if(drawn.begin(), drawn.end(),
                                                          [start](const FrameTimes::Sample& sample) { return sample.at > start; })));
        milliseconds.push_back((SecondsNow() - start) * 1000.0);
    }
    transport.Pause();
    while (studio.Edits().Undo())
    {
    }
    std::sort(pictures.begin(), pictures.end());
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("\nA key edit while playing, to the first picture that shows it (8 edits): %d pictures at most, "
                "%.0f ms median, %.0f ms at most\n",
                pictures.back(), milliseconds[milliseconds.size() / 2], milliseconds.back());

    studio.Settle();
    double cpuBefore = CpuSeconds();
    double start = SecondsNow();
    while (SecondsNow() - start < measureSeconds)
        studio.Frame(true);
    double cpu = (CpuSeconds() - cpuBefore) / (SecondsNow() - start);
    std::printf("Paused and idle: %.1f%% of a core (the whole process)\n", cpu * 100.0);
    if (lanes)
        std::printf("The lanes' survey %s\n", studio.Lanes()->Done() ? "had finished by the end: rows after it ran without it"
                                                                      : "was still measuring at the end");
    return 0;
}
