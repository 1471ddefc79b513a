// kelvorandum-studio: the demo running in a workbench, with its time under the user's
// hand and its files live. Run from the repository root, like the demo.
// Exit codes: 0 done; 1 the demo could not start (its report is on stderr) or the
// screenshot could not be written; 2 bad usage.
#include <SDL.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

#include "CommandLine.h"
#include "DataFolder.h"
#include "DemoTracks.h"
#include "LayoutFile.h"
#include "Main.h"
#include "Studio.h"
#include "Zemb/Exception.h"

namespace
{
    const char* const tool = "kelvorandum-studio";
    const char* const usage =
        "Usage: kelvorandum-studio [options]\n"
        "The demo running in a workbench: its picture, a transport over its music, the waveform\n"
        "on the bar:beat grid, per-pass GPU timings and every track's value; shaders, images,\n"
        "track files and the choreography reload when saved; the score's notes lie in lanes under\n"
        "the waveform, and a saved score is heard again without a restart; over the waveform, the\n"
        "flash rule and each frame's cost are surveyed in the background. Run it from the\n"
        "repository root (an installed studio started elsewhere shows the installed production).\n"
        "\n"
        "  --at S             start paused at S seconds (playing from 0 without it)\n"
        "  --screenshot FILE  write the whole window as PNG after the first complete frame (and\n"
        "                     the --keys), then exit; unsaved edits are dropped without asking\n"
        "  --size WxH         window size in pixels, default 1280x800\n"
        "  --select T[,T...]  open these tracks in the editor\n"
        "  --view curves|rows the editor's view, given the keyboard\n"
        "  --keys \"K K ...\"   press these keys one a frame after start-up, as SDL names them,\n"
        "                     with ctrl+, shift+, alt+ (\"tab ctrl+shift+right ctrl+s\")\n"
        "  --lanes            with --screenshot: survey the flash and cost lanes, and wait for them\n"
        "  --no-lanes         no flash and cost lanes (surveyed in the background otherwise)\n"
        "  --restore          take back the unsaved edits a studio that ended badly kept beside\n"
        "                     the source, without asking\n"
        "  --help             show this text\n"
        "  --version          show the version\n"
        "\n"
        "Keys, wherever the keyboard is but in a text field: Space play/pause; Left/Right one\n"
        "beat, Shift+Left/Right one bar; Home/End; comma/period one 60 fps frame; I/O loop\n"
        "in/out at the playhead, R loop on/off; J/K/L shuttle back/stop/forward (again: faster,\n"
        "to 2x; Shift: 0.5x); P window picture or 1280 x 720 frame; F12 write the frame as PNG;\n"
        "Ctrl+Q quit. Enter and Escape answer dialogs. Click or drag on the timeline to seek;\n"
        "the mouse wheel zooms it (the curve editor zooms on its own, shown on the ruler).\n"
        "F11 or a double-click on the picture: the picture alone, full screen; F11 or Escape\n"
        "back. Drag the borders between panels to resize them (a double-click puts one back);\n"
        "the layout is kept in $XDG_CONFIG_HOME/kelvorandum/studio-layout (~/.config).\n"
        "Editing: Ctrl+Z undo, Ctrl+Shift+Z redo, Ctrl+S save (source and track files);\n"
        "Ctrl+B bake the score's music into Data/ (scripts/make-music.sh);\n"
        "PageUp/PageDown previous/next marker, M adds one; [/] previous/next note of the voice\n"
        "chosen in the score's lanes, N keys snap to its notes. Curves: Insert, Delete, 1-4\n"
        "step/linear/smooth/ramp, Ctrl+A/C/V, Ctrl+Left/Right move keys (Shift a beat,\n"
        "Alt a row), Tab/Shift+Tab next/previous key, Enter types its value, F frame all.\n"
        "Rows: Up/Down, Tab/Shift+Tab a track, a number and Enter, Delete, T interpolation.\n"
        "\n"
        "Headless: SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy build/kelvorandum-studio ...\n";

    // Option ids start at 256, above every single-byte character value.
    enum OptionId
    {
        atId = 256,
        screenshotId,
        sizeId,
        selectId,
        viewId,
        keysId,
        restoreId,
        lanesId,
        noLanesId,
    };

    // Empty parts are dropped. For example, "a,,b," finds commas at 1, 2 and 4, giving "a", then
    // "" (dropped), then "b", and then an empty tail (also dropped). An empty text gives no parts.
    std::vector<std::string> Split(const std::string& text, char separator)
    {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (;;)
        {
            std::size_t end = text.find(separator, start);
            std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!part.empty())
                parts.push_back(part);
            if (end == std::string::npos)
                return parts;
            start = end + 1;
        }
    }

    // The trailing %c catches anything after the height: "1280x800" converts 2 fields and passes,
    // while "1280x800px" converts 3 and fails. Each side must lie within 64 to 16384.
    bool ParseSize(const char* text, int& width, int& height)
    {
        char extra = 0;
        return std::sscanf(text, "%dx%d%c", &width, &height, &extra) == 2 && width >= 64 && height >= 64 &&
               width <= 16384 && height <= 16384;
    }
}

int main(int argc, char** argv)
{
    StudioOptions options;
    std::vector<std::string> selected;
    std::vector<KeyChord> chords;
    std::optional<bool> lanes;
    // Each entry gives the long name, whether it takes a value, and the id handed to the callback.
    CommandLine::Parser parser(tool, usage,
                               {{"at", true, atId},
                                {"screenshot", true, screenshotId},
                                {"size", true, sizeId},
                                {"select", true, selectId},
                                {"view", true, viewId},
                                {"keys", true, keysId},
                                {"restore", false, restoreId},
                                {"lanes", false, lanesId},
                                {"no-lanes", false, noLanesId}},
                               argc, argv);
    // The callback returns CommandLine::proceed to go on, or BadUsage's code, which main returns
    // as it stands.
    const int taken = parser.OptionsOnly([&](int id, const char* value) {
        if (id == atId)
        {
            char* end = nullptr;
            errno = 0;
            // errno catches out-of-range numbers; end == value catches no number at all; *end
            // catches trailing text, so "12.5s" fails; isfinite rejects "inf" and "nan", which
            // strtod accepts. The accepted range is 0 up to, but not including,
            // DemoTracks::endSeconds.
            double seconds = std::strtod(value, &end);
            if (errno != 0 || end == value || *end != '\0' || !std::isfinite(seconds) || seconds < 0.0 ||
                seconds >= DemoTracks::endSeconds)
            {
                // This buffer shadows the parser's end pointer. It only formats the limit for the
                // message.
                char end[32];
                std::snprintf(end, sizeof end, "%g", DemoTracks::endSeconds);
                return CommandLine::BadUsage(tool, std::string("--at ") + value + ": expected seconds from 0 to below " + end);
            }
            options.at = seconds;
        }
        else if (id == restoreId)
            options.restore = true;
        else if (id == lanesId || id == noLanesId)
            lanes = id == lanesId;
        else if (id == screenshotId)
            options.screenshot = value;
        else if (id == sizeId && !ParseSize(value, options.width, options.height))
            return CommandLine::BadUsage(tool, std::string("--size ") + value + ": expected WIDTHxHEIGHT, such as 1280x800");
        else if (id == selectId)
        {
            // A later --select replaces an earlier one. "--select ," splits into nothing and is
            // refused.
            selected = Split(value, ',');
            if (selected.empty())
                return CommandLine::BadUsage(tool, "--select: expected track names, such as EyeYaw,EyePitch");
        }
        else if (id == viewId)
        {
            if (std::string(value) == "curves")
                options.view = EditorView::curves;
            else if (std::string(value) == "rows")
                options.view = EditorView::rows;
            else
                return CommandLine::BadUsage(tool, std::string("--view ") + value + ": expected curves or rows");
        }
        else if (id == keysId)
            for (const std::string& name : Split(value, ' '))
            {
                // Every name in --keys must parse, and the first bad one stops with its reason. A
                // repeated --keys appends its chords.
                KeyChord chord;
                std::string why;
                if (!ParseKeyChord(name, chord, why))
                    return CommandLine::BadUsage(tool, "--keys " + why);
                chords.push_back(chord);
            }
        // A valid --size also ends here: its branch is taken only when ParseSize fails, and no
        // later branch matches sizeId.
        return CommandLine::proceed;
    });
    // Bad usage or an early exit returns before anything is created or the folder changes.
    if (taken != CommandLine::proceed)
        return taken;

    // Installed and started where there is no Data/: work on the production installed with the
    // studio; what the user names, and F12's frames, stay in the folder the user is in.
    std::string installed = DataFolder::InstalledHome();
    // The paths the user named are made absolute before chdir, so the screenshot and F12 frames
    // still land in the folder the user started in.
    if (!installed.empty())
    {
        options.screenshot = DataFolder::Absolute(options.screenshot);
        options.frameFolder = DataFolder::Absolute(".");
        if (chdir(installed.c_str()) != 0)
        {
            std::fprintf(stderr, "%s: cannot enter '%s': %s\n", tool, installed.c_str(), std::strerror(errno));
            // Exits with CommandLine::failed when the installed folder cannot be entered.
            return CommandLine::failed;
        }
    }

    // The user's splits, kept between runs; a screenshot shows the studio's own layout.
    if (options.screenshot.empty())
        options.layoutFile = LayoutFile::DefaultPath();

    // A screenshot needs no screen: with no display at all, draw off-screen and stay silent.
    if (!options.screenshot.empty() && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    {
        // The 0 keeps any driver the user already chose.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }

    // Interactive use only: a screenshot ends before the music would be saved.
    options.warmMusic = options.screenshot.empty();
    // The survey runs for minutes: a screenshot waits for it only when asked to.
    options.lanes = lanes.value_or(options.screenshot.empty());
    int result;
    try
    {
        // The Studio is built inside the try, so a start-up Zemb::Exception reaches the catch.
        // Select runs after construction and before Press and Run. A failed selection exits with
        // bad usage and never runs.
        Studio studio(options);
        std::string why;
        if (!selected.empty() && !studio.Select(selected, why))
            result = CommandLine::BadUsage(tool, "--select: " + why);
        else
        {
            // The chords are handed over before Run, which presses them one a frame.
            studio.Press(chords);
            result = studio.Run();
        }
    }
    catch (const Zemb::Exception& exception)
    {
        // The caption and formatted report go to stderr, and the exit code is
        // MainSettings::errorExit.
        std::fprintf(stderr, "%s\n%s\n", MainSettings::errorCaption, FormatReport(exception).CStr());
        result = MainSettings::errorExit;
    }
    // Studio is declared in the try block, so it is already destroyed on both paths before
    // SDL_Quit runs.
    SDL_Quit();
    return result;
}
