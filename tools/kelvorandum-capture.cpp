// kelvorandum-capture: renders the production headless and frame-exact, whatever the
// machine's speed, to a PNG sequence or an H.264 video with the music. The clock is the
// music player's own position, paused and moved frame by frame, and every frame goes
// through the demo's own Demo and effect code. Frames are read back while the next one
// renders and written on a worker thread, so capturing costs little beyond rendering.
// --check-flashes runs the photosensitivity check over the captured frames on that worker,
// with or without an output, and prints its verdict on stdout. --survey measures spans of the
// production for the studio's lanes (Survey) and writes what it finds on stdout, a line a fact.
// Exit codes: 0 done; 1 the demo failed (its report is on stderr) or the frames failed the
// flash check; 2 bad options or an output that cannot be written (nothing half-written is
// left behind).

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "CaptureFrames.h"
#include "CommandLine.h"
#include "DataFolder.h"
#include "Demo.h"
#include "DemoTracks.h"
#include "FlashCheck.h"
#include "FrameWriter.h"
#include "GL.h"
#include "HeadlessDemo.h"
#include "Main.h"
#include "PixelReader.h"
#include "PngEncoder.h"
#include "Survey.h"
#include "RenderTarget.h"
#include "Texture.h"
#include "VideoEncoder.h"
#include "VrelSucks.h"
#include "Window.h"
#include "Zemb/Exception.h"

namespace
{
    // Program name used as the prefix of every message and report the tool prints.
    const char* const tool = "kelvorandum-capture";

    // The {end} placeholder is replaced with EndSeconds() in Parse before the text reaches the
    // command-line parser.
    const char* const usage =
        "Usage: kelvorandum-capture [options] --out DIR|FILE.mp4\n"
        "       kelvorandum-capture [options] --check-flashes [--out DIR|FILE.mp4]\n"
        "       kelvorandum-capture --survey SPANS\n"
        "Renders Kelvorandum frame by frame, headless, exactly as the demo shows it.\n"
        "Reads Data/ under the current directory, or the installed one when there is none.\n"
        "\n"
        "  --out DIR        write a PNG sequence DIR/000000.png, DIR/000001.png, ...\n"
        "  --out FILE.mp4   write H.264 video with the music of the captured range (needs ffmpeg)\n"
        "  --fps N          frames per second, default 60; fractions such as 60000/1001 allowed\n"
        "  --from S         first moment in seconds, default 0\n"
        "  --to S           end of the range in seconds (not captured), default {end}\n"
        "  --at S           capture only this moment; repeat for several (PNG output only)\n"
        "  --window         capture the letterboxed 1024 x 768 window instead of the 1280 x 720 frame\n"
        "  --size WxH       video only: scale to this size with a Lanczos filter, e.g. 1920x1080\n"
        "  --preset NAME    video only: x264 preset, ultrafast ... veryslow, default veryfast\n"
        "  --crf N          video only: x264 quality, 0 (lossless) to 51, default 18\n"
        "  --check-flashes  check the captured range for flashes that photosensitive viewers must not\n"
        "                   see (more than three in a second, general or red); prints each failing\n"
        "                   window and exits 1 on failure; --out is then optional\n"
        "  --survey SPANS   for the studio's lanes: measure these whole seconds (0-{end} or 10-12,30-31)\n"
        "                   and print each frame's CPU time and each second's flashes, a line each\n"
        "  --help           show this text\n"
        "  --version        show the version\n"
        "\n"
        "Examples:\n"
        "  build/kelvorandum-capture --out kelvorandum.mp4\n"
        "  build/kelvorandum-capture --size 1920x1080 --out kelvorandum-1080p.mp4\n"
        "  build/kelvorandum-capture --at 12.5 --at 40 --out stills\n"
        "  build/kelvorandum-capture --check-flashes\n";

    // The production's length as the tool writes it, without trailing zeros.
    std::string EndSeconds()
    {
        char text[32];
        // %g drops trailing zeros and the point, so a whole-second length prints with no fraction.
        std::snprintf(text, sizeof text, "%g", DemoTracks::endSeconds);
        return text;
    }

    // Names accepted by --preset, matched by exact, case-sensitive string comparison.
    const char* const presets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                   "medium",    "slow",      "slower",   "veryslow", "placebo"};

    // Defaults describe a 60/1 fps capture of the whole production; Parse overwrites fields as
    // options arrive, then checks combinations. videoOnlyOption records that --size, --preset or
    // --crf was given, so they can be rejected when the output is not a video.
    struct Options
    {
        long fpsNumerator = 60;
        long fpsDenominator = 1;
        double from = 0.0;
        double to = DemoTracks::endSeconds;
        std::vector<double> moments;
        bool window = false;
        std::string out;
        bool video = false;
        int outWidth = 0;
        int outHeight = 0;
        std::string preset = "veryfast";
        double crf = 18.0;
        bool videoOnlyOption = false;
        bool checkFlashes = false;
        std::vector<SurveySpan> survey;
    };

    // Written by the signal handler and by the survey's line callback, and read by CaptureFrames
    // and Survey::Run as a request to stop.
    volatile std::sig_atomic_t interrupted = 0;

    void OnInterrupt(int) { interrupted = 1; }

    // Prints the message through CommandLine::BadUsage and exits with the code it returns, so
    // option errors never return to the caller.
    [[noreturn]] void Fail(const std::string& message) { std::exit(CommandLine::BadUsage(tool, message)); }

    bool ParseNumber(const char* text, double& value)
    {
        char* end = nullptr;
        errno = 0;
        value = std::strtod(text, &end);
        // The whole text must be consumed, with no range error and a finite result: "", "12abc",
        // "inf" and "1e999" are all rejected.
        return errno == 0 && end != text && *end == '\0' && std::isfinite(value);
    }

    constexpr double maxRate = 1000.0;

    // Rates become a fraction of two longs; values are checked before any conversion, so
    // no text can ask for a number a long cannot hold.
    bool ParseRate(const char* text, long& numerator, long& denominator)
    {
        char* end = nullptr;
        errno = 0;
        double whole = std::strtod(text, &end);
        if (errno != 0 || end == text || !std::isfinite(whole) || whole <= 0.0)
            return false;
        if (*end == '\0')
        {
            // A plain rate must be positive and at most maxRate.
            if (whole > maxRate)
                return false;
            // Decimal rates such as 29.97 become an exact fraction in thousandths.
            numerator = std::lround(whole * 1000.0);
            // Example: 29.97 gives 29970/1000, which the gcd step at the end reduces to 2997/100;
            // 60 gives 60000/1000 and then 60/1.
            denominator = 1000;
        }
        else if (*end == '/')
        {
            const double limit = 1e9; // far beyond any real rate's terms, far below LONG_MAX
            char* after = nullptr;
            errno = 0;
            double over = std::strtod(end + 1, &after);
            // In the fraction form both terms must be whole numbers, the denominator at least 1,
            // each at most limit and their ratio at most maxRate; 60000/1001 passes and stays as
            // it is, since the gcd is 1.
            if (errno != 0 || after == end + 1 || *after != '\0' || whole != std::floor(whole) ||
                over != std::floor(over) || over < 1.0 || whole > limit || over > limit || whole / over > maxRate)
                return false;
            numerator = static_cast<long>(whole);
            denominator = static_cast<long>(over);
        }
        else
            return false;
        // A tiny decimal such as 0.0001 rounds to a numerator of 0 and is rejected here.
        if (numerator <= 0)
            return false;
        // Reducing by the gcd keeps the pair as small as possible for the later divisions and for
        // the encoder settings.
        long common = std::gcd(numerator, denominator);
        numerator /= common;
        denominator /= common;
        return true;
    }

    bool ParseSize(const char* text, int& width, int& height)
    {
        char* end = nullptr;
        errno = 0;
        long w = std::strtol(text, &end, 10);
        if (errno != 0 || end == text || (*end != 'x' && *end != 'X'))
            return false;
        const char* second = end + 1;
        long h = std::strtol(second, &end, 10);
        // H.264 in 4:2:0 needs even sides.
        if (errno != 0 || end == second || *end != '\0' || w < 16 || h < 16 || w > 7680 || h > 4320 || w % 2 != 0 ||
            h % 2 != 0)
            return false;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return true;
    }

    bool EndsWith(const std::string& text, const std::string& tail)
    {
        // True for an empty tail; false when the text is shorter than the tail, which keeps the
        // compare offset in range.
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }

    enum OptionId
    {
        // Each value is handed to the parser table in Parse and comes back in the callback's
        // switch; the others follow on from this one.
        fpsOption = 256,
        fromOption,
        toOption,
        atOption,
        outOption,
        windowOption,
        sizeOption,
        presetOption,
        crfOption,
        checkFlashesOption,
        surveyOption,
    };

    // A moment given on the command line: seconds, 0 or more.
    double Seconds(const char* option, const char* value)
    {
        double number = 0.0;
        // Accepts any finite number of seconds from 0 up; the upper bound against the production's
        // end is checked later in Parse.
        if (!ParseNumber(value, number) || number < 0.0)
            Fail(std::string(option) + " " + value + ": expected seconds, 0 or more");
        return number;
    }

    Options Parse(int argc, char** argv)
    {
        Options options;
        const std::string usageText = CommandLine::Filled(usage, {{"end", EndSeconds()}});
        CommandLine::Parser parser(tool, usageText.c_str(),
                                   {{"fps", true, fpsOption},
                                    {"from", true, fromOption},
                                    {"to", true, toOption},
                                    {"at", true, atOption},
                                    {"out", true, outOption},
                                    {"window", false, windowOption},
                                    {"size", true, sizeOption},
                                    {"preset", true, presetOption},
                                    {"crf", true, crfOption},
                                    {"check-flashes", false, checkFlashesOption},
                                    {"survey", true, surveyOption}},
                                   argc, argv);
        // The callback runs once per option, in command-line order, so a later --out or --fps
        // replaces an earlier one while --at accumulates; a result other than proceed is used as
        // the exit code below.
        const int taken = parser.OptionsOnly([&](int id, const char* value) {
            double number = 0.0;
            switch (id)
            {
            case fpsOption:
                if (!ParseRate(value, options.fpsNumerator, options.fpsDenominator))
                    Fail(std::string("--fps ") + value +
                         ": expected a rate such as 60, 29.97 or 60000/1001, at most 1000 frames per second");
                break;
            case outOption:
                options.out = value;
                break;
            case windowOption:
                options.window = true;
                break;
            case checkFlashesOption:
                options.checkFlashes = true;
                break;
            case surveyOption:
            {
                std::string why;
                // ParseSpans fills options.survey and explains a failure in why.
                if (!ParseSpans(value, options.survey, why))
                    Fail(std::string("--survey: ") + why);
                // Spans are whole seconds, so the limit is the production's end rounded up: a
                // production ending at 90.5 s allows a span up to 91.
                for (const SurveySpan& span : options.survey)
                    if (span.to > std::ceil(DemoTracks::endSeconds))
                        Fail("--survey: the production ends at " + EndSeconds() + " s");
                break;
            }
            case sizeOption:
                if (!ParseSize(value, options.outWidth, options.outHeight))
                    Fail(std::string("--size ") + value + ": expected WIDTHxHEIGHT in even numbers, 16x16 to 7680x4320");
                options.videoOnlyOption = true;
                break;
            case presetOption:
                if (std::find_if(std::begin(presets), std::end(presets),
                                 [&](const char* name) { return std::strcmp(name, value) == 0; }) == std::end(presets))
                    Fail(std::string("--preset ") + value + ": expected an x264 preset, ultrafast ... veryslow");
                options.preset = value;
                options.videoOnlyOption = true;
                break;
            case crfOption:
                if (!ParseNumber(value, number) || number < 0.0 || number > 51.0)
                    Fail(std::string("--crf ") + value + ": expected a quality from 0 to 51");
                options.crf = number;
                options.videoOnlyOption = true;
                break;
            case fromOption:
                options.from = Seconds("--from", value);
                break;
            case toOption:
                options.to = Seconds("--to", value);
                break;
            case atOption:
                options.moments.push_back(Seconds("--at", value));
                break;
            default: // an option in the table with no case here is this file's mistake, not the user's
                Fail(std::string("option ") + std::to_string(id) + " is not handled");
            }
            return CommandLine::proceed;
        });
        if (taken != CommandLine::proceed)
            std::exit(taken);
        // A survey writes no frames, so it returns before the output and range checks below, which
        // do not apply to it.
        if (!options.survey.empty())
        {
            if (!options.out.empty() || options.checkFlashes || !options.moments.empty())
                Fail("--survey measures and writes no frames: it takes no --out, --at or --check-flashes");
            return options;
        }
        if (options.out.empty() && !options.checkFlashes)
            Fail("--out DIR or --out FILE.mp4 is required");
        // Flashes are counted over a run of frames; separate stills have no rate.
        if (options.checkFlashes && !options.moments.empty())
            Fail("--check-flashes checks a range of frames (--from, --to), not --at stills");
        // The output kind is chosen by suffix alone: a path ending in .mp4 is a video, anything
        // else a folder of PNG frames.
        options.video = EndsWith(options.out, ".mp4");
        if (options.video && !options.moments.empty())
            Fail("--at captures stills: write them to a directory, not to a video");
        if (!options.video && options.videoOnlyOption)
            Fail("--size, --preset and --crf shape a video: write to FILE.mp4");
        const std::string ends = "the production ends at " + EndSeconds() + " s";
        if (options.to > DemoTracks::endSeconds)
            Fail("--to: " + ends);
        // With --at stills, --from and --to do not pick the frames, so only a range needs from
        // before to.
        if (options.from >= options.to && options.moments.empty())
            Fail("--from must lie before --to");
        // Each still must lie strictly before the end, so asking for the very last moment is
        // rejected.
        for (double moment : options.moments)
            if (moment >= DemoTracks::endSeconds)
                Fail("--at: " + ends);
        return options;
    }

    bool IsDirectory(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    std::string ParentOf(const std::string& path)
    {
        // Examples: "out.mp4" gives ".", "/out.mp4" gives "/", "a/b/out.mp4" gives "a/b".
        std::string::size_type slash = path.find_last_of('/');
        if (slash == std::string::npos)
            return ".";
        return slash == 0 ? "/" : path.substr(0, slash);
    }

    bool FindOnPath(const char* program)
    {
        const char* path = std::getenv("PATH");
        std::string folders = path != nullptr ? path : "/usr/bin:/bin";
        std::string::size_type start = 0;
        // Splits the list at each ':' and tries program in each folder; empty entries are skipped,
        // and the break after the last entry ends the loop.
        while (start <= folders.size())
        {
            std::string::size_type end = folders.find(':', start);
            std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
                return true;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return false;
    }

    // Permission bits say little to root: try making a file there.
    bool CanCreateFileIn(const std::string& folder)
    {
        // mkstemp replaces the XXXXXX with a unique name and creates the file itself, so an
        // existing file is never overwritten; the probe is removed at once.
        std::string probe = folder + "/.kelvorandum-capture-XXXXXX";
        int descriptor = mkstemp(&probe[0]);
        if (descriptor < 0)
            return false;
        close(descriptor);
        std::remove(probe.c_str());
        return true;
    }

    // Checks the output before any rendering, so a bad one costs nothing.
    void PrepareOutput(const Options& options)
    {
        // --check-flashes without --out writes nothing, so there is nothing to check.
        if (options.out.empty())
            return;
        if (options.video)
        {
            if (!FindOnPath("ffmpeg"))
                Fail("ffmpeg was not found: install it (apt-get install ffmpeg) or capture to a directory");
            std::string parent = ParentOf(options.out);
            // The video's folder must exist and accept a new file, and the target itself must not
            // be a directory.
            if (!IsDirectory(parent) || !CanCreateFileIn(parent))
                Fail("cannot write '" + options.out + "': its folder is missing or not writable");
            if (IsDirectory(options.out))
                Fail("cannot write '" + options.out + "': it is a directory");
            return;
        }
        if (!IsDirectory(options.out))
        {
            struct stat info;
            if (stat(options.out.c_str(), &info) == 0)
                Fail("cannot write to '" + options.out + "': it exists and is not a directory");
            std::string parent = ParentOf(options.out);
            // Only the last part of the path is created; a missing parent fails instead of being
            // made.
            if (!IsDirectory(parent) || mkdir(options.out.c_str(), 0777) != 0)
                Fail("cannot create the directory '" + options.out + "': " + std::strerror(errno));
        }
        // Also covers a folder that already existed: it must accept new files.
        if (!CanCreateFileIn(options.out))
            Fail("cannot write to '" + options.out + "': not writable");
    }

    // The demo reads Data/ under the working directory. Without one here, an installed
    // capture works where its Data/ was installed, and the output path is made absolute
    // first so it still means what the user typed.
    void FindData(Options& options)
    {
        std::string installed = DataFolder::InstalledHome();
        // An empty result means there is no installed home to move to, so the current directory
        // stays in use.
        if (installed.empty())
            return;
        // Made absolute before chdir, because a relative --out would otherwise resolve inside the
        // installed folder.
        options.out = DataFolder::Absolute(options.out);
        if (chdir(installed.c_str()) != 0)
            Fail("cannot enter '" + installed + "': " + std::strerror(errno));
    }

    std::vector<double> Moments(const Options& options)
    {
        if (!options.moments.empty())
            return options.moments;
        std::vector<double> moments;
        // Frame i sits at from + i / fps, computed from the integers so no error accumulates.
        for (long i = 0;; ++i)
        {
            // Example: from 0 to 1 at 60/1 gives i from 0 to 59, sixty frames, each at i / 60 s;
            // the 1e-9 tolerance drops a frame that lands only a rounding error short of to.
            double t = options.from + static_cast<double>(i) * options.fpsDenominator / options.fpsNumerator;
            if (t >= options.to - 1e-9)
                break;
            moments.push_back(t);
        }
        return moments;
    }

    // On a terminal a bar redrawn in place; elsewhere (a log, CI) one line every few seconds.
    class Progress
    {
    public:
        // steady_clock is unaffected by wall-clock changes, so rate and time left stay sound;
        // terminal is decided once, from whether stderr is a terminal.
        explicit Progress(size_t total) : total(total), started(Clock::now()), lastLine(started), terminal(isatty(2) != 0)
        {
        }

        void Show(size_t done)
        {
            Clock::time_point now = Clock::now();
            double elapsed = std::chrono::duration<double>(now - started).count();
            // Off a terminal, calls less than lineEvery seconds after the last line are dropped,
            // except for the final one, where done reaches total.
            if (!terminal && std::chrono::duration<double>(now - lastLine).count() < lineEvery && done < total)
                return;
            lastLine = now;
            double rate = elapsed > 0.0 ? done / elapsed : 0.0;
            // Seconds left are the remaining frames over the average rate so far, e.g. 600 frames
            // left at 20 fps is 30 s, shown as 0:30.
            int left = static_cast<int>(rate > 0.0 ? (total - done) / rate : 0.0);
            if (terminal)
            {
                const int width = 30;
                // A run of zero frames shows a full bar instead of dividing by zero.
                int filled = total > 0 ? static_cast<int>(width * done / total) : width;
                std::string bar(static_cast<size_t>(filled), '#');
                bar.append(static_cast<size_t>(width - filled), '.');
                std::fprintf(stderr, "\r[%s] frame %zu/%zu  %.2f fps  %d:%02d left ", bar.c_str(), done, total, rate,
                             left / 60, left % 60);
            }
            else
                std::fprintf(stderr, "%s: frame %zu/%zu, %.2f fps, %d:%02d left\n", tool, done, total, rate, left / 60,
                             left % 60);
            std::fflush(stderr);
        }

        void Finish()
        {
            if (terminal)
                std::fputc('\n', stderr);
        }

    private:
        using Clock = std::chrono::steady_clock;
        static constexpr double lineEvery = 5.0;
        size_t total;
        Clock::time_point started;
        Clock::time_point lastLine;
        bool terminal;
    };

    std::string FrameName(const std::string& folder, size_t index)
    {
        char name[32];
        // Six zero-padded digits, so frame 42 becomes /000042.png and the files sort in frame
        // order.
        std::snprintf(name, sizeof name, "/%06zu.png", index);
        return folder + name;
    }

    // What video sites and party rules ask of an upload at this height, in Mbit/s.
    double PartyMinimum(int height) { return height >= 1080 ? 6.0 : height >= 720 ? 3.0 : 0.0; }

    void ReportVideo(const Options& options, int width, int height, size_t frames)
    {
        struct stat info;
        if (stat(options.out.c_str(), &info) != 0)
            return;
        // Bit rate is the file size in bits over the captured duration: 45 000 000 bytes over 60 s
        // is 6 Mbit/s.
        double seconds = static_cast<double>(frames) * options.fpsDenominator / options.fpsNumerator;
        double megabits = seconds > 0.0 ? info.st_size * 8.0 / seconds / 1e6 : 0.0;
        std::printf("%s: wrote %s: %dx%d, %zu frames, %.3f s, %.2f Mbit/s\n", tool, options.out.c_str(), width,
                    height, frames, seconds, megabits);
        if (megabits < PartyMinimum(height))
            std::printf("%s: below the %.0f Mbit/s that party rules ask at this size: lower --crf\n", tool,
                        PartyMinimum(height));
    }

    int Capture(const Options& options)
    {
        std::vector<double> moments = Moments(options);
        HeadlessDemo headless;
        Demo& demo = headless.GetDemo();

        // By default the frame is read from the first texture of the final render target; --window
        // reads framebuffer 0 at the window's size instead.
        Texture* finalFrame = VrelSucks::Instance()->GetFinalTarget()->GetTexture(0);
        int width = options.window ? MainSettings::width : finalFrame->GetWidth();
        int height = options.window ? MainSettings::height : finalFrame->GetHeight();
        PixelReader reader(options.window ? 0 : finalFrame->GetId(), width, height);

        std::unique_ptr<VideoEncoder> encoder;
        if (options.video)
        {
            VideoSettings settings;
            settings.out = options.out;
            settings.width = width;
            settings.height = height;
            settings.outWidth = options.outWidth;
            settings.outHeight = options.outHeight;
            settings.fpsNumerator = options.fpsNumerator;
            settings.fpsDenominator = options.fpsDenominator;
            settings.from = options.from;
            settings.duration = options.to - options.from;
            // The music path is passed only when the file can be read; otherwise an empty path is
            // passed.
            settings.music = access(DemoTracks::musicFile, R_OK) == 0 ? DemoTracks::musicFile : "";
            settings.preset = options.preset;
            settings.crf = options.crf;
            encoder = std::make_unique<VideoEncoder>(settings);
        }
        // Frames reach the worker in order; the check takes their rows as GL packs them.
        std::unique_ptr<FlashCheck> flashes;
        if (options.checkFlashes)
            flashes = std::make_unique<FlashCheck>(width, height, 4);
        // Only the worker touches rgb and flashes.
        std::vector<unsigned char> rgb;
        // The writer's callback runs on the worker thread, one frame at a time; frame.index points
        // into moments, which gives the flash check each frame's time and the PNG its name, and a
        // false result marks the capture as not written.
        FrameWriter writer([&](const Frame& frame) {
            if (flashes != nullptr)
                flashes->AddFrame(frame.rgba.data(), moments[frame.index]);
            if (options.out.empty())
                return true;
            // GL returns rows bottom first; RowsTopDown turns them into the top-first order that
            // PNG and the encoder take, reusing rgb's storage from frame to frame.
            frame.RowsTopDown(rgb);
            return encoder != nullptr ? encoder->Write(rgb)
                                      : WritePngFile(FrameName(options.out, frame.index), rgb, width, height);
        });

        Progress progress(moments.size());
        CaptureOutcome outcome = CaptureFrames(
            demo, headless.GetWindow(), reader, writer, moments, [&](size_t drawn) { progress.Show(drawn); }, &interrupted);
        progress.Finish();
        if (outcome.stopped)
        {
            std::fprintf(stderr, "%s: interrupted\n", tool);
            // 130 is the shell's usual code for a run ended by SIGINT (128 + 2).
            return 130;
        }
        // FinishFrames handles the last frame still being read back and lets the worker finish;
        // both it and every earlier write must succeed.
        bool written = FinishFrames(reader, writer) && outcome.written;
        size_t drawn = outcome.drawn;
        if (!written)
        {
            std::fprintf(stderr, "%s: could not write to '%s'\n", tool, options.out.c_str());
            // A write failure exits with the bad-usage code, 2, like an output rejected before
            // rendering.
            return CommandLine::badUsage;
        }
        if (encoder != nullptr)
        {
            // Finish ends the encoder's run; a failure here means no finished video.
            if (!encoder->Finish())
            {
                std::fprintf(stderr, "%s: ffmpeg could not make '%s'\n", tool, options.out.c_str());
                return CommandLine::badUsage;
            }
            // The reported size is the scaled one when --size was given, otherwise the captured
            // one.
            ReportVideo(options, options.outWidth > 0 ? options.outWidth : width,
                        options.outHeight > 0 ? options.outHeight : height, drawn);
        }
        // The verdict comes after the output is complete, so a failing range can still be watched.
        if (flashes != nullptr)
        {
            // The report is printed whether the check passes or not; only the heading and the exit
            // code depend on the verdict.
            if (!flashes->Passed())
                std::fputs("flash check failed:\n", stdout);
            std::fputs(flashes->Report().c_str(), stdout);
            std::fflush(stdout);
            if (!flashes->Passed())
                return MainSettings::errorExit;
        }
        return CommandLine::done;
    }

    // The studio reads these lines as they come: each goes out whole, at once.
    int RunSurvey(const Options& options)
    {
        HeadlessDemo headless;
        Survey survey(headless);
        // Run gets the spans, a callback for each line it produces and the stop flag; it returns
        // whether the survey finished.
        bool finished = survey.Run(
            options.survey,
            [](const SurveyLine& line) {
                // Each line is written and flushed at once, so a reader sees it as soon as it is
                // measured.
                std::printf("%s\n", line.Text().c_str());
                // Nobody reads any more (the studio is gone): stop as if asked to.
                if (std::fflush(stdout) != 0)
                    interrupted = 1;
            },
            &interrupted);
        // Both a signal and a failed flush set interrupted, and both end with 130 whatever Run
        // returned.
        if (interrupted)
            return 130;
        return finished ? CommandLine::done : MainSettings::errorExit;
    }
}

int main(int argc, char** argv)
{
    // Parse and PrepareOutput run before FindData changes directory, so relative paths are checked
    // against the user's own folder; FindData then makes --out absolute.
    Options options = Parse(argc, argv);
    PrepareOutput(options);
    FindData(options);
    // Handlers are set only after the checks, so an interrupt during them ends the process as
    // usual; from here on a signal only sets the flag for the capture loop to see.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    // A closed terminal ends a capture as SIGTERM does: stopped cleanly, no .partial left.
    std::signal(SIGHUP, OnInterrupt);
    // With SIGPIPE ignored, a write to a closed pipe, such as stdout in RunSurvey, returns an
    // error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    // Headless and silent unless the user chose otherwise: the clock is paused anyway.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The 0 as the last argument keeps any driver already set in the environment, so a user can
    // still pick a real window or audio device.
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    int result;
    try
    {
        // A survey runs when --survey gave spans; otherwise frames are captured.
        result = options.survey.empty() ? Capture(options) : RunSurvey(options);
    }
    catch (const Zemb::Exception& exception)
    {
        // Any Zemb::Exception from the demo is printed as a report on stderr and becomes the error
        // exit code, 1.
        std::fprintf(stderr, "%s\n%s\n", MainSettings::errorCaption, FormatReport(exception).CStr());
        result = MainSettings::errorExit;
    }
    // Runs on every path, including after a reported exception, so SDL is shut down before the
    // process exits.
    SDL_Quit();
    return result;
}
