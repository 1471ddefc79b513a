// Tests of kelvorandum-synth: the score parser's errors and where it puts them, the timing of
// what a pattern plays, the master ceiling, the program run as the music script runs it, and the
// committed score and MP3 that the demo plays. Program runs work in a temporary directory.
#include "Arrangement.h"
#include "DemoTracks.h"
#include "Effects.h"
#include "Render.h"
#include "RunProgram.h"
#include "ScratchFolder.h"
#include "Score.h"

#include "Zemb/Exception.h"

#include <gtest/gtest.h>
#include <mpg123.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
    const std::string synth = KELVO_SYNTH;

    // 120 BPM: a bar is 2 s, a 16th is 5512.5 samples, a quarter 22050.
    const std::string tinyHead =
        "tempo 120\n"
        "instrument kick kick\n"
        "end\n"
        "instrument tone synth osc=sine attack=0.001 sustain=1 release=0.01 cutoff=18000\n"
        "end\n";

    // tinyHead and one bar of kick: lines 1-11, so a statement after it stands on line 12.
    const std::string oneBar = tinyHead + "pattern p\n  x\nend\nsection s 1\n  kick p\nend\n";

    std::string ErrorAt(const std::string& text, int& line)
    {
        try
        {
            Synth::ParseScore(text, "test.score");
        }
        catch (const Zemb::Exception& error)
        {
            EXPECT_STREQ(error.GetFile().CStr(), "test.score");
            line = error.GetLine();
            return error.GetMessage().CStr();
        }
        line = -1;
        return "";
    }

    struct BadScore
    {
        const char* what;
        std::string text;
        int line;
        const char* message; // a part of the message
    };

    TEST(SynthScore, MistakesAreReportedAtTheirLine)
    {
        const BadScore cases[] = {
            {"unknown statement", "tempo 140\ntemp 120\n", 2, "unknown statement 'temp'"},
            {"tempo out of range", "tempo 900\n", 1, "out of range"},
            {"not a number", "tempo fast\n", 1, "'fast' is not a number"},
            {"unknown kind", "instrument a bell\nend\n", 1, "unknown instrument kind 'bell'"},
            {"unknown setting", "instrument b synth\n  gain=-3\n  cutof=300\nend\n", 3, "no setting 'cutof'"},
            {"setting out of range", "instrument b synth\n  reso=2\nend\n", 2, "reso=2 is out of range"},
            {"bad shape", "instrument b synth osc=piano\nend\n", 1, "not a shape"},
            {"block without end", "tempo 140\npattern p\n  x . . .\n", 2, "no 'end'"},
            {"block closed too late", "pattern p\n  x . . .\npattern q\n  x\nend\n", 1,
             "no 'end' before line 3"},
            {"bad step", "pattern p\n  x . h4 .\nend\n", 2, "'h4' is not a step"},
            {"unknown chord", "pattern p\n  Am - - -\nend\n", 2, "'Am' is not a step"},
            {"unknown pattern", tinyHead + "section s 1\n  kick nothing\nend\n", 7,
             "unknown pattern 'nothing'"},
            {"notes on a drum", tinyHead + "pattern p\n  a4 . . .\nend\nsection s 1\n  kick p\nend\n", 10,
             "plays hits"},
            {"hits on a synth", tinyHead + "pattern p\n  x . . .\nend\nsection s 1\n  tone p\nend\n", 10,
             "has a hit on line 7"},
            {"chord on a mono synth",
             "instrument m synth mono=1\nend\npattern p\n  a3+c4 . . .\nend\nsection s 1\n  m p\nend\n", 7,
             "mono"},
            {"bars outside the section",
             tinyHead + "pattern p\n  x . . .\nend\nsection s 2\n  kick p bars=2-3\nend\n", 10, "bars=2-3"},
            {"cutoff on a kick",
             tinyHead + "pattern p\n  x . . .\nend\nsection s 1\n  kick p cutoff=100..200\nend\n", 10,
             "no cutoff"},
            {"nothing to play", tinyHead, 5, "no section"},
            {"duplicate instrument", tinyHead + "instrument kick hat\nend\n", 6, "already defined"},
            {"unknown master setting", "master peak=-2 loud=3\n", 1, "unknown master setting 'loud'"},
            {"silence without its end", oneBar + "silence 1:3\n", 12, "takes where it starts and where"},
            {"place without a beat", oneBar + "silence 1 1:3\n", 12, "'1' is not a place"},
            {"bar 0", oneBar + "silence 0:1 1:3\n", 12, "count from 1"},
            {"beat past the bar", oneBar + "silence 1:2 1:5.5\n", 12, "beat 5.5 is not in it"},
            {"silence ends before it starts", oneBar + "silence 1:3 1:2\n", 12, "ends before it starts"},
            {"fade-out after the song", oneBar + "fadeout 1:3 2:2\n", 12, "ends after the song"},
            {"second fade-out", oneBar + "fadeout 1:2 1:3\nfadeout 1:3 1:4\n", 13,
             "already fades out on line 12"},
        };
        for (const BadScore& bad : cases)
        {
            int line = 0;
            std::string message = ErrorAt(bad.text, line);
            EXPECT_EQ(line, bad.line) << bad.what << ": " << message;
            EXPECT_NE(message.find(bad.message), std::string::npos) << bad.what << ": " << message;
        }
    }

    // Holds lengthen a note, rests end it, a new note ends the one before; drums get one event per hit.
    TEST(SynthScore, PatternsBecomeTimedEvents)
    {
        Synth::Score score = Synth::ParseScore(tinyHead + "pattern p\n"
                                                          "  a4 - . c5 | e5 - - . | . . . . | a3 - - -\n"
                                                          "end\n"
                                                          "pattern beat steps=4\n"
                                                          "  X . o .\n"
                                                          "end\n"
                                                          "section s 2\n"
                                                          "  tone p bars=2\n"
                                                          "  kick beat\n"
                                                          "end\n",
                                               "test.score");
        std::vector<std::vector<Synth::Event>> events = Synth::ArrangeEvents(score);
        const int64_t bar = 88200, step = 5512; // a 16th is 5512.5 samples: positions round to nearest

        ASSERT_EQ(events[1].size(), 4u);
        const int expectedNotes[] = {69, 72, 76, 57};
        const int64_t starts[] = {bar, bar + 3 * step + 2, bar + 4 * bar / 16, bar + 12 * bar / 16};
        const int64_t ends[] = {bar + 2 * bar / 16, bar + 4 * bar / 16, bar + 7 * step + 4, 2 * bar};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(events[1][i].midi, expectedNotes[i]);
            EXPECT_NEAR(events[1][i].start, starts[i], 1) << "note " << i;
            EXPECT_NEAR(events[1][i].gateEnd, ends[i], 1) << "note " << i;
        }

        ASSERT_EQ(events[0].size(), 4u); // X and o in each of the two bars
        EXPECT_EQ(events[0][1].start, bar / 2);
        EXPECT_DOUBLE_EQ(events[0][0].velocity, 1.0);
        EXPECT_DOUBLE_EQ(events[0][1].velocity, 0.5);
        EXPECT_EQ(score.TotalSamples(), 2 * bar);
    }

    // A fade set on a part keeps its last value after the part, so a final chord rings out faded.
    TEST(SynthScore, GainRampHoldsAfterItsPart)
    {
        Synth::Score score = Synth::ParseScore(tinyHead + "tail 1\n"
                                                          "pattern p steps=1\n"
                                                          "  a4\n"
                                                          "end\n"
                                                          "section s 2\n"
                                                          "  tone p bars=2 gain=0..-20\n"
                                                          "end\n",
                                               "test.score");
        std::vector<float> gain = Synth::GainCurve(score, 1);
        ASSERT_EQ(gain.size(), 3u * 88200u);
        EXPECT_FLOAT_EQ(gain[0], 0.0f);
        EXPECT_FLOAT_EQ(gain[88200], 0.0f);
        EXPECT_NEAR(gain[88200 + 44100], -10.0f, 0.01f);
        EXPECT_NEAR(gain[2 * 88200 + 1000], -20.0f, 0.01f);
        EXPECT_NEAR(gain.back(), -20.0f, 0.01f);
    }

    // Silence up to the first hit, sound right at it, a sine note at its pitch, nothing above the ceiling.
    TEST(SynthRender, SoundsWhereTheScorePutsIt)
    {
        Synth::Score score = Synth::ParseScore(tinyHead + "master peak=-3\n"
                                                          "pattern hit steps=4\n"
                                                          "  . x . .\n"
                                                          "end\n"
                                                          "pattern note steps=1\n"
                                                          "  a4\n"
                                                          "end\n"
                                                          "section s 1\n"
                                                          "  kick hit\n"
                                                          "end\n"
                                                          "section t 1\n"
                                                          "  tone note\n"
                                                          "end\n",
                                               "test.score");
        Synth::Stereo song = Synth::Render(score);
        ASSERT_EQ(song.Length(), 2u * 88200u);
        for (size_t n = 0; n < 22050; ++n)
            ASSERT_EQ(song.left[n], 0.0f) << "sample " << n;
        float attack = 0.0f;
        for (size_t n = 22050; n < 22050 + 441; ++n)
            attack = std::max(attack, std::fabs(song.left[n]));
        EXPECT_GT(attack, 0.3f);
        EXPECT_LE(Synth::Peak(song), std::pow(10.0, -3.0 / 20.0) + 1e-6);

        // Upward zero crossings over one second of the held a4, well after its attack.
        int crossings = 0;
        for (size_t n = 88200 + 22050; n < 88200 + 22050 + 44100; ++n)
            if (song.left[n - 1] < 0.0f && song.left[n] >= 0.0f)
                ++crossings;
        EXPECT_NEAR(crossings, 440, 1);
    }

    // The mix is cut to exact zeros inside a silence, reverb tail and all, and whole again at the
    // hit where it ends; after the fade-out nothing sounds, however long the tail.
    // Instruments rendered side by side mix to the very samples of one after another; progress
    // counts up to its total; cached buses are used only while what made them is the same; a
    // cancelled render stops with nothing.
    TEST(SynthRender, ThreadsGiveTheSameSamplesAndProgressAndCancelWork)
    {
        Synth::Score score = Synth::ParseScore(tinyHead + "instrument air noise cutoff=3000 reverb=0.3\nend\n"
                                                          "instrument hat hat\nend\n"
                                                          "pattern beat\n  x . o x\nend\n"
                                                          "pattern tune steps=4\n  a3 c4 e4+a4 -\nend\n"
                                                          "section s 2\n  kick beat\n  tone tune\n  air beat\n  hat beat\nend\n",
                                               "test.score");
        Synth::Stereo alone = Synth::Render(score);
        std::vector<int> steps;
        Synth::RenderOptions options;
        options.threads = 3;
        options.progress = [&](int done, int total) {
            EXPECT_EQ(total, 5);
            steps.push_back(done);
        };
        Synth::Stereo together = Synth::Render(score, nullptr, options);
        EXPECT_TRUE(alone.left == together.left && alone.right == together.right);
        EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5}));

        // A cache keeping every bus: after a change to the tune only the tune renders again, and
        // the song is the same as one rendered from nothing.
        Synth::BusCache cache(0.0);
        options.cache = &cache;
        options.progress = nullptr;
        Synth::Render(score, nullptr, options);
        EXPECT_EQ(cache.Reused(), 0);
        Synth::Score changed = score;
        changed.patterns[1].steps[0].notes = {62};
        Synth::Stereo reused = Synth::Render(changed, nullptr, options);
        EXPECT_EQ(cache.Reused(), 3);
        Synth::Stereo fresh = Synth::Render(changed);
        EXPECT_TRUE(reused.left == fresh.left && reused.right == fresh.right);
        EXPECT_FALSE(reused.left == alone.left);
        options.cache = nullptr;

        std::atomic<bool> cancel{false};
        options.cancel = &cancel;
        options.progress = [&](int, int) { cancel = true; };
        EXPECT_EQ(Synth::Render(score, nullptr, options).Length(), 0u);
    }

    TEST(SynthRender, SilenceAndFadeOutCutTheWholeMix)
    {
        Synth::Score score = Synth::ParseScore(
            "tempo 120\ntail 1\n"
            "instrument tone synth osc=saw attack=0.001 sustain=1 release=0.5 reverb=0.8\nend\n"
            "instrument kick kick\nend\n"
            "pattern note steps=1\n  a3\nend\n"
            "pattern beat steps=4\n  x x x x\nend\n"
            "silence 1:4.5 2:1\n"
            "fadeout 2:3 2:4.5\n"
            "section s 2\n  tone note\n  kick beat\nend\n",
            "test.score");
        Synth::Stereo song = Synth::Render(score);
        ASSERT_EQ(song.Length(), 3u * 88200u);
        auto loudest = [&](size_t from, size_t to)
        {
            float peak = 0.0f;
            for (size_t n = from; n < to; ++n)
                peak = std::max({peak, std::fabs(song.left[n]), std::fabs(song.right[n])});
            return peak;
        };
        const size_t edge = 177; // 4 ms
        const size_t cutFrom = 77175, cutTo = 88200, fadeFrom = 132300, fadeTo = 165375;
        EXPECT_GT(loudest(cutFrom - 2000, cutFrom), 0.05f);
        EXPECT_EQ(loudest(cutFrom + edge, cutTo - edge), 0.0f);
        EXPECT_GT(loudest(cutTo, cutTo + 441), 0.3f); // the kick on 2:1, whole
        float fadeStart = loudest(fadeFrom, fadeFrom + 2205);
        EXPECT_GT(fadeStart, 0.05f);
        EXPECT_LT(loudest((fadeFrom + fadeTo) / 2, (fadeFrom + fadeTo) / 2 + 2205), fadeStart * 0.1f);
        EXPECT_EQ(loudest(fadeTo, song.Length()), 0.0f);
    }

    TEST(SynthRender, MasterHoldsPeaksAtTheCeiling)
    {
        Synth::Stereo buffer(44100);
        for (size_t n = 0; n < buffer.Length(); ++n)
        {
            buffer.left[n] = static_cast<float>(0.3 * std::sin(n * 0.05));
            buffer.right[n] = buffer.left[n];
        }
        buffer.left[10000] = 5.0f; // spikes far above everything else
        buffer.right[30000] = -4.0f;
        Synth::Master(buffer, -1.5, 6.0);
        double ceiling = std::pow(10.0, -1.5 / 20.0);
        EXPECT_LE(Synth::Peak(buffer), ceiling + 1e-6);
        EXPECT_NEAR(std::fabs(buffer.left[10000]), ceiling, 1e-4);
        EXPECT_NEAR(std::fabs(buffer.right[30000]), ceiling, 1e-4);
        // Once the limiter has recovered, the music is only scaled: the loudest peak was meant
        // to reach ceiling + 6 dB.
        double scale = std::pow(10.0, 4.5 / 20.0) / 5.0;
        EXPECT_NEAR(buffer.left[25000] / std::sin(25000 * 0.05), 0.3 * scale, 0.3 * scale * 0.02);
    }

    // The clipper bends only what is above its knee: the spike loses its tip, the quiet wave nothing.
    TEST(SynthRender, SoftClipRoundsOffOnlyTheLoudestPeaks)
    {
        Synth::Stereo buffer(4410);
        for (size_t n = 0; n < buffer.Length(); ++n)
            buffer.left[n] = buffer.right[n] = static_cast<float>(0.2 * std::sin(n * 0.05));
        Synth::Stereo original = buffer;
        buffer.left[1000] = -1.0f;
        Synth::SoftClip(buffer, 3.0);
        EXPECT_LT(buffer.left[1000], -0.66f);
        EXPECT_GT(buffer.left[1000], -0.708f);
        buffer.left[1000] = original.left[1000];
        EXPECT_TRUE(buffer.left == original.left && buffer.right == original.right);
    }

    // A sine at a quarter of the sample rate, 45 degrees off its samples: they reach 0.707 while the
    // wave between them reaches 1, which a player plays. The limiter must hold that peak, not the samples.
    TEST(SynthRender, MasterHoldsThePeaksBetweenSamples)
    {
        Synth::Stereo buffer(44100);
        for (size_t n = 0; n < buffer.Length(); ++n)
            buffer.left[n] = buffer.right[n] = static_cast<float>(std::sin(Synth::pi * (0.5 * n + 0.25)));
        EXPECT_NEAR(Synth::Peak(buffer), std::sqrt(0.5), 1e-4);
        EXPECT_NEAR(Synth::TruePeak(buffer), 1.0, 0.015);
        Synth::Master(buffer, -3.0, 0.0);
        EXPECT_NEAR(Synth::TruePeak(buffer), std::pow(10.0, -3.0 / 20.0), 0.015);
    }

    double SineGainDb(void (*effect)(Synth::Stereo&), double frequency)
    {
        Synth::Stereo buffer(44100);
        for (size_t n = 0; n < buffer.Length(); ++n)
            buffer.left[n] = buffer.right[n] =
                static_cast<float>(std::sin(2.0 * Synth::pi * frequency * n / 44100.0));
        effect(buffer);
        double sum = 0.0;
        for (size_t n = 22050; n < buffer.Length(); ++n) // settled
            sum += buffer.left[n] * buffer.left[n];
        return 10.0 * std::log10(sum / 22050 / 0.5);
    }

    // The master's tone controls where they act and where they leave the sound alone.
    TEST(SynthRender, MasterFiltersShapeTheirBandsOnly)
    {
        struct Case
        {
            const char* what;
            void (*effect)(Synth::Stereo&);
            double frequency;
            double lowestDb, highestDb;
        };
        auto lowPass = [](Synth::Stereo& b) { Synth::LowPass(b, 18000.0); };
        auto shelf = [](Synth::Stereo& b) { Synth::HighShelf(b, 3000.0, 5.0); };
        const Case cases[] = {
            {"low-pass passes the band", lowPass, 1000.0, -0.05, 0.05},
            {"low-pass at its corner", lowPass, 18000.0, -3.5, -2.5},
            {"low-pass stops near Nyquist", lowPass, 21500.0, -200.0, -20.0},
            {"shelf leaves the lows", shelf, 100.0, -0.1, 0.1},
            {"shelf at its corner", shelf, 3000.0, 1.5, 3.5},
            {"shelf lifts the top", shelf, 15000.0, 4.7, 5.1},
        };
        for (const Case& c : cases)
        {
            double gain = SineGainDb(c.effect, c.frequency);
            EXPECT_GE(gain, c.lowestDb) << c.what;
            EXPECT_LE(gain, c.highestDb) << c.what;
        }
    }

    // Mono stays as it is; the side is scaled above the low end and dropped below it.
    TEST(SynthRender, WidenKeepsTheLowEndInTheMiddle)
    {
        struct Case
        {
            const char* what;
            double frequency;
            double left, right; // amplitudes of the same sine in each channel
            double wantLeft, wantRight;
            double tolerance;
        };
        const Case cases[] = {
            {"mono", 1000.0, 0.5, 0.5, 0.5, 0.5, 1e-6},
            {"one side, high", 2000.0, 0.5, 0.0, 0.625, -0.125, 0.01},
            {"opposite, low", 40.0, 0.5, -0.5, 0.0, 0.0, 0.1},
        };
        for (const Case& c : cases)
        {
            Synth::Stereo buffer(44100);
            for (size_t n = 0; n < buffer.Length(); ++n)
            {
                double wave = std::sin(2.0 * Synth::pi * c.frequency * n / 44100.0);
                buffer.left[n] = static_cast<float>(c.left * wave);
                buffer.right[n] = static_cast<float>(c.right * wave);
            }
            Synth::Widen(buffer, 1.5);
            // Amplitude with its sign: the projection on the original sine over the settled half.
            double left = 0.0, right = 0.0;
            for (size_t n = 22050; n < buffer.Length(); ++n)
            {
                double wave = std::sin(2.0 * Synth::pi * c.frequency * n / 44100.0);
                left += buffer.left[n] * wave / 11025.0;
                right += buffer.right[n] * wave / 11025.0;
            }
            EXPECT_NEAR(left, c.wantLeft, c.tolerance) << c.what;
            EXPECT_NEAR(right, c.wantRight, c.tolerance) << c.what;
        }
    }

    class SynthProgram : public ::testing::Test
    {
    protected:
        void SetUp() override { ASSERT_FALSE(dir.empty()); }

        void WriteText(const std::string& name, const std::string& text)
        {
            std::ofstream out(dir / name, std::ios::binary);
            out << text;
        }

        ProgramRun Run(const std::string& arguments)
        {
            return RunProgram("'" + synth + "' " + arguments, dir.string());
        }

        ScratchFolder scratch{"synth_test"};
        const fs::path& dir = scratch.Path();
    };

    uint32_t Read32(const std::string& bytes, size_t at)
    {
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    }

    TEST_F(SynthProgram, RendersTheSameWavEveryTime)
    {
        WriteText("tiny.score", tinyHead + "seed 7\n"
                                           "instrument air noise cutoff=3000\nend\n"
                                           "pattern beat\n  x . . . x . . . x . . . x . . .\nend\n"
                                           "pattern wash steps=1\n  x\nend\n"
                                           "section s 1\n  kick beat\n  air wash\nend\n");
        ProgramRun first = Run("tiny.score one.wav");
        ASSERT_EQ(first.exitCode, 0) << first.err;
        ProgramRun second = Run("tiny.score two.wav");
        ASSERT_EQ(second.exitCode, 0) << second.err;
        std::string one = ReadWholeFile((dir / "one.wav").string());
        std::string two = ReadWholeFile((dir / "two.wav").string());
        ASSERT_EQ(one.size(), 44u + 88200u * 4u);
        EXPECT_TRUE(one == two);
        EXPECT_EQ(one.substr(0, 4), "RIFF");
        EXPECT_EQ(one.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(Read32(one, 22) & 0xffff, 2u); // channels
        EXPECT_EQ(Read32(one, 24), 44100u);      // rate
        EXPECT_EQ(Read32(one, 32) >> 16, 16u);   // bits per sample
        EXPECT_EQ(Read32(one, 40), 88200u * 4u); // data bytes
        EXPECT_FALSE(fs::exists(dir / ".one.wav.partial"));
    }

    TEST_F(SynthProgram, BadScoreOrPathWritesNothing)
    {
        WriteText("bad.score", tinyHead + "pattern p\n  x . y .\nend\n");
        ProgramRun bad = Run("bad.score out.wav");
        EXPECT_EQ(bad.exitCode, 2);
        EXPECT_NE(bad.err.find("bad.score:7: 'y' is not a step"), std::string::npos) << bad.err;

        ProgramRun missing = Run("none.score out.wav");
        EXPECT_EQ(missing.exitCode, 2);
        EXPECT_NE(missing.err.find("none.score"), std::string::npos) << missing.err;

        ProgramRun usage = Run("bad.score");
        EXPECT_EQ(usage.exitCode, 2);
        EXPECT_EQ(usage.err, "kelvorandum-synth: expected SCORE and OUT.wav\nTry 'kelvorandum-synth --help'.\n");
        EXPECT_EQ(Run("--check --levels bad.score").exitCode, 2);

        WriteText("good.score", tinyHead + "pattern p\n  x\nend\nsection s 1\n  kick p\nend\n");
        ProgramRun unwritable = Run("good.score no/such/dir/out.wav");
        EXPECT_EQ(unwritable.exitCode, 1);
        EXPECT_NE(unwritable.err.find("no/such/dir/out.wav"), std::string::npos) << unwritable.err;

        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2); // the two scores
    }

    std::vector<std::vector<std::string>> TabRows(const std::string& text)
    {
        std::vector<std::vector<std::string>> rows;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
        {
            std::vector<std::string> fields;
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, '\t');)
                fields.push_back(cell);
            rows.push_back(fields);
        }
        return rows;
    }

    // The production's score listed as a program run: the drop's kicks on its beats, every line
    // in time order, nothing written.
    TEST_F(SynthProgram, EventsListTheScoresOnsetsOnItsGrid)
    {
        ProgramRun run = Run("--events '" KELVO_SOURCE_DIR "/content/pell00r-wirlow.score'");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const auto rows = TabRows(run.out);
        ASSERT_GT(rows.size(), 1000u);
        const double beat = 60.0 / DemoTracks::beatsPerMinute;
        double last = 0.0;
        int dropKicks = 0;
        for (const auto& row : rows)
        {
            ASSERT_EQ(row.size(), 5u) << row.front();
            double seconds = std::stod(row[0]);
            EXPECT_GE(seconds, last) << row[0] << " " << row[2];
            last = seconds;
            int bar = std::stoi(row[1]);
            if (row[2] != "kick" || bar < 17 || bar > 24)
                continue;
            ++dropKicks;
            double beatInBar = std::stod(row[1].substr(row[1].find(':') + 1));
            EXPECT_EQ(beatInBar, std::floor(beatInBar)) << row[1];
            double beats = (bar - 1) * 4 + beatInBar - 1.0;
            EXPECT_NEAR(seconds, beats * beat, 1.0 / 44100) << row[1];
            EXPECT_EQ(row[3], "hit");
        }
        EXPECT_EQ(dropKicks, 8 * 4);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
    }

    // A small score: a chord is a line per note, named as the score names them; the accent, the
    // ghost and an off-beat sixteenth keep their velocity and place; a bad score is FILE:LINE.
    TEST_F(SynthProgram, EventsNameChordNotesAndRefuseABadScore)
    {
        WriteText("small.score", tinyHead + "pattern beat steps=4\n  X o . x\nend\n"
                                            "pattern tune steps=8\n  a3+c#4 - . bb4\nend\n"
                                            "section s 1\n  kick beat\n  tone tune\nend\n");
        ProgramRun run = Run("--events small.score");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "0.000000\t1:1\tkick\thit\t1\n"
                           "0.000000\t1:1\ttone\ta3\t0.8\n"
                           "0.000000\t1:1\ttone\tc#4\t0.8\n"
                           "0.500000\t1:2\tkick\thit\t0.5\n"
                           "0.750000\t1:2.5\ttone\ta#4\t0.8\n"
                           "1.000000\t1:3\ttone\ta3\t0.8\n"
                           "1.000000\t1:3\ttone\tc#4\t0.8\n"
                           "1.500000\t1:4\tkick\thit\t0.8\n"
                           "1.750000\t1:4.5\ttone\ta#4\t0.8\n");
        WriteText("bad.score", tinyHead + "pattern p\n  x . y .\nend\n");
        ProgramRun bad = Run("--events bad.score");
        EXPECT_NE(bad.exitCode, 0);
        EXPECT_EQ(bad.out, "");
        EXPECT_NE(bad.err.find("bad.score:7: 'y' is not a step"), std::string::npos) << bad.err;
        EXPECT_EQ(Run("--events --check small.score").exitCode, 2);
        EXPECT_EQ(Run("--events small.score out.wav").exitCode, 2);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2); // the two scores
    }

    // Only a regular score file is read: the rest is refused at once as an error at line 0.
    TEST(SynthScore, WhatIsNotAScoreFileIsRefused)
    {
        ScratchFolder dir("synth_test");
        std::string fifo = (dir / "fifo.score").string();
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::string huge = dir.Write("huge.score", "tempo 120\n");
        fs::resize_file(huge, Synth::maxScoreBytes + 1);
        struct Case
        {
            std::string path;
            const char* reason;
        } cases[] = {
            {dir.Path().string(), "is a directory"},
            {fifo, "is not a regular file"},
            {"/dev/zero", "is not a regular file"},
            {huge, "is larger than"},
            {(dir / "absent.score").string(), "No such file"},
        };
        for (const Case& c : cases)
        {
            try
            {
                Synth::LoadScore(c.path);
                ADD_FAILURE() << c.path << " was read";
            }
            catch (const Zemb::Exception& error)
            {
                EXPECT_EQ(error.GetFile().CStr(), c.path);
                EXPECT_EQ(error.GetLine(), 0) << c.path;
                EXPECT_NE(std::string(error.GetMessage().CStr()).find(c.reason), std::string::npos)
                    << c.path << ": " << error.GetMessage().CStr();
            }
        }
    }

    // The score and the scene shaders cannot include DemoTracks.h, so they are held to it here: the
    // tracks, the studio's grid and the picture's throb and wingbeat all count the music's beats.
    // The vertex shader writes the tempo once and hands the fragments the beat's phase; a second
    // tempo in the fragment shader would be a copy that can drift.
    TEST(SynthMusic, ScoreAndSceneBeatKeepTheProductionsGrid)
    {
        Synth::Score score = Synth::LoadScore(KELVO_SOURCE_DIR "/content/pell00r-wirlow.score");
        EXPECT_EQ(score.tempo, DemoTracks::beatsPerMinute);
        EXPECT_EQ(score.beatsPerBar, DemoTracks::beatsPerBar);

        const std::regex beatsOfTime(R"(Time\s*\*\s*([0-9.]+)\s*/\s*60\.0)");
        const struct
        {
            const char* shader;
            int tempos;
        } shaders[] = {{"Data/VrelSucks.vert", 1}, {"Data/VrelSucks.frag", 0}};
        for (const auto& expected : shaders)
        {
            std::ifstream in(std::string(KELVO_SOURCE_DIR "/") + expected.shader);
            ASSERT_TRUE(in) << expected.shader;
            const std::string shader((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            int found = 0;
            for (auto match = std::sregex_iterator(shader.begin(), shader.end(), beatsOfTime);
                 match != std::sregex_iterator(); ++match, ++found)
                EXPECT_EQ(std::stod((*match)[1]), DemoTracks::beatsPerMinute)
                    << expected.shader << ": " << match->str();
            EXPECT_EQ(found, expected.tempos)
                << "the scene's beat, written as Time * BPM / 60.0, in " << expected.shader;
        }
    }

    // Another part of the production is timed to these sections: moving them is a change to both.
    TEST(SynthMusic, CommittedScoreKeepsItsSections)
    {
        Synth::Score score = Synth::LoadScore(KELVO_SOURCE_DIR "/content/pell00r-wirlow.score");
        struct Expected
        {
            const char* name;
            int firstBar;
            int bars;
        };
        const Expected sections[] = {{"intro", 0, 8},      {"build", 8, 8},   {"drop", 16, 8},
                                     {"breakdown", 24, 4}, {"climax", 28, 8}, {"ending", 36, 2}};
        ASSERT_EQ(score.sections.size(), 6u);
        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(score.sections[i].name, sections[i].name);
            EXPECT_EQ(score.sections[i].firstBar, sections[i].firstBar);
            EXPECT_EQ(score.sections[i].bars, sections[i].bars);
        }
        EXPECT_GE(score.TotalSamples(), 66 * 44100);
    }

    // What the demo plays: long enough for the whole production, under the ceiling, near silence in
    // the last eighth before each drop (27.43 s, 48 s, 54.86 s) with sound just before it, and
    // silence from the production's end.
    TEST(SynthMusic, CommittedMp3KeepsItsBreaksCeilingAndEnd)
    {
        ASSERT_EQ(mpg123_init(), MPG123_OK);
        int error = 0;
        mpg123_handle* decoder = mpg123_new(nullptr, &error);
        ASSERT_NE(decoder, nullptr);
        ASSERT_EQ(mpg123_open(decoder, (std::string(KELVO_SOURCE_DIR "/") + DemoTracks::musicFile).c_str()), MPG123_OK);
        long rate = 0;
        int channels = 0, encoding = 0;
        ASSERT_EQ(mpg123_getformat(decoder, &rate, &channels, &encoding), MPG123_OK);
        EXPECT_EQ(rate, 44100);
        EXPECT_EQ(channels, 2);
        EXPECT_EQ(encoding, MPG123_ENC_SIGNED_16);

        std::vector<int16_t> samples; // interleaved
        std::vector<unsigned char> block(1 << 16);
        size_t done = 0;
        int result = MPG123_OK;
        for (;;)
        {
            result = mpg123_read(decoder, block.data(), block.size(), &done);
            const int16_t* read = reinterpret_cast<const int16_t*>(block.data());
            samples.insert(samples.end(), read, read + done / 2);
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                break;
        }
        EXPECT_EQ(result, MPG123_DONE);
        mpg123_close(decoder);
        mpg123_delete(decoder);

        size_t frames = samples.size() / 2;
        EXPECT_GE(frames, 66u * 44100u);
        EXPECT_LT(frames, 67u * 44100u);
        auto decibels = [&](double from, double to, bool rms)
        {
            double peak = 0.0, sum = 0.0;
            size_t first = static_cast<size_t>(from * 44100) * 2;
            size_t last = std::min(samples.size(), static_cast<size_t>(to * 44100) * 2);
            for (size_t i = first; i < last; ++i)
            {
                double value = samples[i] / 32768.0;
                peak = std::max(peak, std::fabs(value));
                sum += value * value;
            }
            double level = rms ? std::sqrt(sum / std::max<size_t>(1, last - first)) : peak;
            return level > 0.0 ? 20.0 * std::log10(level) : -200.0;
        };
        EXPECT_LE(decibels(0.0, 67.0, false), -1.0);
        const double bar = 60.0 * DemoTracks::beatsPerBar / DemoTracks::beatsPerMinute, eighth = bar / 8.0;
        for (double drop : {16.0, 28.0, 32.0})
        {
            double downbeat = drop * bar;
            EXPECT_GT(decibels(downbeat - 2.0 * eighth, downbeat - eighth, true), -30.0)
                << "before bar " << drop + 1;
            EXPECT_LT(decibels(downbeat - eighth + 0.005, downbeat - 0.005, true), -50.0)
                << "bar " << drop + 1;
        }
        EXPECT_EQ(decibels(DemoTracks::endSeconds, DemoTracks::endSeconds + 2.0, false), -200.0);
    }
} // namespace
