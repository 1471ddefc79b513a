// kelvorandum-capture run as a user runs it: stills that are exact and repeatable, the
// letterboxed window, a short video with its music, the flash check on a range, hits on the
// frame of the beat, and refusals that leave nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DemoTracks.h"
#include "RunProgram.h"
#include "ScratchFolder.h"
#include "StbImage.h"

namespace fs = std::filesystem;

namespace
{
    // The tool is run from the build folder; every test reaches it only through Capture or by
    // prefixing this path to a shell command of its own.
    const std::string capture = std::string(KELVO_BINARY_DIR) + "/kelvorandum-capture";
    const std::string sourceDir = KELVO_SOURCE_DIR;

    // Holds a decoded image as rows of four bytes per pixel (red, green, blue, alpha), because
    // Load always asks stb_image for four channels. At gives the first byte of pixel (x, y)
    // without a bounds check; for example, (2, 1) in a 1024-wide image starts at byte (1 * 1024 +
    // 2) * 4 = 4104.
    struct Image
    {
        int width = 0, height = 0;
        std::vector<unsigned char> rgba;
        const unsigned char* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    };

    // Converts every PNG to RGBA whatever its own channel count, so callers can step by 4. When
    // stbi_load returns null, the Image stays 0 by 0 with empty pixels, which later width checks
    // or rgba.empty() catch.
    Image Load(const fs::path& path)
    {
        Image image;
        int channels = 0;
        unsigned char* pixels = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
        if (pixels != nullptr)
        {
            // Copies the pixels out and frees the stb buffer, so Image owns its bytes and nothing
            // leaks.
            image.rgba.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height * 4);
            stbi_image_free(pixels);
        }
        return image;
    }

    // Returns the standard deviation of each pixel's mean of red, green and blue, ignoring alpha,
    // computed as sqrt(E[v²] − E[v]²). A single flat colour gives 0, so the tests' threshold of 10
    // tells a rendered picture from a blank or solid frame. An empty image divides by zero and
    // gives NaN, which fails any "greater than" check.
    double BrightnessSpread(const Image& image)
    {
        double sum = 0.0, squares = 0.0;
        size_t count = image.rgba.size() / 4;
        for (size_t i = 0; i < count; ++i)
        {
            double value = (image.rgba[i * 4] + image.rgba[i * 4 + 1] + image.rgba[i * 4 + 2]) / 3.0;
            sum += value;
            squares += value * value;
        }
        double mean = sum / count;
        return std::sqrt(squares / count - mean * mean);
    }

    class CaptureTest : public ::testing::Test
    {
    protected:
        // Stops a test before it runs the tool when the scratch folder has no path.
        void SetUp() override { ASSERT_FALSE(folder.empty()); }

        // Joins the arguments onto the binary path as one command line. The 280 is passed exactly
        // as the strobe test passes it when it runs the tool from another folder.
        ProgramRun Capture(const std::string& arguments)
        {
            return RunProgram(capture + " " + arguments, sourceDir, 280);
        }

        // Counts the direct entries of a folder, whether files, folders or links, without
        // recursing. A folder that does not exist counts as 0, so refusals can be checked to have
        // created nothing.
        size_t FilesIn(const fs::path& where)
        {
            if (!fs::exists(where))
                return 0;
            return static_cast<size_t>(std::distance(fs::directory_iterator(where), fs::directory_iterator()));
        }

        // scratch is declared before folder so that it is constructed first; folder is a reference
        // into it and would bind to an unbuilt object if the two were swapped.
        ScratchFolder scratch{"kelvo-capture"};
        const fs::path& folder = scratch.Path();
    };
}

TEST_F(CaptureTest, MomentsAreExactAndRepeatable)
{
    fs::path stills = folder / "stills";
    // Stills are numbered 000000.png upward in the order the moments are given. The repeated 21.5
    // is not merged, so it becomes the third file.
    ProgramRun run = Capture("--at 21.5 --at 47 --at 21.5 --out " + stills.string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(FilesIn(stills), 3u);
    std::string first = ReadWholeFile((stills / "000000.png").string());
    std::string other = ReadWholeFile((stills / "000001.png").string());
    std::string again = ReadWholeFile((stills / "000002.png").string());
    EXPECT_EQ(first, again) << "the same moment gives the same bytes";
    EXPECT_NE(first, other);

    // Without --window or --size, a still is 1280 by 720.
    Image frame = Load(stills / "000000.png");
    EXPECT_EQ(frame.width, 1280);
    EXPECT_EQ(frame.height, 720);
    EXPECT_GT(BrightnessSpread(frame), 10.0) << "a picture, not a flat colour";

    // A second run of the tool agrees with the first.
    fs::path rerun = folder / "rerun";
    // A fresh output folder in a separate process must reproduce the first still byte for byte,
    // not just within one run.
    ASSERT_EQ(Capture("--at 21.5 --out " + rerun.string()).exitCode, 0);
    EXPECT_EQ(ReadWholeFile((rerun / "000000.png").string()), first);
}

TEST_F(CaptureTest, WindowPictureIsLetterboxed)
{
    fs::path stills = folder / "window";
    ProgramRun run = Capture("--window --at 30 --out " + stills.string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Image window = Load(stills / "000000.png");
    ASSERT_EQ(window.width, 1024);
    ASSERT_EQ(window.height, 768);
    // At 1024 wide, a 16:9 picture is 576 tall, leaving (768 − 576) / 2 = 96 black rows at the top
    // and the bottom. Rows 0, 50 and 95 sample the upper band and rows 672, 700 and 767 the lower,
    // each across all 1024 columns, with alpha ignored.
    bool bandsBlack = true;
    for (int y : {0, 50, 95, 672, 700, 767})
        for (int x = 0; x < 1024; ++x)
            bandsBlack = bandsBlack && window.At(x, y)[0] == 0 && window.At(x, y)[1] == 0 && window.At(x, y)[2] == 0;
    EXPECT_TRUE(bandsBlack) << "96 black rows above and below the 1024 x 576 picture";
    Image inner;
    inner.width = 1024;
    inner.height = 576;
    // Byte offsets 96 * 1024 * 4 up to 672 * 1024 * 4 cover exactly the 576 rows from 96 to 671,
    // the picture between the bands.
    inner.rgba.assign(window.rgba.begin() + 96 * 1024 * 4, window.rgba.begin() + 672 * 1024 * 4);
    EXPECT_GT(BrightnessSpread(inner), 10.0);
}

TEST_F(CaptureTest, RangeOfFramesBecomesAVideoWithMusic)
{
    fs::path sequence = folder / "sequence";
    // 60000/1001 is about 59.94 fps. Over 0.1 s that is about 5.99 frame intervals, and the end is
    // not a frame of its own, which gives six stills.
    ASSERT_EQ(Capture("--fps 60000/1001 --from 10 --to 10.1 --out " + sequence.string()).exitCode, 0);
    EXPECT_EQ(FilesIn(sequence), 6u) << "10.0 up to 10.1 at 59.94 fps";

    fs::path video = folder / "clip.mp4";
    // At 10 fps, 20 up to 20.5 s gives frames at 20.0, 20.1, 20.2, 20.3 and 20.4; the end at 20.5
    // is excluded, so there are 5. The summary on stdout gives the size, the frame count, the
    // length to three decimals, then a bitrate.
    ProgramRun run = Capture("--fps 10 --from 20 --to 20.5 --out " + video.string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("1280x720, 5 frames, 0.500 s, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" Mbit/s"), std::string::npos) << run.out;
    ASSERT_TRUE(fs::exists(video));
    // The folder holds only the sequence folder and clip.mp4.
    EXPECT_EQ(FilesIn(folder), 2u) << "no partial file is left behind";
    // With csv=p=0, ffprobe prints one line per stream. The video line reads h264,1280,720 and the
    // audio line carries aac, so both finds search the same output. ffprobe has to be on PATH.
    ProgramRun probe = RunProgram("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '" +
                                      video.string() + "'",
                                  sourceDir);
    EXPECT_NE(probe.out.find("h264,1280,720"), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("aac"), std::string::npos) << probe.out;
    // Progress goes to stderr as "frame N/M", here ending at 5/5.
    EXPECT_NE(run.err.find("frame 5/5, "), std::string::npos) << "a progress line in a log: " << run.err;

    // Scaled for upload: the window's 4:3 picture keeps its shape inside a 16:9 video.
    fs::path scaled = folder / "scaled.mp4";
    // 0.2 s at 10 fps makes 2 frames. --size sets the video's shape, and the 4:3 window picture is
    // fitted inside it.
    ProgramRun small = Capture("--window --fps 10 --from 20 --to 20.2 --size 640x360 --preset ultrafast --crf 30 --out " +
                               scaled.string());
    ASSERT_EQ(small.exitCode, 0) << small.err;
    EXPECT_NE(small.out.find("640x360, 2 frames"), std::string::npos) << small.out;
    probe = RunProgram("ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 '" +
                           scaled.string() + "'",
                       sourceDir);
    // -select_streams v leaves only the video stream, so the output must be exactly one line.
    EXPECT_EQ(probe.out, "640,360\n");
    // The folder now holds sequence, clip.mp4 and scaled.mp4.
    EXPECT_EQ(FilesIn(folder), 3u);
}

// The drop's downbeat, where the crash, the kick and the cut land together, passes without writing a
// file; the same frames under a Flash track that strobes more than four times a second fail, and the
// failing second is named.
TEST_F(CaptureTest, FlashCheckPassesTheDropAndNamesAStrobe)
{
    // 27 up to 28 s at 30 fps is 30 frames. There is no --out, so the check renders without saving
    // anything.
    ProgramRun run = Capture("--fps 30 --from 27 --to 28 --check-flashes");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("flash check passed: 30 frames"), std::string::npos) << run.out;

    // The production's Data/ with the Flash track replaced: white every other quarter beat.
    const fs::path strobe = folder / "strobe";
    // The strobe folder mirrors the production's Data/ through symlinks, skipping _Flash.track, so
    // the compiled strobe track can take its place while every other track stays the real one.
    fs::create_directories(strobe / "Data");
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(sourceDir) / "Data"))
        if (entry.path().filename() != "_Flash.track")
            fs::create_symlink(entry.path(), strobe / "Data" / entry.path().filename());
    {
        std::ofstream source(folder / "strobe.tracks");
        source << "track \"Flash\"\n";
        // Covers eight beats across bars 12 and 13: beat / 4 picks the bar and beat % 4 the beat.
        // Each beat gets 1 at its start and at its half, and 0 at its quarter and three-quarter
        // points. Beat 5, for example, writes 13:2 → 1, 13:2.25 → 0, 13:2.5 → 1 and 13:2.75 → 0,
        // which is two white flashes per beat.
        for (int beat = 0; beat < 8; ++beat)
            source << "    " << 12 + beat / 4 << ":" << 1 + beat % 4 << "    1  step\n"
                   << "    " << 12 + beat / 4 << ":" << 1.25 + beat % 4 << "    0  step\n"
                   << "    " << 12 + beat / 4 << ":" << 1.5 + beat % 4 << "    1  step\n"
                   << "    " << 12 + beat / 4 << ":" << 1.75 + beat % 4 << "    0  step\n";
    }
    // Compiles the source with the tracks tool into strobe/Data, which supplies the Flash track
    // left out of the links.
    ProgramRun compile = RunProgram(std::string(TRACKS_TOOL) + " --out '" + (strobe / "Data").string() + "' '" +
                                        (folder / "strobe.tracks").string() + "'",
                                    sourceDir);
    ASSERT_EQ(compile.exitCode, 0) << compile.err;

    // Bar 12 runs from 18.86 to 20.57 s.
    run = RunProgram(capture + " --fps 30 --from 19 --to 20 --check-flashes", strobe.string(), 280);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("flash check failed:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("flashes within a second (general)"), std::string::npos) << run.out;
    // Only Data/ may exist in strobe: a failed check writes no frames and no report file.
    EXPECT_EQ(FilesIn(strobe), 1u) << "only Data/: nothing written without --out";
}

// Hits land on the beat: around a kick of the build and the downbeats of the drop, the second drop
// and the climax, the brightest of the 60 fps frames is the first one at or after the beat, not
// one dimmed and brightening a few frames later.
TEST_F(CaptureTest, HitsPeakOnTheFrameOfTheBeat)
{
    // Beats counted from the start at the music's tempo: bar 9 beat 2, bars 17, 29 and 33 beat 1.
    for (int beat : {33, 64, 112, 128})
    {
        // Converts a beat count to seconds through the tempo. The first 60 fps frame at or after
        // that time is found with ceil, and the 1e-6 keeps a beat lying exactly on a frame from
        // being pushed one frame later by rounding; if seconds * 60 came out as 200.0000001, plain
        // ceil would give 201, but with the epsilon it gives 200.
        double seconds = beat * 60.0 / DemoTracks::beatsPerMinute;
        int beatFrame = static_cast<int>(std::ceil(seconds * 60.0 - 1e-6));
        // The window covers three frames before the beat and five after. Because --to is exclusive
        // (as the 5-frame count for 0.5 s at 10 fps shows), --to at beatFrame + 6 yields frames
        // beatFrame − 3 through beatFrame + 5, which is nine.
        int firstFrame = beatFrame - 3;
        fs::path frames = folder / ("beat-" + std::to_string(beat));
        char range[96];
        // Nine decimals keep each bound close enough to the exact frame time that the tool picks
        // the same frame numbers as this test.
        std::snprintf(range, sizeof range, "--fps 60 --from %.9f --to %.9f", firstFrame / 60.0, (beatFrame + 6) / 60.0);
        ProgramRun run = Capture(std::string(range) + " --out " + frames.string());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ASSERT_EQ(FilesIn(frames), 9u);

        int brightest = -1;
        double brightestLuma = -1.0;
        for (int i = 0; i < 9; ++i)
        {
            char name[16];
            std::snprintf(name, sizeof name, "%06d.png", i);
            Image frame = Load(frames / name);
            ASSERT_FALSE(frame.rgba.empty()) << name;
            double luma = 0.0;
            // Sums Rec. 709 luma weights over every pixel, skipping alpha; only the comparison
            // between frames matters, not the scale.
            for (size_t p = 0; p < frame.rgba.size(); p += 4)
                luma += 0.2126 * frame.rgba[p] + 0.7152 * frame.rgba[p + 1] + 0.0722 * frame.rgba[p + 2];
            // A strict comparison keeps the earliest of equally bright frames.
            if (luma > brightestLuma)
            {
                brightestLuma = luma;
                // The test stores the absolute frame number, not the index within the window, so
                // it can be compared with beatFrame.
                brightest = firstFrame + i;
            }
        }
        EXPECT_EQ(brightest, beatFrame) << "beat at " << seconds << " s";
    }
}

TEST_F(CaptureTest, RefusalsLeaveNothingBehind)
{
    struct Case
    {
        std::string arguments;
        std::string message;
    };
    std::string out = (folder / "out").string();
    // The production's end as the tool writes it, and a moment after it.
    char end[32], later[32];
    // %g gives the end time in the same form the tool prints it in, so the expected message can be
    // built. The later time is 5 s past the end.
    std::snprintf(end, sizeof end, "%g", DemoTracks::endSeconds);
    std::snprintf(later, sizeof later, "%g", DemoTracks::endSeconds + 5.0);
    // Each case must exit with 2 and put its message on stderr. The cases also cover rates that
    // overflow (1e30, INT64_MAX), rates with a zero denominator, and the end time itself given as
    // a moment. The /proc paths cannot be created on Linux, and /proc/version is an existing file
    // rather than a folder.
    const Case cases[] = {
        {"--bogus --out " + out, "unknown option '--bogus'"},
        {"--fps 0 --out " + out, "--fps 0: expected a rate"},
        {"--fps 30/0 --out " + out, "--fps 30/0: expected a rate"},
        {"--fps 1e30/1 --out " + out, "--fps 1e30/1: expected a rate"},
        {"--fps 1e30 --out " + out, "--fps 1e30: expected a rate"},
        {"--fps 60/1e30 --out " + out, "--fps 60/1e30: expected a rate"},
        {"--fps 9223372036854775807/1 --out " + out, "--fps 9223372036854775807/1: expected a rate"},
        {"--fps 1001/1 --out " + out, "at most 1000 frames per second"},
        {"--size 1921x1080 --out " + out + ".mp4", "--size 1921x1080: expected WIDTHxHEIGHT"},
        {"--size 1920 --out " + out + ".mp4", "--size 1920: expected WIDTHxHEIGHT"},
        {"--preset quick --out " + out + ".mp4", "--preset quick: expected an x264 preset"},
        {"--crf 52 --out " + out + ".mp4", "--crf 52: expected a quality from 0 to 51"},
        {"--size 1920x1080 --out " + out, "shape a video: write to FILE.mp4"},
        {"--out " + out + " extra", "unexpected argument 'extra'"},
        {"--from 5 --to 5 --out " + out, "--from must lie before --to"},
        {"--to " + std::string(later) + " --out " + out,
         "--to: the production ends at " + std::string(end) + " s"},
        {"--at " + std::string(end) + " --out " + out,
         "--at: the production ends at " + std::string(end) + " s"},
        {"--at -1 --out " + out, "--at -1: expected seconds"},
        {"--at", "option '--at' needs a value"},
        {"--at 3", "--out DIR or --out FILE.mp4 is required"},
        {"--at 3 --out " + out + ".mp4", "--at captures stills"},
        {"--at 3 --check-flashes", "--check-flashes checks a range of frames"},
        {"--out /proc/kelvorandum/stills", "cannot create the directory '/proc/kelvorandum/stills'"},
        {"--out /proc/kelvorandum.mp4", "its folder is missing or not writable"},
        {"--out /proc/version", "it exists and is not a directory"},
    };
    for (const Case& c : cases)
    {
        ProgramRun run = Capture(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << ": " << run.err;
    }
    // None of the 25 refusals may leave any file or folder behind.
    EXPECT_EQ(FilesIn(folder), 0u);

    // The PATH=/nonexistent prefix applies only to this command. The tool is started by its full
    // path and still runs, but it cannot find ffmpeg for the .mp4 and refuses before writing
    // anything.
    ProgramRun noEncoder = RunProgram("PATH=/nonexistent " + capture + " --from 1 --to 2 --out " + out + ".mp4",
                                      sourceDir);
    EXPECT_EQ(noEncoder.exitCode, 2);
    EXPECT_NE(noEncoder.err.find("ffmpeg was not found"), std::string::npos) << noEncoder.err;
    EXPECT_EQ(FilesIn(folder), 0u);

    // --help is the one request here that exits with 0, and it prints the usage to stdout.
    ProgramRun help = Capture("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: kelvorandum-capture"), std::string::npos);
}

// A capture stopped by a signal, a closed terminal's SIGHUP as much as SIGTERM or Ctrl+C, stops
// cleanly: exit code 130, "interrupted", and no .partial left. A real process, signalled once its
// video is being written; every wait is bounded.
TEST_F(CaptureTest, SignalsStopACaptureWithoutLeavingAPartialFile)
{
    // Each signal gets its own run and output name; SCOPED_TRACE tags the failures with the
    // signal.
    for (const char* signal : {"HUP", "TERM", "INT"})
    {
        SCOPED_TRACE(signal);
        fs::path video = folder / (std::string(signal) + ".mp4");
        // The name of the in-progress file is the video's name with a leading dot and a ".partial"
        // suffix, for example ".HUP.mp4.partial", in the same folder.
        std::string partial = (folder / ("." + std::string(signal) + ".mp4.partial")).string();
        // The shell starts a 60 s capture in the background, then polls every 0.1 s, at most 600
        // times (about 60 s), until the .partial file is non-empty (-s). Only then does it send
        // the signal. `wait $pid` returns the tool's exit status, which becomes the status of sh.
        std::string script = capture + " --fps 10 --from 0 --to 60 --preset ultrafast --out \"" + video.string() +
                             "\" & pid=$!; i=0; while [ ! -s \"" + partial + "\" ] && [ $i -lt 600 ]; do sleep 0.1; " +
                             "i=$((i+1)); done; kill -" + signal + " $pid; wait $pid";
        ProgramRun run = RunProgram("sh -c '" + script + "'", sourceDir, 120);
        // 130 is expected for all three signals, not only for SIGINT, whose usual code it is; for
        // SIGHUP and SIGTERM the usual codes would be 129 and 143.
        EXPECT_EQ(run.exitCode, 130) << run.err;
        EXPECT_NE(run.err.find("kelvorandum-capture: interrupted"), std::string::npos) << run.err;
        EXPECT_EQ(FilesIn(folder), 0u) << "neither the video nor its .partial";
    }
}
