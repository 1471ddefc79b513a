// The flash and cost lanes. First their survey alone, over stand-in workers (shell scripts that
// answer as the capture tool does, or fail as it might): an edit is measured again only from the
// key before it to the key after, and a worker that is missing, fails or is killed says so. Then a
// running studio surveyed by the capture tool itself: an unsaved strobe turns its seconds red, and
// a click on the red mark seeks to where they begin.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "Choreography.h"
#include "DemoTracks.h"
#include "Editing.h"
#include "LaneSurvey.h"
#include "ProductionCopy.h"
#include "ScratchFolder.h"
#include "Studio.h"
#include "Survey.h"
#include "TimeAxis.h"

namespace
{
    namespace fs = std::filesystem;
    // Rows per second of the music, handed to every LaneSurvey so that it can turn key rows into
    // seconds: with 32 rows to a bar, row 272 falls at 14.57 s, as traced below.
    const double rowRate = DemoTracks::rowsPerSecond;

    // Answers as the capture tool's survey does: every second of every span passes, at 10 ms a frame.
    const char* const passingWorker = R"(#!/bin/sh
test "$1" = --survey || exit 2
for span in $(echo "$2" | tr , ' '); do
    second=${span%-*}
    while [ "$second" -lt "${span#*-}" ]; do
        echo "cost $second.0000 10.000"
        echo "flashes $second 0 coarse"
        second=$((second + 1))
    done
done
echo done
)";

    // Parses a source and drops its diagnostics, so every source built here has to be well formed
    // for the survey to see the keys it is meant to see.
    Choreography::Document Parsed(const std::string& text)
    {
        std::vector<Choreography::Diagnostic> diagnostics;
        return Choreography::Parse(text, diagnostics);
    }

    // A Flash track with fixed keys at 9:1, 9:3 and 14:1, and the given key lines placed between
    // 9:3 and 14:1, so an edit there has known neighbours on both sides.
    std::string FlashSource(const std::string& keys)
    {
        return "track \"Flash\"\n    9:1     0.5  step\n    9:3     0    step\n" + keys + "    14:1    0    step\n";
    }

    class SurveyedLanes : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            fs::create_directories(scratch / "Data");
            std::ofstream(scratch / "Data" / "Blit.frag") << "void main() {}\n";
        }

        std::string Worker(const std::string& name, const std::string& script)
        {
            // Write puts the script in the scratch folder and returns its path; the execute bits
            // are needed because the survey starts the file itself as a program.
            std::string path = scratch.Write(name, script);
            chmod(path.c_str(), 0755);
            return path;
        }

        // Frames of the interface, until the survey has nothing left to do.
        static bool WaitDone(LaneSurvey& survey, LaneState& lanes, double seconds = 60.0)
        {
            // The deadline only bounds a stuck survey and is not a timing: a passing run returns
            // as soon as Done is true.
            auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            while (std::chrono::steady_clock::now() < until)
            {
                // One frame's worth of survey work; Done is read after it, so the check sees what
                // this Update left.
                survey.Update(lanes);
                if (survey.Done())
                    return true;
                // The 10 ms pause between frames keeps the loop from spinning while the worker
                // process runs.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return false;
        }

        ScratchFolder scratch{"lanes"};
    };

    TEST_F(SurveyedLanes, AnEditIsMeasuredAgainFromTheKeyBeforeItToTheKeyAfter)
    {
        // The first document keys Flash at 9:1, 9:3, 12:1 and 14:1, and the survey covers seconds
        // 10 to 30.
        LaneSurvey survey(Worker("survey", passingWorker), (scratch / "Data").string(), SurveySpan{10, 30}, rowRate,
                          Parsed(FlashSource("    12:1    1    step\n")));
        LaneState lanes;
        ASSERT_TRUE(WaitDone(survey, lanes)) << lanes.message;
        // The first survey asks for the whole span once, with nothing cut out of it.
        EXPECT_EQ(survey.Asked(), (std::vector<SurveySpan>{{10, 30}}));
        EXPECT_TRUE(lanes.message.empty()) << lanes.message;
        // For seconds 0 to 34, those inside [10, 30) pass at the worker's 10 ms cost and the rest
        // stay unknown with cost -1; cost holds costRate samples a second, so second * costRate is
        // the first sample of each second.
        for (int second = 0; second < 35; ++second)
        {
            bool surveyed = second >= 10 && second < 30;
            LaneSecond::Verdict verdict = lanes.seconds[static_cast<std::size_t>(second)].verdict;
            EXPECT_EQ(verdict, surveyed ? LaneSecond::Verdict::passes : LaneSecond::Verdict::unknown) << second;
            EXPECT_EQ(lanes.cost[static_cast<std::size_t>(second * lanes.costRate)], surveyed ? 10.0f : -1.0f) << second;
        }

        // Bar 9 beat 3 is row 272 (14.57 s), bar 12 row 352 (18.86 s), bar 14 row 416 (22.29 s).
        struct
        {
            const char* what;
            std::string source;
            std::vector<SurveySpan> asked;
        } edits[] = {
            {"a value between two keys", FlashSource("    12:1    0.7  step\n"), {{14, 23}}},
            {"a key added after the last", FlashSource("    12:1    0.7  step\n") + "    20:1    1    step\n", {{22, 30}}},
            {"two tracks at once", FlashSource("    12:1    0.2  step\n") + "    20:1    1    step\ntrack \"Invert\"\n    9:1  1  step\n",
             {{10, 30}}},
        };
        // Each edit is compared with the one before it. First, 12:1 changes value, and its
        // neighbours 9:3 (14.57 s) and 14:1 (22.29 s) give whole seconds 14 to 23. Second, a key
        // added at 20:1 after 14:1 gives 22 to the end of the survey, 30. Third, Flash changes
        // while a new Invert track appears, and the whole span is asked again.
        for (const auto& edit : edits)
        {
            // A single Update after the change already marks the first second of each asked span
            // stale, before the worker has answered, and the survey is not done yet.
            survey.DocumentChanged(Parsed(edit.source));
            survey.Update(lanes);
            EXPECT_FALSE(survey.Done()) << edit.what;
            for (const SurveySpan& span : edit.asked)
                EXPECT_TRUE(lanes.seconds[static_cast<std::size_t>(span.from)].stale) << edit.what;
            ASSERT_TRUE(WaitDone(survey, lanes)) << edit.what << ": " << lanes.message;
            // Asked holds only this edit's spans and none of the earlier ones; once the survey is
            // done, no second is left stale.
            EXPECT_EQ(survey.Asked(), edit.asked) << edit.what << ": " << SpansText(survey.Asked());
            for (const LaneSecond& second : lanes.seconds)
                EXPECT_FALSE(second.stale) << edit.what;
        }

        // The same document again changes nothing, and starts nothing.
        survey.DocumentChanged(Parsed(edits[2].source));
        // Parsed again from the same text, the document is unchanged, so this Update leaves the
        // survey done and starts no worker.
        survey.Update(lanes);
        EXPECT_TRUE(survey.Done());
    }

    TEST_F(SurveyedLanes, AWorkerThatIsMissingFailsOrDiesIsNamedAndTheLanesWaitForTheNextChange)
    {
        struct
        {
            const char* what;
            std::string program;
            // Whether the test itself kills the worker with SIGKILL once the worker has answered.
            bool kill;
            // Parts that must each appear somewhere in lanes.message.
            std::vector<std::string> said;
        } cases[] = {
            {"missing", (scratch / "no-such-survey").string(), false, {"no-such-survey is missing"}},
            {"failing", Worker("failing", "#!/bin/sh\necho 'cost 10.0000 12.000'\necho 'Fatal Error'\n"
                                          "echo 'Data/Blit.frag: is not a regular file'\nexit 1\n"),
             false, {"exit code 1", "Data/Blit.frag: is not a regular file"}},
            {"killed", Worker("hanging", "#!/bin/sh\necho 'flashes 10 1 coarse'\nexec sleep 600\n"), true,
             {"ended by signal 9"}},
        };
        for (const auto& c : cases)
        {
            // A two-second span from 10 to 12, with no key between 9:3 and 14:1.
            LaneSurvey survey(c.program, (scratch / "Data").string(), SurveySpan{10, 12}, rowRate,
                              Parsed(FlashSource("")));
            LaneState lanes;
            // The hanging worker answers for second 10 and then sleeps. Waiting for that verdict
            // shows the survey started the worker and read its line before it is killed. The
            // emptiness check comes first because lanes.seconds may still be empty before an
            // Update fills it.
            if (c.kill)
            {
                auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (lanes.seconds.empty() || lanes.seconds[10].verdict == LaneSecond::Verdict::unknown)
                {
                    ASSERT_LT(std::chrono::steady_clock::now(), until) << "no first line from the worker";
                    survey.Update(lanes);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                // A running worker has a nonzero pid, and the kill is sent to it from outside the
                // survey.
                ASSERT_NE(survey.WorkerPid(), 0);
                kill(survey.WorkerPid(), SIGKILL);
            }
            // Each case ends done and failed, and the message names the cause: the missing
            // program's name, the exit code together with the worker's own line about Blit.frag,
            // or the signal.
            ASSERT_TRUE(WaitDone(survey, lanes)) << c.what;
            EXPECT_TRUE(lanes.failed) << c.what;
            for (const std::string& part : c.said)
                EXPECT_NE(lanes.message.find(part), std::string::npos) << c.what << ": " << lanes.message;
            // Nothing is tried again until something changes.
            std::this_thread::sleep_for(std::chrono::duration<double>(LaneSurvey::quietSeconds * 1.5));
            survey.Update(lanes);
            // No worker is running, so a failure is not retried by itself.
            EXPECT_EQ(survey.WorkerPid(), 0) << c.what;
            // A real change of the document clears failed at its first Update, before any new
            // worker has answered.
            survey.DocumentChanged(Parsed(FlashSource("    12:1    1    step\n")));
            survey.Update(lanes);
            EXPECT_FALSE(lanes.failed) << c.what;
        }
    }

    // One studio over a scratch copy of the production, its lanes surveying 17 to 23 s with the
    // capture tool.
    class StudioWithLanes : public ::testing::Test
    {
    protected:
        // The studio is built once for the whole suite because every survey here runs the capture
        // tool. It starts at 30 s in an 1100×760 window, and its lanes survey 17 to 23 s with
        // CAPTURE_TOOL as the worker.
        static void SetUpTestSuite()
        {
            scratch = std::make_unique<ProductionCopy>("studio-lanes", std::vector<std::string>{"content/kelvorandum.tracks"});
            StudioOptions options;
            options.at = 30.0;
            options.width = 1100;
            options.height = 760;
            options.lanes = true;
            options.lanesSpan = SurveySpan{17, 23};
            options.surveyProgram = CAPTURE_TOOL;
            studio = std::make_unique<Studio>(options);
            studio->Frame(false);
        }

        static void TearDownTestSuite()
        {
            // The studio is released first, and the copy of the production it runs over after it.
            studio.reset();
            scratch.reset();
        }

        // The studio's own paced frames (which leave the survey the processor) until the lanes are
        // measured as the studio has them now.
        static bool WaitForLanes()
        {
            // The 400 s limit bounds the capture tool's surveys and is not a timing.
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(400);
            while (std::chrono::steady_clock::now() < until)
            {
                // Paced frames, as in the studio's own loop, with Done checked after each one.
                studio->Frame(true);
                if (studio->Lanes()->Done())
                {
                    // One more frame after Done, so the model read afterwards comes from a frame
                    // that began with the survey already finished.
                    studio->Frame(true);
                    return true;
                }
            }
            return false;
        }

        static LaneSecond::Verdict VerdictOf(int second)
        {
            return studio->Model().lanes.seconds[static_cast<std::size_t>(second)].verdict;
        }

        // A left click at a point, pushed through SDL's queue as a move, a press and a release.
        static void Click(ImVec2 at)
        {
            for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP})
            {
                SDL_Event event{};
                event.type = type;
                event.motion.x = static_cast<int>(at.x);
                event.motion.y = static_cast<int>(at.y);
                if (type != SDL_MOUSEMOTION)
                {
                    event.button.button = SDL_BUTTON_LEFT;
                    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                    event.button.x = static_cast<int>(at.x);
                    event.button.y = static_cast<int>(at.y);
                }
                SDL_PushEvent(&event);
            }
            // The studio takes input one state per frame, so frames run until no input is pending:
            // at least two and at most twenty, then one more so the frame after the release is
            // drawn.
            for (int frame = 0; frame < 20 && (frame < 2 || studio->InputPending()); ++frame)
                studio->Frame(false);
            studio->Frame(false);
        }

        // Where the flash lane shows this moment.
        static ImVec2 OnFlashLane(double seconds)
        {
            StudioModel& model = studio->Model();
            const PanelRect& lanes = model.surveyLanes;
            TimeView view = model.overview;
            // The axis maps rows of the overview view onto the lanes panel, up to the transport's
            // last row; 3 px below the panel's top falls inside the flash lane.
            TimeAxis axis(view, model.transport.LastRow(), lanes.x, lanes.x + lanes.width);
            return ImVec2(axis.X(model.time.Rows(seconds)), lanes.y + 3.0f);
        }

        static std::unique_ptr<ProductionCopy> scratch;
        static std::unique_ptr<Studio> studio;
    };

    // Storage for the suite's shared copy and studio, created in SetUpTestSuite and released in
    // TearDownTestSuite.
    std::unique_ptr<ProductionCopy> StudioWithLanes::scratch;
    std::unique_ptr<Studio> StudioWithLanes::studio;

    TEST_F(StudioWithLanes, AnUnsavedStrobeTurnsItsSecondsRedAndAClickOnThemSeeksToWhereTheyBegin)
    {
        // The first survey of 17 to 23 s must finish before anything is edited.
        ASSERT_TRUE(WaitForLanes()) << studio->Model().lanes.message;
        const LaneState& lanes = studio->Model().lanes;
        // Before the edit, every surveyed second passes; the flash count is printed for any second
        // that does not.
        for (int second = 17; second < 23; ++second)
            EXPECT_EQ(VerdictOf(second), LaneSecond::Verdict::passes) << second << ": " << lanes.seconds[second].flashes;
        // Every cost sample between 17 s and 23 s is positive, so the capture tool measured each
        // one.
        for (int sample = static_cast<int>(17 * lanes.costRate); sample < static_cast<int>(23 * lanes.costRate); ++sample)
            EXPECT_GT(lanes.cost[static_cast<std::size_t>(sample)], 0.0f) << sample;

        // The Flash track white every other row through bar 12 (18.86 to 20.57 s), not saved: the
        // worker draws the studio's tracks, not Data/'s.
        std::vector<std::unique_ptr<Choreography::Operation>> strobe;
        // Rows 352 to 382, every second row: rows divisible by 4 get 1 and the rows between them
        // get 0, sixteen keys in all.
        for (int row = 352; row < 384; row += 2)
            strobe.push_back(Choreography::SetKey("Flash", row, row % 4 == 0 ? 1.0f : 0.0f, KeyType::Step));
        // A single compound edit, applied to the studio's tracks and not saved to disk.
        ASSERT_TRUE(studio->Model().Edit(Choreography::Compound("strobe", std::move(strobe))));
        ASSERT_TRUE(WaitForLanes()) << lanes.message;
        // From the key before bar 12 (11:4.375, 18.59 s) to the key after (13:1, 20.57 s).
        EXPECT_EQ(studio->Lanes()->Asked(), (std::vector<SurveySpan>{{18, 21}})) << SpansText(studio->Lanes()->Asked());
        // Seconds 19 and 20 lie wholly inside the strobe, so they fail with an exact count of more
        // than three flashes.
        for (int second : {19, 20})
        {
            EXPECT_EQ(VerdictOf(second), LaneSecond::Verdict::fails) << second;
            EXPECT_TRUE(lanes.seconds[second].exact) << second;
            EXPECT_GT(lanes.seconds[second].flashes, 3) << second;
        }
        // Seconds 17 and 22 lie outside the asked span and keep their earlier verdicts.
        for (int second : {17, 22})
            EXPECT_EQ(VerdictOf(second), LaneSecond::Verdict::passes) << second;

        // Second 18 holds the strobe's start at 18.86 s and may fail too, so walking back finds
        // the first red second, 18 or 19.
        int firstRed = 19;
        while (VerdictOf(firstRed - 1) == LaneSecond::Verdict::fails)
            --firstRed;
        // A click at 20.5 s, on the red, seeks to the start of the red seconds and not to 20.5.
        Click(OnFlashLane(20.5));
        EXPECT_NEAR(studio->Model().time.Seconds(studio->GetTransport().Rows()), firstRed, 1e-3);
        // Off the red, a click seeks where it lands, within a pixel's time.
        Click(OnFlashLane(22.5));
        // The tolerance is two pixels' worth of time, scaled by the lanes panel's width.
        double pixel = 65.0 / studio->Model().surveyLanes.width;
        EXPECT_NEAR(studio->Model().time.Seconds(studio->GetTransport().Rows()), 22.5, 2.0 * pixel);
        // Neither click nor seek has put the survey into failure.
        EXPECT_FALSE(studio->Model().lanes.failed);
    }
}
