// Tests of kelvorandum-tracks, run as an author runs it: sources compiled into track files that the
// demo's player reads back, bad sources refused without touching the output, dumps that recompile.
// Each test works in its own temporary directory, removed afterwards.
#include "DemoTracks.h"
#include "RunProgram.h"
#include "ScratchFolder.h"
#include "SyncDevice.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace
{
    // Path of the kelvorandum-tracks binary under test. Every run in this file starts it with its
    // working directory set to the test's scratch folder.
    const std::string tool = TRACKS_TOOL;

    class TracksTool : public ::testing::Test
    {
    protected:
        // Every test stops at once if the scratch folder's path is empty, before any file is
        // written relative to it.
        void SetUp() override { ASSERT_FALSE(dir.empty()); }

        void WriteText(const std::string& name, const std::string& text)
        {
            // Binary mode writes the text byte for byte. Sources whose newlines or embedded bytes
            // matter arrive exactly as given.
            std::ofstream out(dir / name, std::ios::binary);
            out << text;
        }

        // The command line is one string with the tool path single-quoted. Arguments that hold
        // spaces, such as 'Rotation Time', must be quoted the same way by the caller.
        ProgramRun Run(const std::string& arguments) { return RunProgram("'" + tool + "' " + arguments, dir.string()); }

        // Sorted plain names of the entries in a subfolder of the scratch folder.
        // std::filesystem::directory_iterator throws if the folder is absent, so callers use this
        // only where the folder must exist.
        std::set<std::string> FilesIn(const std::string& sub)
        {
            std::set<std::string> names;
            for (const fs::directory_entry& entry : fs::directory_iterator(dir / sub))
                names.insert(entry.path().filename().string());
            return names;
        }

        // Members are initialised in declaration order. scratch must stay declared before dir, or
        // dir would bind to the path of an object not yet constructed.
        ScratchFolder scratch{"tracks_tool"};
        const fs::path& dir = scratch.Path();
    };

    // Each key uses 8 rows per beat and 32 per bar, so BAR:BEAT 1:2 is row 8 and 2:1 is row 32. A
    // bare number is a row as it stands. The source also has a tab indent, an exponent value, a
    // negative row and two tracks whose names differ only in case.
    const char choreography[] = "# A small choreography: every way of writing a key.\n"
                                "track \"Example\"\n"
                                "    1:1   0    linear\n"
                                "    1:2   1    step\n"
                                "\n"
                                "track \"Rotation Time\"   # spaces belong to the name\n"
                                "\t1:1     0.0   linear\n"
                                "    2:1     1.0   smooth     # row 32\n"
                                "    3:1     3     ramp\n"
                                "    3:3     7     step\n"
                                "    3:3.5   -2.5  linear     # half a beat later: row 84\n"
                                "    100     1e1   step\n"
                                "track \"rotation time\"\n"
                                "    -8      5     step\n"
                                "    12:2    6     step\n";
}

TEST_F(TracksTool, CompiledSourceReadsBackThroughThePlayer)
{
    WriteText("show.tracks", choreography);
    // The output folder out does not exist beforehand, so the compile must create it.
    ProgramRun run = Run("--out out show.tracks");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // One file per track, named with a leading underscore. Case-distinct names give two separate
    // files.
    EXPECT_EQ(FilesIn("out"),
              (std::set<std::string>{"_Example.track", "_Rotation Time.track", "_rotation time.track"}));

    // Two keys, row 0 value 0 linear and row 8 value 1 step, byte for byte.
    std::string example = ReadWholeFile((dir / "out" / "_Example.track").string());
    // The length 22 is given explicitly because the literal holds NUL bytes, which would otherwise
    // end the string early.
    EXPECT_EQ(example, std::string("\x02\0\0\0"
                                   "\0\0\0\0"
                                   "\0\0\0\0"
                                   "\x01"
                                   "\x08\0\0\0"
                                   "\0\0\x80\x3f"
                                   "\0",
                                   22));

    std::string base = (dir / "out").string() + "/";
    // Create returns null on failure, hence the assertion before use. The device is released by
    // Destroy at the end of the test.
    SyncDevice* device = SyncDevice::Create(base.c_str());
    ASSERT_NE(device, nullptr);
    SyncTrack* rotation = device->GetTrack("Rotation Time");
    // The six keys sit at 1:1, 2:1, 3:1, 3:3, 3:3.5 and 100. The BAR:BEAT rows work out as
    // (bar-1)*32 + (beat-1)*8, for example 3:3.5 gives 64 + 20 = 84.
    ASSERT_EQ(rotation->keyCount, 6);
    const int rows[] = {0, 32, 64, 80, 84, 100};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(rotation->keys[k].row, rows[k]) << "key " << k;
    struct Case
    {
        double row;
        float expected;
    } cases[] = {
        {16.0, 0.5f},    // halfway up the linear key
        {40.0, 1.3125f}, // a quarter into the smooth key: 1 + 2 x 0.15625
        {72.0, 4.0f},    // halfway into the ramp: 3 + 4 x 0.25
        {82.0, 7.0f},    // step holds
        {92.0, 3.75f},   // halfway from -2.5 to 10
        {500.0, 10.0f},
    };
    // The expected values are all exact in binary, so EXPECT_EQ demands exactly the player's float
    // result. Row 500 lies past the last key and holds its 1e1.
    for (const Case& c : cases)
        EXPECT_EQ(rotation->GetValueAt(c.row), c.expected) << "row " << c.row;

    // The lowercase track is read from its own file and does not mix with "Rotation Time".
    SyncTrack* lower = device->GetTrack("rotation time");
    ASSERT_EQ(lower->keyCount, 2);
    EXPECT_EQ(lower->keys[0].row, -8);
    // 12:2 is 11*32 + 8 = 360. The -8 stays a plain negative row.
    EXPECT_EQ(lower->keys[1].row, 360);
    // Just before row 360 the step key at -8 still holds its 5.
    EXPECT_EQ(lower->GetValueAt(359.9), 5.0f);
    SyncDevice::Destroy(device);
}

// Bad sources: exit 2, every message points at its line, and the output directory is untouched.
TEST_F(TracksTool, BadSourcesWriteNothing)
{
    // Worked rows behind the cases: in "duplicate row" both 1:2 and 8 are row 8. In "decreasing
    // row" 2:1 is 32 and then 1:4.5 is 24 + 4 = 28. In "between rows" 1:1.3 is 2.4 rows, which is
    // no whole row. In "row beyond 32 bits" 2147483648 is one past the largest 32-bit signed
    // value.
    struct Case
    {
        const char* what;
        const char* source;
        // The source line that the error message must name, counted from 1.
        int line;
        const char* says;
    } cases[] = {
        {"unknown keyword", "track \"A\"\n  1:1 0 step\ntrak \"B\"\n", 3, "unknown keyword 'trak'"},
        {"bad number", "track \"A\"\n  1:1 0,5 step\n", 2, "bad number '0,5'"},
        {"not a number", "track \"A\"\n  1:1 nan step\n", 2, "bad number 'nan'"},
        {"unknown interpolation", "track \"A\"\n  1:1 0 linaer\n", 2, "unknown interpolation 'linaer'"},
        {"missing interpolation", "track \"A\"\n  1:1 0\n", 2, "POSITION VALUE INTERP"},
        {"duplicate row", "track \"A\"\n  1:2 0 step\n  8 1 step\n", 3, "duplicate row 8 (1:2)"},
        {"decreasing row", "track \"A\"\n  2:1 0 step\n  1:4.5 1 step\n", 3, "decreasing row 28 (1:4.5)"},
        {"duplicate track", "track \"A\"\n  0 0 step\n# again\ntrack \"A\"\n", 4, "duplicate track \"A\""},
        {"key before a track", "  1:1 0 step\ntrack \"A\"\n", 1, "key before any track"},
        {"between rows", "track \"A\"\n  1:1.3 0 step\n", 2, "falls between rows"},
        {"bar zero", "track \"A\"\n  0:1 0 step\n", 2, "bars count from 1"},
        {"beat five", "track \"A\"\n  1:5 0 step\n", 2, "beats run from 1 to 4"},
        {"row beyond 32 bits", "track \"A\"\n  2147483648 0 step\n", 2, "beyond the rows"},
        {"unquoted name", "track Part\n", 1, "double quotes"},
        {"unclosed quote", "track \"Part\n", 1, "not closed"},
        {"slash in name", "track \"a/b\"\n", 1, "'/'"},
        {"name too long for the demo", nullptr, 1, "allows 247"},
        {"section without a name", "section 9:1\n", 1, "section needs a position and a quoted name"},
        {"section at a bad position", "section 9:5 \"build\"\n", 1, "beats run from 1 to 4"},
        {"error late in a good source", "track \"A\"\n  0 0 step\ntrack \"B\"\n  0 0 step\n  1 x step\n", 5,
         "bad number 'x'"},
    };
    // An old track file is put in out first, so that a refused compile can be seen to neither
    // replace nor remove it.
    fs::create_directory(dir / "out");
    WriteText("out/_A.track", "old");
    for (const Case& c : cases)
    {
        // A null source stands for a track name of 248 characters, one more than the 247 the
        // message says are allowed.
        std::string source = c.source != nullptr ? c.source : "track \"" + std::string(248, 'n') + "\"\n";
        WriteText("bad.tracks", source);
        // Each case rewrites bad.tracks and compiles it, so a case sees only its own source.
        ProgramRun run = Run("--out out bad.tracks");
        EXPECT_EQ(run.exitCode, 2) << c.what;
        // Messages take the form "FILE:LINE: ", which is what this prefix looks for.
        std::string at = "bad.tracks:" + std::to_string(c.line) + ": ";
        EXPECT_NE(run.err.find(at), std::string::npos) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.what << "\n" << run.err;
        EXPECT_EQ(FilesIn("out"), std::set<std::string>{"_A.track"}) << c.what;
        EXPECT_EQ(ReadWholeFile((dir / "out/_A.track").string()), "old") << c.what;
    }
    // No Data folder may appear in the working directory either.
    EXPECT_FALSE(fs::exists(dir / "Data"));
}

TEST_F(TracksTool, EveryErrorOfASourceIsReported)
{
    // Three faulty lines: a bad number, a line that is no key, and an unknown interpolation. The
    // tool must go on past the first error and report all three.
    WriteText("bad.tracks", "track \"A\"\n  1:1 x step\n  oops\n  2:1 0 ramps\n");
    ProgramRun run = Run("--check bad.tracks");
    EXPECT_EQ(run.exitCode, 2);
    for (const char* at : {"bad.tracks:2: ", "bad.tracks:3: ", "bad.tracks:4: "})
        EXPECT_NE(run.err.find(at), std::string::npos) << run.err;
}

TEST_F(TracksTool, CheckWritesNothingAndDumpRecompilesToTheSameFiles)
{
    WriteText("show.tracks", choreography);
    // --check combined with --out still validates only. The out folder must not even be created.
    ProgramRun check = Run("--check --out out show.tracks");
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_FALSE(fs::exists(dir / "out"));

    ASSERT_EQ(Run("--out out show.tracks").exitCode, 0);
    // Each file name holds a space or starts with an underscore and is quoted for the shell
    // command line.
    ProgramRun dump = Run("--dump 'out/_Example.track' 'out/_Rotation Time.track' 'out/_rotation time.track'");
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // The dump writes positions back as BAR:BEAT. Row 84 comes back as 3:3.5 rather than as a bare
    // row.
    EXPECT_NE(dump.out.find("3:3.5"), std::string::npos) << dump.out;
    WriteText("dumped.tracks", dump.out);
    ProgramRun again = Run("--out again dumped.tracks");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // Recompiling the dumped source must give every track file byte for byte.
    for (const std::string& name : FilesIn("out"))
        EXPECT_EQ(ReadWholeFile((dir / "again" / name).string()), ReadWholeFile((dir / "out" / name).string()))
            << name;
}

TEST_F(TracksTool, DumpNamesDamageAndMissingFiles)
{
    // Announces three keys, holds one and a half.
    WriteText("_Cut.track", std::string("\x03\0\0\0\x08\0\0\0\0\0\x80\x3f\x01\x10\0\0", 16));
    // A truncated file is not an error. The dump reports the damage and still prints the key it
    // could read, at 1:2, and exits 0.
    ProgramRun damaged = Run("--dump _Cut.track");
    EXPECT_EQ(damaged.exitCode, 0);
    EXPECT_NE(damaged.out.find("damaged"), std::string::npos) << damaged.out;
    EXPECT_NE(damaged.out.find("1:2"), std::string::npos) << damaged.out;

    // A file that cannot be read at all exits 1 and names itself on stderr.
    ProgramRun missing = Run("--dump _Absent.track");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("_Absent.track"), std::string::npos);
}

// Neither a source nor a track file is read unless it is a regular file of sane size: anything else
// is refused at once, by name, with exit 1, and nothing is written.
TEST_F(TracksTool, WhatIsNotAFileToReadIsRefused)
{
    // A FIFO with no writer would block a plain open for reading. The tool must refuse it by its
    // type instead of waiting.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    WriteText("huge", "");
    // Shift binds tighter than |, so the size is (16 << 20) | 1 = 16777217 bytes, one byte over 16
    // MiB.
    fs::resize_file(dir / "huge", std::size_t(16) << 20 | 1);
    fs::create_directory(dir / "folder");
    struct Case
    {
        const char* path;
        const char* reason;
    } cases[] = {
        {"folder", "is a directory"},
        {"fifo", "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {"huge", "is larger than"},
    };
    // Both reading paths are checked, the track-file dump and the source compile, against the same
    // four kinds of path.
    for (const char* mode : {"--dump", "--out out"})
        for (const Case& c : cases)
        {
            ProgramRun run = Run(std::string(mode) + " " + c.path);
            EXPECT_EQ(run.exitCode, 1) << mode << " " << c.path;
            // The message quotes the path and then gives the reason, for example "\"fifo\": is not
            // a regular file".
            EXPECT_NE(run.err.find("\"" + std::string(c.path) + "\": " + c.reason), std::string::npos)
                << mode << " " << c.path << "\n" << run.err;
            // Nothing reaches stdout, and after both modes no out folder exists.
            EXPECT_TRUE(run.out.empty()) << mode << " " << c.path << "\n" << run.out;
        }
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// What compiles but would not play as written is a warning at its line: the files are still written.
TEST_F(TracksTool, NamesTheDemoDoesNotReadAndKeysAfterItsEndAreWarnings)
{
    // At 32 rows per bar, 38:4.625 is 1184 + 29 = row 1213, and 38:4.75 is row 1214. Only the
    // second lies past the demo's end at row 1213.33. The last two tracks are near-misses of the
    // demo's track names.
    WriteText("late.tracks", "track \"EyeYaw\"\n"
                             "    1:1     0   linear\n"
                             "    38:4.625 1  step     # row 1213, the last the demo shows\n"
                             "    38:4.75  2  step     # row 1214, after 65 s\n"
                             "track \"Eye yaw\"\n"
                             "    1:1     0   step\n"
                             "track \"Blom Wet\"\n"
                             "    1:1     0   step\n");
    // Warnings do not stop the compile: the exit code is 0 and all three files are written.
    ProgramRun run = Run("--out out late.tracks");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FilesIn("out"), (std::set<std::string>{"_EyeYaw.track", "_Eye yaw.track", "_Blom Wet.track"}));
    const char* const warnings[] = {
        "late.tracks:4: warning: key at row 1214 (38:4.75) lies after the end of the demo (65.0 s, row 1213.33)",
        "late.tracks:5: warning: the demo has no track \"Eye yaw\"; the closest is \"EyeYaw\"",
        "late.tracks:7: warning: the demo has no track \"Blom Wet\"; the closest is \"Bloom Wet\"",
    };
    for (const char* warning : warnings)
        EXPECT_NE(run.err.find(warning), std::string::npos) << warning << "\n" << run.err;
    EXPECT_EQ(run.err.find("late.tracks:3:"), std::string::npos) << run.err;
}

TEST_F(TracksTool, OptionsAndUsage)
{
    // The short -h must behave like --help, and the usage must explain the BAR:BEAT notation.
    for (const char* asking : {"--help", "-h"})
    {
        ProgramRun help = Run(asking);
        EXPECT_EQ(help.exitCode, 0) << asking;
        EXPECT_NE(help.out.find("BAR:BEAT"), std::string::npos) << asking;
    }
    ProgramRun version = Run("--version");
    EXPECT_EQ(version.exitCode, 0);
    // The version line must begin with the tool's name and the product in parentheses.
    EXPECT_EQ(version.out.find("kelvorandum-tracks (Kelvorandum) "), 0u) << version.out;
    struct Case
    {
        const char* arguments;
        int exitCode;
    } cases[] = {
        {"--frobnicate show.tracks", 2}, {"", 2},           {"a.tracks b.tracks", 2}, {"--out", 2},
        {"--out= show.tracks", 2},       {"--dump", 2},     {"--check=yes show.tracks", 2},
        {"absent.tracks", 1},
    };
    for (const Case& c : cases)
    {
        ProgramRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
        // Every refusal must explain itself on stderr. Only usage errors also point at --help.
        EXPECT_FALSE(run.err.empty()) << c.arguments;
        if (c.exitCode == 2)
        {
            EXPECT_NE(run.err.find("Try 'kelvorandum-tracks --help'."), std::string::npos) << c.arguments;
        }
    }
}

namespace
{
    // A PNG's size, from its header.
    std::pair<int, int> PngSize(const std::string& bytes)
    {
        // A PNG starts with a signature whose bytes 1 to 3 are "PNG", followed by the IHDR chunk.
        // Shorter or other data yields {0, 0}.
        if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
            return {0, 0};
        auto big = [&](std::size_t at) {
            // Each byte is cast to unsigned char first, so a byte of 0x80 or above does not
            // sign-extend into the upper bits.
            return int((unsigned char)bytes[at]) << 24 | int((unsigned char)bytes[at + 1]) << 16 |
                   int((unsigned char)bytes[at + 2]) << 8 | int((unsigned char)bytes[at + 3]);
        };
        // Per the PNG format, width and height are big-endian 32-bit values at offsets 16 and 20.
        return {big(16), big(20)};
    }

    // The fixture's lines with line `at` (from 1) replaced, or removed when text is null.
    std::string Edited(std::string text, int at, const char* replacement)
    {
        // Walks past at-1 newlines to reach the start of line at. Every line of the text must end
        // in '\n'.
        std::size_t begin = 0;
        for (int line = 1; line < at; ++line)
            begin = text.find('\n', begin) + 1;
        // end lies just past the line's own newline, so a null replacement removes the line
        // completely, newline included.
        std::size_t end = text.find('\n', begin) + 1;
        // A replacement holding its own '\n' stands for several lines. This is how a new key is
        // inserted after an existing one.
        return text.replace(begin, end - begin, replacement != nullptr ? std::string(replacement) + "\n" : "");
    }
}

// --set and --delete change the one line in place, keeping its columns and comment; words after
// them are taken as they stand, so negative rows and values need no "--".
TEST_F(TracksTool, SetAndDeleteEditTheSourceInPlace)
{
    struct Case
    {
        const char* arguments;
        std::string expected;
        const char* says;
    } cases[] = {
        {"--set show.tracks 'Rotation Time' 2:1 3 linear",
         Edited(choreography, 8, "    2:1     3     linear     # row 32"),
         "show.tracks:8: \"Rotation Time\" 2:1: 3 linear (was 1 smooth)"},
        {"--set show.tracks 'rotation time' -8 -1.5 ramp", Edited(choreography, 14, "    -8      -1.5  ramp"),
         "show.tracks:14: \"rotation time\" -8: -1.5 ramp (was 5 step)"},
        {"--set show.tracks Example 1:3 0.5 step",
         Edited(choreography, 4, "    1:2   1    step\n    1:3   0.5  step"), "show.tracks:5: \"Example\" 1:3: 0.5 step (new key)"},
        {"--delete show.tracks 'Rotation Time' 84", Edited(choreography, 11, nullptr),
         "show.tracks:11: \"Rotation Time\" 3:3.5: deleted (was -2.5 linear)"},
    };
    for (const Case& c : cases)
    {
        WriteText("show.tracks", choreography);
        // Each case starts from a fresh copy of the choreography, so the edits do not accumulate.
        ProgramRun run = Run(c.arguments);
        ASSERT_EQ(run.exitCode, 0) << c.arguments << "\n" << run.err;
        // The expected text keeps the old columns: the new value is padded to the old value's
        // width and the trailing comment stays.
        EXPECT_EQ(ReadWholeFile((dir / "show.tracks").string()), c.expected) << c.arguments;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.arguments << "\n" << run.out;
        EXPECT_FALSE(fs::exists(dir / "Data")) << "compiled only when asked: " << c.arguments;
    }

    // With --out, the edited source is compiled too.
    WriteText("show.tracks", choreography);
    // Options may follow the edit's words. A trailing --out compiles the source once it has been
    // edited.
    ProgramRun run = Run("--set show.tracks Example 1:2 -4 step --out out");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Zero-initialised so that Load starts from an empty track.
    SyncTrack example{};
    // Load returns 0 on success. The keys it fills are released with free at the end of the test.
    ASSERT_EQ(example.Load((dir / "out" / "_Example.track").c_str()), 0);
    ASSERT_EQ(example.keyCount, 2);
    // Example's second key, at 1:2, now holds the edited -4.
    EXPECT_EQ(example.keys[1].value, -4.0f);
    std::free(example.keys);
}

// A refused edit is named, with the source's line where it has one, and writes nothing at all.
TEST_F(TracksTool, RefusedEditsWriteNothing)
{
    struct Case
    {
        const char* arguments;
        int exitCode;
        const char* says;
    } cases[] = {
        {"--delete show.tracks Example 1:4", 2, "show.tracks: error: track \"Example\" has no key at row 24 (1:4)"},
        {"--set show.tracks example 1:1 0 step", 2, "show.tracks: error: the source has no track \"example\""},
        {"--set show.tracks Example 1:5 0 step", 2, "beats run from 1 to 4"},
        {"--set show.tracks Example 1:1 zero step", 2, "bad number 'zero'"},
        {"--set show.tracks Example 1:1 0 steep", 2, "unknown interpolation 'steep'"},
        {"--set bad.tracks A 1:1 0 step", 2, "bad.tracks:2: error: bad number 'x'"},
        {"--set show.tracks Example 1:1 0", 2, "--set needs SOURCE TRACK POSITION VALUE INTERP"},
        {"--delete show.tracks Example", 2, "--delete needs SOURCE TRACK POSITION"},
        {"--delete show.tracks Example 1:1 extra", 2, "unexpected 'extra'"},
        {"--delete show.tracks Example 1:1 --delete show.tracks Example 1:2", 2, "one --set or --delete"},
        {"--delete show.tracks Example 1:1 --dump", 2, "one at a time"},
        {"--set absent.tracks Example 1:1 0 step", 1, "\"absent.tracks\""},
    };
    WriteText("bad.tracks", "track \"A\"\n  1:1 x step\n");
    for (const Case& c : cases)
    {
        WriteText("show.tracks", choreography);
        // Every case appends --out, so a refused edit must also leave the compile undone.
        ProgramRun run = Run(std::string(c.arguments) + " --out out");
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments << "\n" << run.err;
        // The source stays byte for byte as written before the run.
        EXPECT_EQ(ReadWholeFile((dir / "show.tracks").string()), choreography) << c.arguments;
        EXPECT_FALSE(fs::exists(dir / "out")) << c.arguments;
        // The working folder holds only the two sources afterwards: no backup, temporary or output
        // remains.
        EXPECT_EQ(FilesIn("."), (std::set<std::string>{"bad.tracks", "show.tracks"})) << c.arguments;
    }
}

TEST_F(TracksTool, PlotDrawsTheChosenTracksAsAPng)
{
    WriteText("show.tracks", choreography);
    // The music sits in the source tree, so the waveform can be decoded.
    const std::string music = std::string("--music '") + KELVO_SOURCE_DIR + "/" + DemoTracks::musicFile + "'";
    ProgramRun all = Run("--plot show.tracks --out all.png " + music);
    ASSERT_EQ(all.exitCode, 0) << all.err;
    // No mention of the waveform means the music was decoded.
    EXPECT_EQ(all.err.find("waveform"), std::string::npos) << all.err;
    std::pair<int, int> allSize = PngSize(ReadWholeFile((dir / "all.png").string()));
    // The picture is 1600 pixels wide, whatever the tracks.
    EXPECT_EQ(allSize.first, 1600);

    // Fewer lanes, in the order asked; from compiled files as from the source.
    ProgramRun two = Run("--plot show.tracks --out two.png --tracks 'rotation time,Example' " + music);
    ASSERT_EQ(two.exitCode, 0) << two.err;
    std::pair<int, int> twoSize = PngSize(ReadWholeFile((dir / "two.png").string()));
    EXPECT_EQ(twoSize.first, 1600);
    // Two lanes instead of three, so the picture is shorter.
    EXPECT_LT(twoSize.second, allSize.second) << "one lane fewer";
    ASSERT_EQ(Run("--out out show.tracks").exitCode, 0);
    ProgramRun files = Run("--plot out/_Example.track 'out/_rotation time.track' --out files.png " + music);
    ASSERT_EQ(files.exitCode, 0) << files.err;
    // The two compiled files give the same picture size as the same two tracks chosen from the
    // source.
    EXPECT_EQ(PngSize(ReadWholeFile((dir / "files.png").string())), twoSize);

    // The score's voices add a lane each under the tracks.
    const std::string score = std::string(" --score '") + KELVO_SOURCE_DIR + "/content/pell00r-wirlow.score'";
    ProgramRun voices =
        Run("--plot show.tracks --out voices.png --tracks 'rotation time,Example' --voices kick,lead" + score + " " + music);
    ASSERT_EQ(voices.exitCode, 0) << voices.err;
    std::pair<int, int> voicesSize = PngSize(ReadWholeFile((dir / "voices.png").string()));
    // Two voice lanes must add more than 2 × 40 pixels to the height of the two-track picture.
    EXPECT_GT(voicesSize.second, twoSize.second + 2 * 40);
    WriteText("bad.score", "tempo 120\npattern p\n  x y\nend\n");

    // Without the music the plot is still drawn, and the missing waveform is said.
    ProgramRun silent = Run("--plot show.tracks --out silent.png --music absent.mp3");
    // A missing music file is not an error. The plot is drawn, and a warning names the file it
    // could not decode.
    EXPECT_EQ(silent.exitCode, 0) << silent.err;
    EXPECT_NE(silent.err.find("warning: no waveform: cannot decode \"absent.mp3\""), std::string::npos) << silent.err;

    struct Case
    {
        const char* arguments;
        int exitCode;
        const char* says;
    } refused[] = {
        {"--plot show.tracks --out x.png --tracks Example,Nope", 2, "show.tracks: error: no track \"Nope\" to plot"},
        {"--plot bad.tracks --out x.png", 2, "bad.tracks:2: error: bad number 'x'"},
        {"--plot show.tracks --out x.jpg", 2, "give --out FILE.png"},
        {"--plot show.tracks", 2, "give --out FILE.png"},
        {"--plot show.tracks out/_Example.track --out x.png", 2, "one source, or track files"},
        {"--plot out/_Absent.track --out x.png", 1, "out/_Absent.track"},
        {"--plot show.tracks --out missing/x.png", 1, "cannot write \"missing/x.png\""},
        {"--tracks Example show.tracks", 2, "go with --plot"},
        {"--voices kick show.tracks", 2, "go with --plot"},
        {"--plot show.tracks --out x.png --voices kick,nope --score bad.score", 2, "bad.score:3: error:"},
    };
    WriteText("bad.tracks", "track \"A\"\n  1:1 x step\n");
    // An unknown voice in a valid score is refused with exit 2 before any picture is written.
    ProgramRun noVoice = Run("--plot show.tracks --out x.png --voices kick,nope" + score + " " + music);
    EXPECT_EQ(noVoice.exitCode, 2);
    EXPECT_NE(noVoice.err.find("error: no voice \"nope\" in the score"), std::string::npos) << noVoice.err;
    EXPECT_FALSE(fs::exists(dir / "x.png"));
    for (const Case& c : refused)
    {
        // The music is appended to every case, so a refusal never comes from a missing waveform.
        ProgramRun run = Run(std::string(c.arguments) + " " + music);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments << "\n" << run.err;
        // A refused plot writes no picture and creates no missing folder for one.
        EXPECT_FALSE(fs::exists(dir / "x.png")) << c.arguments;
        EXPECT_FALSE(fs::exists(dir / "missing")) << c.arguments;
    }
}

// The demo truncates "Part" into its list of one effect: a value it reaches that selects none stops
// it with an error. That is a warning at the key's line for --check and an error that writes
// nothing for --out; a curve is followed between keys and up to the end, not beyond.
TEST_F(TracksTool, PartValuesThatSelectNoEffect)
{
    // Going by the truncation the comment above describes, only values that truncate to 0 select
    // the one effect. For example, 0.99 and -0.5 both truncate to 0, so the smooth curve of case 5
    // stays valid, while 1 and -1 do not. Bar 17 is row 512, and bar 40 is row 1248, past the
    // demo's end at row 1213.33.
    struct Case
    {
        const char* keys;
        int line; // the line named, 0 for none
    } cases[] = {
        {"    1:1   0     step\n    17:1  1     step\n", 3},
        {"    1:1   -1    step\n", 2},
        {"    1:1   0     linear\n    17:1  2     step\n", 3},    // moves toward 2: past 1 before bar 17
        {"    1:1   0     linear\n    40:1  5     step\n", 3},    // after the end, but reached on the way
        {"    1:1   0.99  smooth\n    17:1  -0.5  step\n", 0},
        {"    1:1   0     step\n    40:1  5     step\n", 0},      // held at 0 to the end
        {"    -8    3     step\n    1:1   0     step\n", 0},      // before the start
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keys);
        WriteText("part.tracks", std::string("track \"Part\"\n") + c.keys);
        // The out folder is cleared so that each case's compile starts from no output.
        fs::remove_all(dir / "out");
        ProgramRun check = Run("--check part.tracks");
        ProgramRun out = Run("--out out part.tracks");
        // --check only warns, so it exits 0 even when an effect is missed.
        EXPECT_EQ(check.exitCode, 0) << check.err;
        std::string at = "part.tracks:" + std::to_string(c.line) + ": ";
        if (c.line == 0)
        {
            EXPECT_EQ(check.err.find("selects no effect"), std::string::npos) << check.err;
            EXPECT_EQ(out.exitCode, 0) << out.err;
            continue;
        }
        EXPECT_NE(check.err.find(at + "warning: \"Part\" "), std::string::npos) << check.err;
        EXPECT_NE(check.err.find("selects no effect"), std::string::npos) << check.err;
        // The same fault makes --out fail with exit 2, name the line as an error and create no out
        // folder.
        EXPECT_EQ(out.exitCode, 2) << out.err;
        EXPECT_NE(out.err.find(at + "error: \"Part\" "), std::string::npos) << out.err;
        EXPECT_FALSE(fs::exists(dir / "out"));
    }

    // The same made by an edit: with --out refused whole, the source untouched; without, a warning.
    WriteText("show.tracks", std::string(choreography) + "track \"Part\"\n    1:1 0 step\n");
    fs::remove_all(dir / "out");
    ProgramRun refused = Run("--set show.tracks Part 17:1 1 step --out out");
    EXPECT_EQ(refused.exitCode, 2) << refused.err;
    EXPECT_NE(refused.err.find("show.tracks:18: error: \"Part\" 1 at row 512 (17:1) selects no effect"),
              std::string::npos) << refused.err;
    EXPECT_EQ(ReadWholeFile((dir / "show.tracks").string()), std::string(choreography) + "track \"Part\"\n    1:1 0 step\n");
    EXPECT_FALSE(fs::exists(dir / "out"));
    // Without --out the same edit is saved and only warned about.
    ProgramRun warned = Run("--set show.tracks Part 17:1 1 step");
    EXPECT_EQ(warned.exitCode, 0) << warned.err;
    EXPECT_NE(warned.err.find("show.tracks:18: warning: \"Part\" 1"), std::string::npos) << warned.err;
}

TEST_F(TracksTool, ASourceWithoutTheDemosTracksIsAWarning)
{
    for (const char* text : {"", "# only a comment\n", "track \"Example\"\n    1:1 0 step\n"})
    {
        WriteText("none.tracks", text);
        ProgramRun run = Run("--out out none.tracks");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find("none.tracks:1: warning: none of the demo's 40 tracks is here"), std::string::npos)
            << text << "\n" << run.err;
    }
}

// --set and --delete refuse a read-only source, as editors do, and keep the owner of one they change.
TEST_F(TracksTool, ReadOnlySourcesAreRefusedAndOwnersKept)
{
    WriteText("show.tracks", choreography);
    const std::string source = (dir / "show.tracks").string();
    // The source is made read-only (0444) before any edit is tried.
    ASSERT_EQ(chmod(source.c_str(), 0444), 0);
    for (const char* edit : {"--set show.tracks Example 1:3 5 step", "--delete show.tracks Example 1:2"})
    {
        ProgramRun run = Run(edit);
        EXPECT_EQ(run.exitCode, 1) << edit;
        EXPECT_NE(run.err.find("cannot save \"show.tracks\": it is read-only"), std::string::npos) << run.err;
        // A refused edit changes neither the text nor the mode. The tool does not force its way
        // through the permissions.
        EXPECT_EQ(ReadWholeFile(source), choreography);
        struct stat info;
        ASSERT_EQ(stat(source.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0444u);
    }
    // Made writable again, both for the ownership check and so the scratch folder can be cleaned.
    ASSERT_EQ(chmod(source.c_str(), 0640), 0);
    if (geteuid() != 0)
        return; // only root can give the file to someone else
    // Arbitrary uid and gid. After the edit the file must still carry them, along with its 0640
    // mode.
    ASSERT_EQ(chown(source.c_str(), 4321, 8765), 0);
    ProgramRun run = Run("--set show.tracks Example 1:3 5 step --out out");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    struct stat info;
    ASSERT_EQ(stat(source.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 8765u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

namespace
{
    // What a folder holds besides its files: temporaries and journals of a write.
    std::set<std::string> Hidden(const fs::path& folder)
    {
        // Names starting with a dot or ending in .tmp are counted as leftovers of an interrupted
        // or refused write.
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string()[0] == '.' || entry.path().extension() == ".tmp")
                names.insert(entry.path().filename().string());
        return names;
    }
}

// The source and its track files change together or not at all: a track file that cannot be
// replaced, or an output that cannot be written, leaves every old file, the source too.
TEST_F(TracksTool, SourceAndTrackFilesChangeTogetherOrNotAtAll)
{
    WriteText("show.tracks", choreography);
    ASSERT_EQ(Run("--out out show.tracks").exitCode, 0);
    const std::string oldRotation = ReadWholeFile((dir / "out" / "_Rotation Time.track").string());
    // A folder now stands where _Example.track was, so that file cannot be replaced.
    fs::remove(dir / "out" / "_Example.track");
    fs::create_directory(dir / "out" / "_Example.track");
    // A regular file named "file" makes both --out file and --out file/below unwritable.
    WriteText("file", "not a folder");
    struct Case
    {
        const char* arguments;
        const char* says;
    } cases[] = {
        {"--set show.tracks 'Rotation Time' 1:1 9 step --out out", "cannot replace \"out/_Example.track\""},
        {"--set show.tracks 'Rotation Time' 1:1 9 step --out file", "cannot write \"file/_"},
        {"--set show.tracks 'Rotation Time' 1:1 9 step --out file/below", "\"file/below\""},
    };
    for (const Case& c : cases)
    {
        ProgramRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments << "\n" << run.err;
        // Source, track file and folders are checked after every case: old contents and no
        // leftovers.
        EXPECT_EQ(ReadWholeFile((dir / "show.tracks").string()), choreography) << c.arguments;
        EXPECT_EQ(ReadWholeFile((dir / "out" / "_Rotation Time.track").string()), oldRotation) << c.arguments;
        EXPECT_EQ(Hidden(dir), std::set<std::string>{}) << c.arguments;
        EXPECT_EQ(Hidden(dir / "out"), std::set<std::string>{}) << c.arguments;
    }
    // The plain compile is refused the same way.
    WriteText("changed.tracks", std::string(choreography) + "track \"Flash\"\n    1:1 1 step\n");
    ProgramRun run = Run("--out out changed.tracks");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_FALSE(fs::exists(dir / "out" / "_Flash.track"));
    EXPECT_EQ(ReadWholeFile((dir / "out" / "_Rotation Time.track").string()), oldRotation);
}

// A tool killed at each of its renames in turn (a real process, SIGKILL): the next run finds the
// source and the track files of one version, the old one before the change was made, the new one
// after, and nothing left beside them.
TEST_F(TracksTool, AWriteKilledAtAnyRenameIsFinishedOrUndoneByTheNextRun)
{
    const char* preloaded = std::getenv("LD_PRELOAD");
    // Existing LD_PRELOAD entries are kept, joined by a colon, before the library that kills the
    // process at a chosen rename.
    std::string preload = std::string(preloaded != nullptr && *preloaded != '\0' ? std::string(preloaded) + ":" : "") +
                          KILL_AT_RENAME;
    const std::string edit = "--set show.tracks 'Rotation Time' 1:1 9 step --out out";
    // The journal, then the source and three track files: five renames; the sixth run is not stopped.
    for (int at = 1; at <= 6; ++at)
    {
        SCOPED_TRACE("killed at rename " + std::to_string(at));
        fs::remove_all(dir / "out");
        fs::remove_all(dir / "fresh");
        WriteText("show.tracks", choreography);
        ASSERT_EQ(Run("--out out show.tracks").exitCode, 0);
        ProgramRun killed = RunProgram("KELVO_KILL_AT_RENAME=" + std::to_string(at) + " LD_PRELOAD='" + preload +
                                           "' '" + tool + "' " + edit,
                                       dir.string(), 60);
        // Only the run that was not killed may exit 0.
        EXPECT_EQ(killed.exitCode == 0, at == 6) << killed.exitCode << " " << killed.err;

        // This next run is what finishes or undoes the interrupted write. It must succeed every
        // time.
        ProgramRun next = Run("--check show.tracks");
        ASSERT_EQ(next.exitCode, 0) << next.err;
        std::string source = ReadWholeFile((dir / "show.tracks").string());
        // Killed at the journal's own rename, the change has not begun and the source stays old.
        // From the second rename on, the new source is in place.
        EXPECT_EQ(source == choreography, at == 1) << "the change is made once its journal is in place";
        // A fresh compile of whichever source survived must match out file for file. This shows
        // the track files belong to the same version as the source.
        ASSERT_EQ(Run("--out fresh show.tracks").exitCode, 0);
        for (const std::string& name : FilesIn("fresh"))
            EXPECT_EQ(ReadWholeFile((dir / "out" / name).string()), ReadWholeFile((dir / "fresh" / name).string()))
                << name;
        EXPECT_EQ(Hidden(dir), std::set<std::string>{});
        EXPECT_EQ(Hidden(dir / "out"), std::set<std::string>{});
    }
}

// A key far beyond the demo's end, which --check accepts, still plots at once: the grid is bounded
// by the picture's width, not by the span. A real process with a bounded wait, as is the FIFO.
TEST_F(TracksTool, PlotOfAFarKeyIsBoundedByThePicture)
{
    // 2147483647 and -2147483648 are the largest and smallest 32-bit rows, so the span runs from
    // one extreme of the row range to the other.
    WriteText("far.tracks", "track \"EyeYaw\"\n    1:1 0 linear\n    2147483647 1 step\n"
                            "track \"Part\"\n    -2147483648 0 step\n");
    ASSERT_EQ(Run("--check far.tracks").exitCode, 0);
    // The music a FIFO: refused at once, the plot drawn without its waveform.
    ASSERT_EQ(mkfifo((dir / "fifo.mp3").c_str(), 0644), 0);
    // Run directly rather than through Run, so the wait is bounded at 60 and a hang over the FIFO
    // or the span fails the test instead of stalling it.
    ProgramRun run = RunProgram("'" + tool + "' --plot far.tracks --out far.png --music fifo.mp3", dir.string(), 60);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("no waveform: cannot decode \"fifo.mp3\": is not a regular file"), std::string::npos)
        << run.err;
    // The width stays 1600 however far the keys reach.
    EXPECT_EQ(PngSize(ReadWholeFile((dir / "far.png").string())).first, 1600);
}
