// The demo run as a user runs it: from a working directory with or without Data/,
// headless, and on an X display where Escape is typed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "DemoTracks.h"
#include "RunProgram.h"
#include "ScratchFolder.h"
#include "XvfbDisplay.h"

namespace fs = std::filesystem;

namespace
{
    const std::string demo = std::string(KELVO_BINARY_DIR) + "/kelvorandum";
    const std::string sourceDir = KELVO_SOURCE_DIR;

    // A private working directory with a copy of the run-time assets, for runs that
    // change them.
    class WorkingCopy
    {
    public:
        void CopyData(bool withTracks)
        {
            fs::create_directories(path / "Data");
            for (const auto& entry : fs::directory_iterator(sourceDir + "/Data"))
            {
                bool track = entry.path().extension() == ".track";
                if (!track || withTracks)
                    fs::copy_file(entry.path(), path / "Data" / entry.path().filename());
            }
        }

        void WriteTrack(const std::string& name, int row, float value)
        {
            std::ofstream file(path / "Data" / ("_" + name + ".track"), std::ios::binary);
            int count = 1;
            signed char type = 0;
            file.write(reinterpret_cast<const char*>(&count), 4);
            file.write(reinterpret_cast<const char*>(&row), 4);
            file.write(reinterpret_cast<const char*>(&value), 4);
            file.write(reinterpret_cast<const char*>(&type), 1);
        }

        std::string Path() const { return path.string(); }
        fs::path Data() const { return path / "Data"; }

    private:
        ScratchFolder scratch{"kelvo-demo"};
        const fs::path& path = scratch.Path();
    };

    bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
}

TEST(Program, FailsClearlyWithoutADisplay)
{
    // An unusable driver, and no display at all (SDL's silent fallback to memory is refused).
    for (const char* environment : {"SDL_VIDEODRIVER=nonexistent ", "-u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY "})
    {
        ProgramRun run = RunProgram(environment + demo, sourceDir);
        EXPECT_EQ(run.exitCode, 1) << environment;
        EXPECT_TRUE(Contains(run.err, "Fatal Error\nCould not open a display")) << run.err;
        EXPECT_TRUE(Contains(run.err, "\n\nFile: src/Window.cpp\nLine: ")) << run.err;
    }
}

TEST(Program, StartUpFailuresNameTheMissingFile)
{
    struct Case
    {
        const char* what;
        bool copyData;
        const char* removed;
        const char* message;
        const char* file;
    };
    const Case cases[] = {
        {"no Data folder", false, nullptr, "Could not open input file: \"Data/PerkProc.vert\"", "File: src/File.cpp"},
        {"no last overlay", true, "lame.png", "Could not load texture \"Data/lame.png\"", "File: src/Texture.cpp"},
        {"no scene shader", true, "VrelSucks.frag", "Could not open input file: \"Data/VrelSucks.frag\"",
         "File: src/File.cpp"},
    };
    for (const Case& c : cases)
    {
        WorkingCopy copy;
        if (c.copyData)
            copy.CopyData(true);
        if (c.removed != nullptr)
            fs::remove(copy.Data() / c.removed);
        ProgramRun run = RunProgram(demo + " --any argument is ignored", copy.Path());
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_TRUE(Contains(run.err, std::string("Fatal Error\n") + c.message + "\n\n" + c.file + "\nLine: "))
            << c.what << ": " << run.err;
    }
}

TEST(Program, PartTrackNamingNoEffectEndsTheRun)
{
    // Values no int can hold (and NaN) name no effect either, rather than an undefined cast.
    for (float part : {1.0f, -1.0f, 1e10f, -1e10f, std::nanf("")})
    {
        WorkingCopy copy;
        copy.CopyData(false);
        copy.WriteTrack("Part", 0, part);
        ProgramRun run = RunProgram(demo, copy.Path());
        EXPECT_EQ(run.exitCode, 1) << part;
        EXPECT_TRUE(Contains(run.err, "Index out of bounds\n\nFile: frameworks/zemb/include/Zemb/List.h"))
            << part << ": " << run.err;
    }
}

TEST(Program, RunsToTheProductionsEnd)
{
    auto started = std::chrono::steady_clock::now();
    ProgramRun run = RunProgram(demo, sourceDir, 240);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_GE(seconds, DemoTracks::endSeconds - 1.0);
    EXPECT_LT(seconds, 120.0);
}

TEST(Program, EscapeOnAnXDisplayEndsARunWithoutTracks)
{
    XvfbDisplay display;
    if (!display.IsRunning())
        GTEST_SKIP() << "Xvfb could not be started";
    WorkingCopy copy;
    copy.CopyData(false);
    auto started = std::chrono::steady_clock::now();
    std::string script = "DISPLAY=" + display.Name() + " SDL_VIDEODRIVER=x11 " + demo +
                         " & pid=$!; export DISPLAY=" + display.Name() +
                         "; xdotool search --sync --name Kelvorandum >/dev/null; sleep 2;"
                         " xdotool mousemove 512 384 key Escape; wait $pid";
    ProgramRun run = RunProgram("sh -c '" + script + "'", copy.Path(), 120);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "Data/: none of the 40 track files (_Part.track and the rest) is there; every track reads as 0\n");
    EXPECT_LT(seconds, 40.0) << "Escape ended the run long before its " << DemoTracks::endSeconds << " s";
}

namespace
{
    const std::string capture = std::string(KELVO_BINARY_DIR) + "/kelvorandum-capture";

    // The kinds of damage an asset file comes to. A damage to the reading says why in the file
    // system's words; a damage to the content is told by what reads it.
    struct Damage
    {
        const char* name;
        const char* readReason; // null for damage to the content
    };
    const Damage damages[] = {
        {"missing", "No such file or directory"},
        {"empty", nullptr},
        {"directory", "is a directory"},
        {"garbage", nullptr},
        {"truncated", nullptr},
        {"fifo", "is not a regular file"},
        {"unreadable", "Permission denied"},
        {"symlink loop", "Too many levels of symbolic links"},
    };

    // Root reads every file: an unreadable one is read by an ordinary user instead, who is given the
    // working copy. What leads the command line for that; nothing for every other case.
    std::string AsUserWhoCannotRead(const std::string& damage, const fs::path& copy)
    {
        if (damage != "unreadable" || geteuid() != 0)
            return "";
        for (const fs::path& folder : {copy, copy / "Data"})
            fs::permissions(folder, fs::perms::all);
        return "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }

    // Damages file (whole before).
    void MakeDamage(const fs::path& file, const std::string& damage)
    {
        std::string whole = ReadWholeFile(file.string());
        fs::remove(file);
        if (damage == "empty")
            std::ofstream(file).close();
        else if (damage == "directory")
            fs::create_directory(file);
        else if (damage == "garbage")
            std::ofstream(file, std::ios::binary) << "\x89\x01\xff garbage \x7f\x00 not what it claims";
        else if (damage == "truncated")
            std::ofstream(file, std::ios::binary) << whole.substr(0, whole.size() / 3);
        else if (damage == "fifo")
            ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
        else if (damage == "unreadable")
        {
            std::ofstream(file, std::ios::binary) << whole;
            ASSERT_EQ(chmod(file.c_str(), 0), 0);
        }
        else if (damage == "symlink loop")
            fs::create_symlink(file.filename(), file);
    }

    // The lines of err that begin with prefix.
    int LinesStartingWith(const std::string& err, const std::string& prefix)
    {
        int count = 0;
        for (std::size_t at = 0; at < err.size();)
        {
            std::size_t end = err.find('\n', at);
            if (err.compare(at, prefix.size(), prefix) == 0)
                ++count;
            at = end == std::string::npos ? err.size() : end + 1;
        }
        return count;
    }
}

// Every kind of damage to a shader, an image or the sky ends the run with the report and exit code
// 1, after one line naming the file and why: never a crash, a hang (a FIFO is refused, not waited
// on) or a picture drawn from half a file.
TEST(Program, BrokenAssetsEndTheRunWithAReport)
{
    struct Asset
    {
        const char* file;
        const char* readFailure;    // the report when the file cannot be read
        const char* contentFailure; // the report when what it holds is no good
        const char* contentReason;  // the line's reason then, for every such damage but an empty file
        const char* emptyReason;
    };
    const Asset assets[] = {
        {"Blit.frag", "Could not open input file: \"Data/Blit.frag\"", "Shader compile failed:\n", "does not compile: ",
         "does not compile: "},
        {"lame.png", "Could not load texture \"Data/lame.png\"", "Could not load texture \"Data/lame.png\"",
         "is not an image that can be decoded (", "is empty"},
        {"skyboxlol.jpg", "Could not load texture \"Data/skyboxlol.jpg\"", "Could not load texture \"Data/skyboxlol.jpg\"",
         "is not an image that can be decoded (", "is empty"},
    };
    for (const Asset& asset : assets)
    {
        for (const Damage& damage : damages)
        {
            SCOPED_TRACE(std::string(asset.file) + " " + damage.name);
            WorkingCopy copy;
            copy.CopyData(true);
            MakeDamage(copy.Data() / asset.file, damage.name);
            ProgramRun run = RunProgram(AsUserWhoCannotRead(damage.name, copy.Path()) + demo, copy.Path(), 60);
            EXPECT_EQ(run.exitCode, 1) << run.err;
            bool content = damage.readReason == nullptr;
            std::string report = content ? asset.contentFailure : asset.readFailure;
            EXPECT_TRUE(Contains(run.err, std::string("Fatal Error\n") + report)) << run.err;
            EXPECT_TRUE(Contains(run.err, "\n\nFile: ") && Contains(run.err, "\nLine: ")) << run.err;
            std::string line = std::string("Data/") + asset.file + ": " +
                               (!content ? damage.readReason
                                         : std::string(damage.name) == "empty" ? asset.emptyReason : asset.contentReason);
            EXPECT_EQ(run.err.rfind(line, 0), 0u) << run.err;
            EXPECT_EQ(LinesStartingWith(run.err, std::string("Data/") + asset.file + ":"), 1) << run.err;
        }
    }
}

// A damaged music or track file lets the run go on, as designed (no music: the clock runs on; a
// track: the keys read, or 0), but never in silence: one line names the file and why. A missing
// track is 0 by design and says nothing. The music is opened before the first frame, so a "Part"
// that names no effect ends the demo's run there; the tracks are read in a capture's frame.
TEST(Program, DamagedMusicAndTracksAreNamedOnce)
{
    struct Asset
    {
        const char* file;          // under the copy's root
        const char* contentReason; // for damage to the content; null: such a file still plays
        const char* emptyReason;
        const char* missingReason; // null: a missing file says nothing
    };
    const Asset assets[] = {
        {DemoTracks::musicFile, nullptr, "holds no MPEG audio that can be decoded",
         "No such file or directory"},
        {"Data/_Flash.track", "is ", "is empty", nullptr},
    };
    for (const Asset& asset : assets)
    {
        bool music = std::string(asset.file) == DemoTracks::musicFile;
        for (const Damage& damage : damages)
        {
            SCOPED_TRACE(std::string(asset.file) + " " + damage.name);
            std::string name = damage.name;
            const char* reason = name == "missing" ? asset.missingReason
                                 : name == "empty" ? asset.emptyReason
                                 : damage.readReason != nullptr ? damage.readReason
                                 : name == "garbage" && music ? "holds no MPEG audio that can be decoded"
                                                              : asset.contentReason;
            // A cut MP3 plays what it holds: nothing to say.
            if (name == "truncated" && music)
                reason = nullptr;
            WorkingCopy copy;
            copy.CopyData(true);
            MakeDamage(fs::path(copy.Path()) / asset.file, name);
            std::string user = AsUserWhoCannotRead(name, copy.Path());
            ProgramRun run;
            if (music)
            {
                copy.WriteTrack("Part", 0, 1.0f);
                run = RunProgram(user + demo, copy.Path(), 60);
                EXPECT_EQ(run.exitCode, 1) << run.err;
                EXPECT_TRUE(Contains(run.err, "Index out of bounds")) << "the run reached its first frame: " << run.err;
            }
            else
            {
                run = RunProgram(user + capture + " --at 30 --out frames", copy.Path(), 60);
                EXPECT_EQ(run.exitCode, 0) << run.err;
            }
            std::string prefix = std::string(asset.file) + ": ";
            EXPECT_EQ(LinesStartingWith(run.err, prefix), reason != nullptr ? 1 : 0) << run.err;
            if (reason != nullptr)
            {
                EXPECT_TRUE(Contains(run.err, prefix + reason)) << run.err;
            }
            if (music && reason != nullptr)
            {
                EXPECT_TRUE(Contains(run.err, "; playing without music\n")) << run.err;
            }
        }
    }
}

// A missing track reads as 0, in silence; a copy without any of the forty plays another demo, and
// says so once.
TEST(Program, NoTrackFileAtAllIsSaidOnce)
{
    const std::string line = "Data/: none of the 40 track files (_Part.track and the rest) is there; every track "
                             "reads as 0\n";
    WorkingCopy none;
    none.CopyData(false);
    ProgramRun run = RunProgram(capture + " --at 30 --at 31 --out frames", none.Path(), 60);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.rfind(line, 0), 0u) << run.err;
    EXPECT_EQ(LinesStartingWith(run.err, "Data/"), 1) << run.err;

    WorkingCopy one;
    one.CopyData(false);
    one.WriteTrack("Flash", 0, 0.0f);
    run = RunProgram(capture + " --at 30 --out frames", one.Path(), 60);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(LinesStartingWith(run.err, "Data/"), 0) << run.err;
}

namespace
{
    // A private X server and a working copy whose "Part" track names no effect: any frame
    // drawn ends the run with exit code 1, so exit code 0 shows that none was.
    ProgramRun RunWithKeysOnX(const std::string& keys)
    {
        XvfbDisplay display;
        if (!display.IsRunning())
            return {};
        WorkingCopy copy;
        copy.CopyData(false);
        copy.WriteTrack("Part", 0, 1.0f);
        // An empty shader cache makes the loading long, as on a first run.
        std::string script = "export DISPLAY=" + display.Name() + "; " + keys + " SDL_VIDEODRIVER=x11 " +
                             "MESA_SHADER_CACHE_DISABLE=true " + demo + "; status=$?; kill %1 2>/dev/null; exit $status";
        return RunProgram("sh -c '" + script + "'", copy.Path(), 120);
    }
}

TEST(Program, EscapeHeldAtTheStartEndsTheRunBeforeAnyFrame)
{
    // xdotool holds the key only while it runs: it waits while the demo starts.
    ProgramRun run = RunWithKeysOnX("xdotool mousemove 512 384 keydown Escape sleep 60 keyup Escape & sleep 1;");
    if (run.exitCode == -1 && run.err.empty())
        GTEST_SKIP() << "Xvfb could not be started";
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

TEST(Program, EscapePressedWhileLoadingEndsTheRunBeforeAnyFrame)
{
    // Typed into the window once it has the keyboard, while the programs still compile.
    ProgramRun run = RunWithKeysOnX(
        "(xdotool search --sync --name Kelvorandum windowfocus --sync key Escape >/dev/null) &");
    if (run.exitCode == -1 && run.err.empty())
        GTEST_SKIP() << "Xvfb could not be started";
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
}
