// The studio: its time arithmetic and parsers alone, then one studio running in this process
// over a scratch copy of Data/ and the choreography source, driven through its transport,
// injected keys and files changed on disk; last, the program as a user runs it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <SDL.h>
#include <imgui.h>

#include "DemoTracks.h"
#include "Choreography.h"
#include "ChoreographySource.h"
#include "IdleWait.h"
#include "InputQueue.h"
#include "Layout.h"
#include "LayoutFile.h"
#include "MusicTime.h"
#include "PictureDifference.h"
#include "ProductionCopy.h"
#include "RunProgram.h"
#include "ScratchFolder.h"
#include "ScrubVoice.h"
#include "EditSession.h"
#include "Editing.h"
#include "RecoveryJournal.h"
#include "ShaderLog.h"
#include "SixteenBitDrawData.h"
#include "StbImage.h"
#include "Studio.h"
#include "StudioTracks.h"
#include "Sync.h"
#include "SyncDevice.h"
#include "Transport.h"
#include "Waveform.h"

namespace
{
    // Rows per second of the music; at this rate 560 rows make 30 s, as asserted below.
    const double rowRate = DemoTracks::rowsPerSecond;

    TEST(StudioTime, BarBeatAndSecondsComeFromRows)
    {
        // Rows convert to bar and beat with 8 rows to a beat and 32 to a bar, both counted from 1.
        // For example, 364 rows are 11 bars (352 rows) plus 12 rows, which is 1.5 beats, giving
        // 12:2.50. The text truncates, so 31.99 rows (beat 4.99875) reads 1:4.99, and -8 rows is
        // bar 0, beat 4.
        struct Case
        {
            double rows;
            int bar;
            double beat;
            const char* barBeat;
        } cases[] = {
            {0.0, 1, 1.0, "1:1.00"},   {8.0, 1, 2.0, "1:2.00"},   {31.99, 1, 4.99875, "1:4.99"},
            {32.0, 2, 1.0, "2:1.00"},  {364.0, 12, 2.5, "12:2.50"}, {-8.0, 0, 4.0, "0:4.00"},
        };
        // Each case is checked both ways: FromBarBeat must give the rows back.
        for (const Case& c : cases)
        {
            MusicTime::BarBeat position = MusicTime::ToBarBeat(c.rows);
            EXPECT_EQ(position.bar, c.bar) << c.rows;
            EXPECT_NEAR(position.beat, c.beat, 1e-9) << c.rows;
            EXPECT_EQ(MusicTime::BarBeatText(c.rows), c.barBeat);
            EXPECT_NEAR(MusicTime::FromBarBeat(c.bar, c.beat), c.rows, 1e-9);
        }
        // At rowRate, 560 rows are 30 s, and a bar of 32 rows lasts 1.7142857 s.
        MusicTime time(rowRate);
        EXPECT_EQ(time.SecondsText(560.0), "30.000 s");
        EXPECT_NEAR(time.Seconds(MusicTime::RowsPerBar()), 1.7142857, 1e-6);
    }

    TEST(StudioShaderLog, LinesOfEveryDriverFamilyNameTheFileAndLine)
    {
        // Three drivers' log forms (0:16(41):, 0(7) : and ERROR: 0:12:) each yield a line number
        // in the given file. The empty line yields nothing, and the line with no location is kept
        // under the file alone, four problems in all.
        std::vector<Problem> problems = ParseShaderLog("Data/Mix.frag",
                                                       "0:16(41): error: syntax error, unexpected ';'\n"
                                                       "0(7) : error C0000: syntax error\n"
                                                       "ERROR: 0:12: 'x' : undeclared identifier\n"
                                                       "\n"
                                                       "link failed somewhere\n");
        ASSERT_EQ(problems.size(), 4u);
        EXPECT_EQ(problems[0].Text(), "Data/Mix.frag:16: error: syntax error, unexpected ';'");
        EXPECT_EQ(problems[1].line, 7);
        EXPECT_EQ(problems[2].line, 12);
        EXPECT_EQ(problems[3].Text(), "Data/Mix.frag: link failed somewhere");
        EXPECT_EQ(ParseShaderLog("Data/A.vert", "").size(), 1u) << "a failure without a log is still shown";
    }

    TEST(StudioLayout, PanelsTileTheWindowAndThePictureKeepsItsAspect)
    {
        // Three window sizes. In each, the side panels and the picture fill the width, the editor
        // sits under the picture and ends at the transport, as do the errors, and the timeline
        // reaches the bottom.
        for (int size : {0, 1, 2})
        {
            int width = size == 0 ? 640 : size == 1 ? 1280 : 2560;
            int height = size == 0 ? 400 : size == 1 ? 800 : 1440;
            StudioLayout layout = ComputeLayout(width, height);
            EXPECT_FLOAT_EQ(layout.tracks.width + layout.picture.width + layout.values.width, static_cast<float>(width));
            EXPECT_FLOAT_EQ(layout.editor.y, layout.picture.y + layout.picture.height);
            EXPECT_FLOAT_EQ(layout.editor.y + layout.editor.height, layout.transport.y);
            EXPECT_FLOAT_EQ(layout.timeline.y + layout.timeline.height, static_cast<float>(height));
            EXPECT_FLOAT_EQ(layout.errors.y + layout.errors.height, layout.transport.y);
        }
        // An 800×300 panel at 16:9 keeps its height, takes a width of 300 × 16/9 = 533.3 as 533,
        // and centres the picture in the 267 px left over, at x 10 + 133.
        PanelRect wide = FitAspect(PanelRect{10, 20, 800, 300}, 16.0f / 9.0f);
        EXPECT_FLOAT_EQ(wide.height, 300.0f);
        EXPECT_FLOAT_EQ(wide.width, 533.0f);
        EXPECT_FLOAT_EQ(wide.x, 10.0f + 133.0f);
        // A 400×900 panel at 4:3 keeps its width, gets a height of 300, and is centred at y (900 -
        // 300) / 2 = 300.
        PanelRect tall = FitAspect(PanelRect{0, 0, 400, 900}, 4.0f / 3.0f);
        EXPECT_FLOAT_EQ(tall.width, 400.0f);
        EXPECT_FLOAT_EQ(tall.y, 300.0f);
    }

    TEST(StudioLayout, DraggedSplitsLeaveEveryPanelRoomAndAreKeptInTheLayoutFile)
    {
        // Borders dragged to the window's edges: every panel keeps some room, and the panels
        // still tile the window.
        for (float share : {0.0f, 1.0f})
        {
            LayoutSplits splits;
            // Every split is set to one extreme, first 0 and then 1.
            splits.tracks = splits.right = splits.picture = splits.values = splits.timing = splits.timeline = share;
            StudioLayout layout = ComputeLayout(1280, 800, splits);
            for (const PanelRect& panel : {layout.tracks, layout.picture, layout.editor, layout.values, layout.timing,
                                           layout.errors, layout.timeline})
            {
                EXPECT_GE(panel.width, 40.0f) << share;
                EXPECT_GE(panel.height, 40.0f) << share;
            }
            EXPECT_FLOAT_EQ(layout.tracks.width + layout.picture.width + layout.values.width, 1280.0f) << share;
            EXPECT_FLOAT_EQ(layout.timeline.y + layout.timeline.height, 800.0f) << share;
        }
        // The full-picture choice gives the picture the area of the whole window.
        LayoutSplits alone;
        alone.fullPicture = true;
        PanelRect picture = ComputeLayout(1280, 800, alone).picture;
        EXPECT_FLOAT_EQ(picture.width * picture.height, 1280.0f * 800.0f);

        ScratchFolder scratch("studio-layout");
        // A path in a subfolder of the scratch folder with no file there yet: Read takes this as
        // the default layout.
        std::string path = (scratch.Path() / "kelvorandum/studio-layout").string();
        LayoutSplits splits;
        std::string why;
        ASSERT_TRUE(LayoutFile::Read(path, splits, why)) << "no file is the studio's own layout: " << why;
        EXPECT_TRUE(LayoutFile::Same(splits, LayoutSplits{}));
        // 0.3125 is exact in binary and 1/3 is not; both must read back equal.
        splits.tracks = 0.3125f;
        splits.timeline = 1.0f / 3.0f;
        ASSERT_TRUE(LayoutFile::Write(path, splits, why)) << why;
        LayoutSplits read;
        ASSERT_TRUE(LayoutFile::Read(path, read, why)) << why;
        EXPECT_TRUE(LayoutFile::Same(read, splits)) << "every share comes back as the same float";

        struct Case
        {
            const char* text;
            const char* where;
        } damaged[] = {{"", ":0: empty"},
                       {"tracks 0.2\n", ":1: not a studio layout"},
                       {"kelvorandum-studio layout 1\ntracks 1.5\n", ":2: expected a name and a share"},
                       {"kelvorandum-studio layout 1\ntracks nan\n", ":2: expected a name and a share"},
                       {"kelvorandum-studio layout 1\n\ntracks 0.2 0.3\n", ":3: expected a name and a share"},
                       {"kelvorandum-studio layout 1\nwings 0.2\n", ":2: no split called \"wings\""}};
        for (const Case& c : damaged)
        {
            std::ofstream(path, std::ios::trunc) << c.text;
            // A copy of the last good splits, which a failed Read must leave as it was.
            LayoutSplits left = splits;
            why.clear();
            EXPECT_FALSE(LayoutFile::Read(path, left, why)) << c.text;
            EXPECT_NE(why.find(path + c.where), std::string::npos) << why;
            EXPECT_TRUE(LayoutFile::Same(left, splits)) << "a damaged file changes nothing: " << c.text;
        }
        // A folder now stands where the file was.
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
        EXPECT_FALSE(LayoutFile::Read(path, splits, why));
        EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
    }

    // Both codes given: without SDL's video, SDL knows no keyboard layout to map one to the other.
    SDL_Event KeyEvent(Uint32 type, SDL_Scancode scancode, SDL_Keycode key, Uint16 modifiers = KMOD_NONE)
    {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = modifiers;
        return event;
    }

    // A left-button event with the given type and timestamp; the tests also use it for motion and
    // quit events, where only the type and timestamp matter.
    SDL_Event PointerEvent(Uint32 type, Uint32 ticks = 0)
    {
        SDL_Event event{};
        event.type = type;
        event.common.timestamp = ticks;
        event.button.button = SDL_BUTTON_LEFT;
        return event;
    }

    // snprintf truncates the text to the event's fixed buffer and always ends it with a zero.
    SDL_Event TextEvent(const char* text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
        return event;
    }

    // How many events each interface frame takes: one state per frame must show them all.
    TEST(StudioInputQueue, AFrameTakesWhatOneStateOfMouseAndKeysCanShow)
    {
        const Uint32 down = SDL_MOUSEBUTTONDOWN, up = SDL_MOUSEBUTTONUP, move = SDL_MOUSEMOTION;
        // Each case gives the number of events each frame takes, in order. A press and its release
        // in one frame would show no click, so each gets its own frame. A move joins the press
        // after it, while a move after a press starts the next frame, where the release joins it.
        // Text joins the keys before it, but waits after Enter, after a Ctrl chord, or after a key
        // that typed nothing. Shift and the repeats of a held key share a frame, and a quit is
        // never queued.
        struct Case
        {
            const char* name;
            std::vector<SDL_Event> events;
            std::vector<int> frames;
        } cases[] = {
            {"a double-click: four frames",
             {PointerEvent(down), PointerEvent(up), PointerEvent(down), PointerEvent(up)},
             {1, 1, 1, 1}},
            {"a move before a press shares its frame, a move after it waits",
             {PointerEvent(move), PointerEvent(down), PointerEvent(move), PointerEvent(up)},
             {2, 2}},
            {"characters, then Enter after them: one frame",
             {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_5, SDLK_5), TextEvent("5"),
              KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_6, SDLK_6), TextEvent("6"),
              KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN)},
             {5}},
            {"a character after Enter waits for the next frame",
             {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN), TextEvent("x")},
             {1, 1}},
            {"a character after a key that brought none waits",
             {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a), KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_B, SDLK_b),
              TextEvent("b")},
             {2, 1}},
            {"Shift is no key ImGui acts on",
             {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
              KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), TextEvent("A")},
             {3}},
            {"a Ctrl chord types nothing",
             {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL), TextEvent("a")},
             {1, 1}},
            {"a held key's repeats are no transitions",
             {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LEFT, SDLK_LEFT),
              KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LEFT, SDLK_LEFT),
              KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LEFT, SDLK_LEFT)},
             {3}},
            {"a key up and down again",
             {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_X, SDLK_x), KeyEvent(SDL_KEYUP, SDL_SCANCODE_X, SDLK_x),
              KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_X, SDLK_x)},
             {1, 1, 1}},
            {"other events are not the queue's", {PointerEvent(SDL_QUIT)}, {}},
        };
        for (const Case& c : cases)
        {
            InputQueue queue;
            ImGuiIO io;
            for (const SDL_Event& event : c.events)
                queue.Push(event);
            std::vector<int> frames;
            // At most ten frames per case. Each frame drains Next until it refuses, and Apply,
            // with no modifiers held and a clock of 0, then closes the frame.
            for (int frame = 0; frame < 10 && queue.Pending(); ++frame)
            {
                int taken = 0;
                for (SDL_Event event; queue.Next(event);)
                    ++taken;
                frames.push_back(taken);
                queue.Apply(io, KMOD_NONE, 0);
            }
            EXPECT_EQ(frames, c.frames) << c.name;
        }
    }

    // A double-click 100 ms apart stays one however slow the frames that trickle it out.
    TEST(StudioInputQueue, ImGuisClockFollowsTheEventsWhileTheyWait)
    {
        InputQueue queue;
        ImGuiIO io;
        // Presses at 1000 ms and 1100 ms, releases at 1050 ms and 1150 ms.
        for (Uint32 ticks : {1000u, 1050u, 1100u, 1150u})
            queue.Push(PointerEvent(ticks % 100 == 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, ticks));
        const Uint32 now = 9000; // long after: each frame took seconds
        std::vector<float> steps;
        // Each frame takes one event, and DeltaTime follows the events' own timestamps, 50 ms
        // apart, rather than the wall clock at 9000 ms.
        for (SDL_Event event; queue.Pending();)
        {
            while (queue.Next(event))
            {
            }
            queue.Apply(io, KMOD_NONE, now);
            steps.push_back(io.DeltaTime);
            // After each frame the button is down exactly when the last event taken was a press.
            EXPECT_EQ(io.MouseDown[0], event.type == SDL_MOUSEBUTTONDOWN);
        }
        ASSERT_EQ(steps.size(), 4u);
        // The first step is not checked; the three after it are the 50 ms gaps.
        for (std::size_t i = 1; i < steps.size(); ++i)
            EXPECT_NEAR(steps[i], 0.05f, 1e-6f) << "frame " << i;
        // With the queue empty, the step runs from the last event at 1150 ms to now: 7.85 s.
        queue.Apply(io, KMOD_NONE, now);
        EXPECT_NEAR(io.DeltaTime, (9000 - 1150) / 1000.0f, 1e-3f)
            << "caught up, the clock is the wall's again";
        // Called again at the same moment, the step is still positive.
        queue.Apply(io, KMOD_NONE, now);
        EXPECT_GT(io.DeltaTime, 0.0f) << "ImGui needs time to pass";
    }

    // A window of more vertices than 16-bit indices reach, drawn in two interleaved channels (as
    // columns and tables draw): cut into pieces, every command starts at vertex 0 and indexes only
    // vertices its piece holds, and the triangles drawn, in order, are the very same.
    TEST(StudioDrawData, AListPastSixteenBitIndicesIsCutIntoPiecesThatDrawTheSameTriangles)
    {
        ImGuiContext* context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr; // nothing of this window is worth a file in the working folder
        io.DisplaySize = ImVec2(800, 600);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        // The font atlas is built before NewFrame, as ImGui requires.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        SixteenBitDrawData::AllowLargeLists();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("many");
        ImDrawList* draw = ImGui::GetWindowDrawList();
        // Two channels with the rectangles alternating between them, so merging reorders the
        // list's commands and vertices.
        draw->ChannelsSplit(2);
        // 40000 rectangles of 4 vertices each make at least 160000 vertices, past 2 × 65536 =
        // 131072, so at least three pieces are needed.
        for (int i = 0; i < 40000; ++i)
        {
            draw->ChannelsSetCurrent(i % 2);
            // 700 rectangles to a row, rows 9 px apart, with colours that vary from one rectangle
            // to the next.
            float x = static_cast<float>(i % 700), y = static_cast<float>(i / 700 * 9);
            draw->AddRectFilled(ImVec2(x, y), ImVec2(x + 5, y + 7), IM_COL32(i % 251, i % 241, 200, 255));
        }
        draw->ChannelsMerge();
        ImGui::End();
        ImGui::Render();

        using Triangles = std::vector<std::tuple<float, float, ImU32, ImTextureID>>;
        // Flattens draw data into the vertices of its triangles in draw order, each with its
        // position, colour and texture; with offsets false, every command must start at vertex 0.
        auto triangles = [](const ImDrawData& data, bool offsets) {
            Triangles out;
            for (int n = 0; n < data.CmdListsCount; ++n)
            {
                const ImDrawList& list = *data.CmdLists[n];
                for (const ImDrawCmd& command : list.CmdBuffer)
                {
                    EXPECT_TRUE(offsets || command.VtxOffset == 0);
                    for (unsigned int i = 0; i < command.ElemCount; ++i)
                    {
                        // VtxOffset plus the 16-bit index names the vertex, which must lie within
                        // the list.
                        unsigned int vertex = command.VtxOffset + list.IdxBuffer[static_cast<int>(command.IdxOffset + i)];
                        if (vertex >= static_cast<unsigned int>(list.VtxBuffer.Size))
                        {
                            ADD_FAILURE() << "index past the list's vertices";
                            return out;
                        }
                        const ImDrawVert& v = list.VtxBuffer[static_cast<int>(vertex)];
                        out.emplace_back(v.pos.x, v.pos.y, v.col, command.TextureId);
                    }
                }
            }
            return out;
        };
        const ImDrawData& data = *ImGui::GetDrawData();
        int largest = 0;
        for (int n = 0; n < data.CmdListsCount; ++n)
            largest = std::max(largest, data.CmdLists[n]->VtxBuffer.Size);
        ASSERT_GT(largest, 2 * 65536) << "the window needs three pieces at least";
        // The original data, read with its vertex offsets, gives the triangles the pieces must
        // match.
        Triangles expected = triangles(data, true);

        // Once cut into pieces there are more lists than before, every command starts at offset 0,
        // and the same triangles come out in the same order.
        SixteenBitDrawData pieces(data);
        EXPECT_GT(pieces.Data()->CmdListsCount, data.CmdListsCount);
        EXPECT_TRUE(triangles(*pieces.Data(), false) == expected);
        ImGui::DestroyContext(context);
    }

    TEST(StudioWaveform, DecodesTheMusicOnceAndAnswersRanges)
    {
        std::string error;
        Waveform waveform = Waveform::Decode(KELVO_SOURCE_DIR "/tests/fixtures/tones.mp3", 0.01, error);
        EXPECT_EQ(error, "");
        ASSERT_FALSE(waveform.Empty());
        // The whole music swings below -0.05 and above 0.05, while a range past its end is
        // silence, 0 both ways.
        Waveform::Peak whole = waveform.Range(0.0, waveform.Duration());
        EXPECT_LT(whole.low, -0.05f);
        EXPECT_GT(whole.high, 0.05f);
        Waveform::Peak after = waveform.Range(waveform.Duration() + 1.0, waveform.Duration() + 2.0);
        EXPECT_EQ(after.low, 0.0f);
        EXPECT_EQ(after.high, 0.0f);

        // A missing file gives an empty waveform and an error that names the path.
        Waveform missing = Waveform::Decode("/nonexistent/music.mp3", 0.01, error);
        EXPECT_TRUE(missing.Empty());
        EXPECT_NE(error.find("/nonexistent/music.mp3"), std::string::npos);
    }

    // A grain is the music from its moment on, faded in and out, silent where it runs past either
    // end of the music.
    TEST(StudioScrubVoice, AGrainIsTheMusicAtItsMomentFadedInAndOut)
    {
        // Two seconds at 8 kHz whose samples count the frames: left +frame, right -frame.
        constexpr int rate = 8000;
        // Each frame's left sample is its index and its right sample the negation, so a grain's
        // sample tells which music frame it came from.
        auto counting = std::make_shared<std::vector<short>>();
        for (int frame = 0; frame < 2 * rate; ++frame)
        {
            counting->push_back(static_cast<short>(frame));
            counting->push_back(static_cast<short>(-frame));
        }
        const DecodedMusic music{counting, rate, 2};
        // The grain's length in frames is grainSeconds at 8 kHz, rounded.
        const std::size_t frames = static_cast<std::size_t>(std::lround(ScrubVoice::grainSeconds * rate));
        // At 1.0 s the grain starts at music frame 8000, so mid-grain the left sample is 8000 +
        // frames/2. From -0.05 s, 400 frames before the music, grain frame 500 is music frame 100
        // at full level. At 1.99 s, which is frame 15920, the middle of the grain lies past the
        // music's 16000 frames.
        struct Case
        {
            double seconds;
            std::size_t frame; // of the grain
            short left;        // expected there
        } cases[] = {
            {1.0, frames / 2, static_cast<short>(rate + frames / 2)}, // the music itself mid-grain
            {1.0, 0, 0},                                              // faded in from nothing
            {1.0, frames - 1, 0},                                     // and out to nothing
            {1.0, 48, static_cast<short>(std::lround((rate + 48) * 0.5))}, // half-way up its fade
            {-0.05, frames / 2, 0},                                   // before the music: silence
            {-0.05, 500, 100},                                        // then the music's start
            {1.99, frames / 2, 0},                                    // past its end: silence
        };
        for (const Case& c : cases)
        {
            std::vector<short> grain = ScrubVoice::Grain(music, c.seconds);
            // Stereo: two samples a frame, with the right sample the negation of the left.
            ASSERT_EQ(grain.size(), frames * 2);
            EXPECT_EQ(grain[c.frame * 2], c.left) << c.seconds << " s, frame " << c.frame;
            EXPECT_EQ(grain[c.frame * 2 + 1], -c.left) << c.seconds << " s, frame " << c.frame;
        }
        EXPECT_TRUE(ScrubVoice::Grain(DecodedMusic{}, 1.0).empty()) << "no music, no grain";
    }

    // Idle, the studio sleeps until an event comes: on a video driver with no display to wait on,
    // an event pushed from another thread (a finished picture) must still wake it at once.
    TEST(StudioIdleWait, AnEventPushedFromAnotherThreadWakesItAndWithoutOneItTimesOut)
    {
        // IdleWait waits on SDL's event queue, so video is started for this test and stopped only
        // after the waiter is gone.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        {
            IdleWait wait;
            SDL_Event event;
            // Events left over from start-up are drained, so that only the pushed event can wake
            // the wait.
            while (SDL_PollEvent(&event))
            {
            }
            // With nothing pushed, the 50 ms pass and Wait reports no event.
            EXPECT_FALSE(wait.Wait(event, 50));
            // A newly registered event type, so the event that wakes the wait can only be the one
            // this test pushed.
            Uint32 type = SDL_RegisterEvents(1);
            std::thread pusher([type] {
                SDL_Delay(100);
                SDL_Event pushed{};
                pushed.type = type;
                SDL_PushEvent(&pushed);
            });
            // A wait allowed 60 s that ends far sooner was ended by the push made after 100 ms.
            Uint64 before = SDL_GetTicks64();
            bool woken = wait.Wait(event, 60000);
            Uint64 waited = SDL_GetTicks64() - before;
            pusher.join();
            EXPECT_TRUE(woken);
            EXPECT_EQ(event.type, type);
            EXPECT_LT(waited, 30000u) << "woken by the push, not by the timeout";
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    TEST(StudioChoreography, SectionsAndErrorsOfASource)
    {
        ScratchFolder folder("studio");
        std::string good = folder.Write("good.tracks", "section 1:1 \"intro\"\nsection 9:1 \"build\"\n"
                                                       "track \"Flash\"\n    1:1 0 linear\n    2:1 1 step\n");
        CompiledChoreography compiled;
        std::vector<Problem> problems;
        // 1213.0 is passed as the last row, and the last section ends there.
        ASSERT_TRUE(CompileChoreography(good, 1213.0, compiled, problems));
        ASSERT_EQ(compiled.sections.size(), 2u);
        EXPECT_EQ(compiled.sections[1].name, "build");
        // The first section ends where the second begins, 9:1 being row 256; the key at 2:1 is row
        // 32.
        EXPECT_DOUBLE_EQ(compiled.sections[0].endRow, 256.0);
        EXPECT_DOUBLE_EQ(compiled.sections[1].endRow, 1213.0);
        ASSERT_EQ(compiled.tracks.size(), 1u);
        EXPECT_EQ(compiled.tracks[0].keys[1].row, 32);

        std::string bad = folder.Write("bad.tracks", "track \"Flash\"\n    1:1 0 linear\n    2:1 oops step\n");
        EXPECT_FALSE(CompileChoreography(bad, 1213.0, compiled, problems));
        ASSERT_FALSE(problems.empty());
        EXPECT_EQ(problems[0].file, bad);
        EXPECT_EQ(problems[0].line, 3);
        EXPECT_TRUE(compiled.tracks.empty());
    }

    // stbi_load is asked for four components, so the pixels are RGBA, width × height × 4 bytes; a
    // file that cannot be read gives an empty vector.
    std::vector<unsigned char> LoadPng(const std::string& path, int& width, int& height)
    {
        int components = 0;
        unsigned char* data = stbi_load(path.c_str(), &width, &height, &components, 4);
        std::vector<unsigned char> pixels;
        if (data != nullptr)
            pixels.assign(data, data + static_cast<size_t>(width) * height * 4);
        stbi_image_free(data);
        return pixels;
    }

    // One studio for the whole suite, in a scratch copy of the assets it watches.
    class RunningStudio : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            // The tests read and write Data/ and content/ by relative paths, and the studio sees
            // those changes.
            scratch = std::make_unique<ProductionCopy>("studio", std::vector<std::string>{"content/kelvorandum.tracks"});
            StudioOptions options;
            // --at 30 starts the studio paused at 30 s, as the first test asserts.
            options.at = 30.0;
            options.width = 1100;
            options.height = 760;
            studio = std::make_unique<Studio>(options);
            studio->Frame(false);
        }

        static void TearDownTestSuite()
        {
            studio.reset();
            scratch.reset();
        }

        static std::string ReadText(const std::string& path)
        {
            std::ifstream file(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }

        static void WriteText(const std::string& path, const std::string& text)
        {
            std::ofstream(path, std::ios::binary) << text;
        }

        // Only the first occurrence is replaced; text that is not found fails the test and is
        // returned unchanged.
        static std::string Replaced(std::string text, const std::string& from, const std::string& to)
        {
            size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos)
                text.replace(at, from.size(), to);
            return text;
        }

        // A few frames, so that the file events of a write are taken in, then until the picture
        // shows them.
        static void Settle()
        {
            for (int i = 0; i < 3; ++i)
                studio->Frame(false);
            ASSERT_TRUE(studio->Settle());
        }

        // The picture redrawn at the same moment: a frame on and back again.
        static std::vector<unsigned char> Redrawn()
        {
            // A frame forward and back again makes a new picture of the same moment, to compare
            // with one read earlier.
            studio->GetTransport().StepFrames(1);
            studio->Frame(false);
            studio->GetTransport().StepFrames(-1);
            studio->Frame(false);
            return studio->ReadPicture();
        }

        static void PressKey(SDL_Keycode key, Uint16 modifiers = KMOD_NONE)
        {
            SDL_Event event{};
            event.type = SDL_KEYDOWN;
            // Only the key code, the state and the modifiers are set, and one frame takes the key
            // in.
            event.key.state = SDL_PRESSED;
            event.key.keysym.sym = key;
            event.key.keysym.mod = modifiers;
            SDL_PushEvent(&event);
            studio->Frame(false);
        }

        static std::unique_ptr<ProductionCopy> scratch;
        static std::unique_ptr<Studio> studio;
    };

    std::unique_ptr<ProductionCopy> RunningStudio::scratch;
    std::unique_ptr<Studio> RunningStudio::studio;

    TEST_F(RunningStudio, SeekPauseAndLoopMoveTheMusicClockExactly)
    {
        Transport& transport = studio->GetTransport();
        MusicTime time(Sync::Instance().rowRate);
        ASSERT_FALSE(transport.IsPlaying()) << "--at starts paused";
        EXPECT_DOUBLE_EQ(Sync::GetTime(), 30.0);

        // Bar 17 is row 512, 27.428571 s: the first whole millisecond at or after it.
        transport.Seek(MusicTime::FromBarBeat(17, 1.0));
        EXPECT_DOUBLE_EQ(Sync::GetTime(), 27.429);
        EXPECT_EQ(MusicTime::BarBeatText(transport.Rows()), "17:1.00");
        // A quarter second later, still paused, the clock has not moved.
        SDL_Delay(250);
        studio->Frame(false);
        EXPECT_DOUBLE_EQ(Sync::GetTime(), 27.429) << "paused, the clock stands";

        // Right and Left step by a beat, or by a bar with Shift; End goes to the last row,
        // 38:4.62, and Home to 1:1.
        struct Step
        {
            SDL_Keycode key;
            Uint16 modifiers;
            const char* barBeat;
        } steps[] = {{SDLK_RIGHT, KMOD_NONE, "17:2.00"}, {SDLK_RIGHT, KMOD_LSHIFT, "18:1.00"},
                     {SDLK_LEFT, KMOD_NONE, "17:4.00"},  {SDLK_LEFT, KMOD_LSHIFT, "17:1.00"},
                     {SDLK_END, KMOD_NONE, "38:4.62"},   {SDLK_HOME, KMOD_NONE, "1:1.00"}};
        for (const Step& step : steps)
        {
            PressKey(step.key, step.modifiers);
            EXPECT_EQ(MusicTime::BarBeatText(transport.Rows()), step.barBeat) << SDL_GetKeyName(step.key);
            EXPECT_NEAR(Sync::GetTime(), time.Seconds(transport.Rows()), 1e-9) << "the playhead is the clock";
        }
        // From 10 s, period steps one 60 fps frame forward, 10 + 1/60 = 10.01667, which rounds up
        // to 10.017; comma steps back to exactly 10.
        transport.Seek(time.Rows(10.0));
        PressKey(SDLK_PERIOD);
        EXPECT_DOUBLE_EQ(Sync::GetTime(), 10.017) << "one 60 fps frame, to the next whole millisecond";
        PressKey(SDLK_COMMA);
        EXPECT_DOUBLE_EQ(Sync::GetTime(), 10.0);

        // A loop of one beat: the music wraps at its end, so the playhead never reaches it, however
        // seldom the studio looks.
        double loopIn = MusicTime::FromBarBeat(20, 1.0);
        double loopOut = MusicTime::FromBarBeat(20, 2.0);
        transport.Seek(loopIn);
        PressKey(SDLK_i);
        transport.Seek(loopOut);
        PressKey(SDLK_o);
        PressKey(SDLK_r);
        ASSERT_TRUE(transport.IsLooping());
        transport.Seek(loopIn);
        PressKey(SDLK_SPACE);
        ASSERT_TRUE(transport.IsPlaying());
        int wraps = 0;
        double previous = transport.Rows();
        Uint32 until = SDL_GetTicks() + 2500;
        // The loop stops after two wraps or 2.5 s. Every reading must lie in [loopIn, loopOut),
        // and a drop in rows counts as a wrap.
        while (SDL_GetTicks() < until && wraps < 2)
        {
            transport.Update();
            double now = transport.Rows();
            EXPECT_GE(now, loopIn);
            EXPECT_LT(now, loopOut);
            if (now < previous)
                ++wraps;
            previous = now;
            SDL_Delay(wraps == 0 ? 5 : 300); // then frames as slow as a software renderer's
        }
        EXPECT_EQ(wraps, 2);

        // Without the loop the end stops the music on the last frame; the studio stays.
        PressKey(SDLK_r);
        transport.Seek(transport.LastRow() - time.Rows(0.2));
        until = SDL_GetTicks() + 3000;
        // Up to 3 s for the music to reach its end and stop.
        while (SDL_GetTicks() < until && transport.IsPlaying())
        {
            transport.Update();
            SDL_Delay(10);
        }
        EXPECT_FALSE(transport.IsPlaying());
        // It stops within a millisecond's worth of rows of the last row.
        EXPECT_NEAR(transport.Rows(), transport.LastRow(), time.Rows(0.001));
        EXPECT_TRUE(studio->Frame(false));
        EXPECT_TRUE(studio->Model().problems.Empty());
    }

    TEST_F(RunningStudio, ABrokenShaderKeepsTheLastGoodPictureAndNamesItsLineUntilFixed)
    {
        // At 30 s, good is the picture before any shader change.
        studio->GetTransport().Seek(Sync::Instance().rowRate * 30.0);
        studio->Frame(false);
        std::vector<unsigned char> good = studio->ReadPicture();
        const std::string file = "Data/Mix.frag";
        const std::string original = ReadText(file);

        WriteText(file, Replaced(original, "vec3 blurred = texture2D(BlurTex, texCoord).rgb;",
                                 "vec3 blurred = texture2D(BlurTex, texCoord).rgb +;"));
        Settle();
        const std::vector<Problem>* problems = studio->Model().problems.Of(file);
        ASSERT_NE(problems, nullptr);
        ASSERT_FALSE(problems->empty());
        EXPECT_EQ((*problems)[0].file, file);
        EXPECT_EQ((*problems)[0].line, 18) << (*problems)[0].Text();
        EXPECT_TRUE(Redrawn() == good) << "drawing goes on with the last good program";

        // A valid change: the problem clears and the picture changes.
        WriteText(file, Replaced(original, "gl_FragColor = vec4(untouched ? sharp : sharp * BgIntensity + glow * Intensity, 1.0);",
                                 "gl_FragColor = vec4(1.0 - sharp, 1.0);"));
        Settle();
        EXPECT_EQ(studio->Model().problems.Of(file), nullptr) << "the panel clears by itself";
        std::vector<unsigned char> fixed = studio->ReadPicture();
        EXPECT_FALSE(fixed == good) << "the new program draws";

        // With the original text back, the first picture is drawn again.
        WriteText(file, original);
        Settle();
        EXPECT_TRUE(Redrawn() == good);
    }

    TEST_F(RunningStudio, AChoreographyEditChangesTheFrameWithoutARestart)
    {
        studio->GetTransport().Seek(Sync::Instance().rowRate * 30.0);
        studio->Frame(false);
        std::vector<unsigned char> before = studio->ReadPicture();
        const std::string file = "content/kelvorandum.tracks";
        const std::string original = ReadText(file);
        // In the production's source, Invert starts at 1:1 with the value 0.
        const std::string invertTrack = "track \"Invert\"\n    1:1              0  step\n";
        ASSERT_NE(original.find(invertTrack), std::string::npos);

        // A mistake is reported at its line and changes nothing.
        std::string broken = Replaced(original, invertTrack, "track \"Invert\"\n    1:1           oops  step\n");
        WriteText(file, broken);
        Settle();
        const std::vector<Problem>* problems = studio->Model().problems.Of(file);
        ASSERT_NE(problems, nullptr);
        // The expected line is one more than the number of newlines before oops.
        int line = 1 + static_cast<int>(std::count(broken.begin(), broken.begin() + broken.find("oops"), '\n'));
        EXPECT_EQ((*problems)[0].line, line) << (*problems)[0].Text();
        EXPECT_TRUE(Redrawn() == before);

        // The picture inverts from the start on: 30 s is inside.
        WriteText(file, Replaced(original, invertTrack, "track \"Invert\"\n    1:1              1  step\n"));
        Settle();
        EXPECT_EQ(studio->Model().problems.Of(file), nullptr);
        EXPECT_FALSE(studio->ReadPicture() == before);
        // The values panel lists Invert at 1.
        auto invert = std::find_if(studio->Model().values.begin(), studio->Model().values.end(),
                                   [](const TrackValue& value) { return value.name == "Invert"; });
        ASSERT_NE(invert, studio->Model().values.end()) << "the values panel lists what the frame read";
        EXPECT_EQ(invert->value, 1.0f);

        // Once the source is restored, the picture is the first one again.
        WriteText(file, original);
        Settle();
        EXPECT_TRUE(Redrawn() == before);
    }

    // Edits and seeks made while a picture is being drawn wait for it, then reach the pictures
    // after it; a preview drawn while playing is drawn again full size once still.
    TEST_F(RunningStudio, WhatChangesDuringAPictureReachesTheNextOneAndStillPicturesAreFullSize)
    {
        Transport& transport = studio->GetTransport();
        StudioModel& model = studio->Model();
        transport.Seek(Sync::Instance().rowRate * 30.0);
        ASSERT_TRUE(studio->Settle());

        // A picture is asked for, and while it is drawn the playhead moves and "Invert" is set.
        transport.StepFrames(6);
        studio->Frame(false);
        // The key goes at the playhead's whole row.
        std::int32_t row = static_cast<std::int32_t>(transport.Rows());
        ASSERT_TRUE(model.Edit(Choreography::SetKey("Invert", row, 1.0f, KeyType::Step)));
        transport.StepFrames(6);
        double moment = Sync::GetTime();
        ASSERT_TRUE(studio->Settle());
        // After Settle, the picture's timing carries the tracks revision after the edit and the
        // clock after the second step.
        EXPECT_EQ(model.timing.tracksRevision, studio->Edits().TracksRevision());
        EXPECT_DOUBLE_EQ(model.timing.seconds, moment);
        auto invert = std::find_if(model.values.begin(), model.values.end(),
                                   [](const TrackValue& value) { return value.name == "Invert"; });
        ASSERT_NE(invert, model.values.end());
        EXPECT_EQ(invert->value, 1.0f);
        // The edit is undone so that later tests see the tracks as they were.
        ASSERT_TRUE(studio->Edits().Undo());

        // Playing at a fixed quarter of the area, then paused: the still picture is full size.
        model.preview.choice = PreviewScale::Choice::quarterArea;
        transport.Play();
        // The studio's own paced frames: unpaced, a loaded software renderer gives the interface's
        // frames every turn of its rasteriser and the picture none.
        for (int frame = 0; frame < 1000 && model.timing.scale == 1.0f; ++frame)
            studio->Frame(true);
        // A quarter of the area is half of each side, so the scale is 0.5.
        EXPECT_EQ(model.timing.scale, 0.5f) << "a preview while playing";
        transport.Pause();
        // Paused and settled, the picture is drawn full size again.
        ASSERT_TRUE(studio->Settle());
        EXPECT_EQ(model.timing.scale, 1.0f);
        // The choice is put back for later tests.
        model.preview.choice = PreviewScale::Choice::automatic;
        transport.Seek(Sync::Instance().rowRate * 30.0);
        std::vector<unsigned char> still = studio->ReadPicture();
        EXPECT_TRUE(Redrawn() == still) << "the still picture is the full picture of its moment";
    }

    // 52.4 s shows no image over the scene, so the window picture depends on the colour the
    // interface leaves behind: it must be the one the demo expects.
    TEST_F(RunningStudio, TheWindowShowsTheCaptureToolsPicturesForTheSameMoment)
    {
        // The capture tool, run from the source folder, writes window pictures at 52.4 s and 5 s
        // into window/, then the frame alone at 52.4 s into frame/; 240 s bounds both runs
        // together.
        ProgramRun run = RunProgram(std::string(CAPTURE_TOOL) + " --window --at 52.4 --at 5 --out " +
                                        (scratch->Path() / "window").string() + " && " + CAPTURE_TOOL +
                                        " --at 52.4 --out " + (scratch->Path() / "frame").string(),
                                    KELVO_SOURCE_DIR, 240);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Window mode at 4:3 must match 52.4 s and differ from 5 s; frame mode at 16:9 must match
        // the captured frame.
        struct Picture
        {
            bool showFrame;
            const char* same;
            const char* other;
            float aspect;
        } pictures[] = {{false, "window/000000.png", "window/000001.png", 4.0f / 3.0f},
                        {true, "frame/000000.png", nullptr, 16.0f / 9.0f}};
        studio->GetTransport().Seek(Sync::Instance().rowRate * 52.4);
        for (const Picture& picture : pictures)
        {
            studio->Model().showFrame = picture.showFrame;
            ASSERT_TRUE(studio->Settle());
            int width = 0;
            int height = 0;
            // The whole window is read, and pictureShown is the rectangle cut out of it for the
            // comparison.
            std::vector<unsigned char> window = studio->ReadWindow(width, height);
            PanelRect shown = studio->Model().pictureShown;
            ASSERT_GT(shown.width, 100.0f);
            EXPECT_NEAR(shown.width / shown.height, picture.aspect, 0.01);
            auto difference = [&](const char* file) {
                int fileWidth = 0;
                int fileHeight = 0;
                std::vector<unsigned char> pixels = LoadPng((scratch->Path() / file).string(), fileWidth, fileHeight);
                EXPECT_FALSE(pixels.empty()) << file;
                // A file that will not load scores 255, which fails the check.
                return pixels.empty() ? 255.0
                                      : CoarseDifference(window, static_cast<int>(shown.width),
                                                         static_cast<int>(shown.height), width, static_cast<int>(shown.x),
                                                         static_cast<int>(shown.y), pixels, fileWidth, fileHeight);
            };
            // Scaling by the GPU's filter and by cell averages differ a little on fine detail.
            EXPECT_LT(difference(picture.same), 6.0) << picture.same;
            if (picture.other != nullptr)
            {
                EXPECT_GT(difference(picture.other), 18.0) << "the comparison tells moments apart";
            }
        }

        // F12 writes the frame itself, the same bytes as the capture tool.
        studio->Model().status.clear();
        PressKey(SDLK_F12);
        // F12 writes the frame into the working folder under a name built from its moment, and
        // reports it in the status.
        ASSERT_EQ(studio->Model().status, "wrote kelvorandum-52.400.png");
        EXPECT_EQ(ReadWholeFile("kelvorandum-52.400.png"), ReadWholeFile((scratch->Path() / "frame/000000.png").string()));
        // showFrame is put back for later tests.
        studio->Model().showFrame = false;
    }

    TEST(StudioProgram, ScreenshotModeWritesTheWindowAndExits)
    {
        ScratchFolder folder("studio");
        std::string shot = (folder.Path() / "shot.png").string();
        // The studio program, run from the source folder, writes its first frame at 900×600
        // through --screenshot and exits with 0.
        ProgramRun run =
            RunProgram(std::string(STUDIO_PROGRAM) + " --at 50 --size 900x600 --screenshot " + shot, KELVO_SOURCE_DIR, 120);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        int width = 0;
        int height = 0;
        std::vector<unsigned char> pixels = LoadPng(shot, width, height);
        ASSERT_EQ(width, 900);
        ASSERT_EQ(height, 600);
        // The first frame after start-up shows the scene (50 s has no image over it).
        PanelRect area = ComputeLayout(width, height).picture;
        // The byte offset of the picture area's centre pixel, at 4 bytes a pixel; its red, green
        // and blue must sum to more than 150.
        size_t centre = (static_cast<size_t>(area.y + area.height / 2) * width + static_cast<size_t>(area.x + area.width / 2)) * 4;
        EXPECT_GT(pixels[centre] + pixels[centre + 1] + pixels[centre + 2], 150) << "the picture is not blank";

        // Arguments the program refuses, each paired with the text its error must quote.
        struct Bad
        {
            const char* arguments;
            const char* message;
        } bad[] = {{"--at 65", "--at 65"}, {"--size 10x", "--size 10x"}, {"--frobnicate", "'--frobnicate'"},
                   {"extra", "'extra'"}, {"--view grid", "--view grid"}, {"--keys ctrl+nosuchkey", "nosuchkey"},
                   {"--select Nope --screenshot /dev/null", "no track \"Nope\""}};
        for (const Bad& b : bad)
        {
            // Each refusal must exit with code 2 within 30 s.
            ProgramRun refused = RunProgram(std::string(STUDIO_PROGRAM) + " " + b.arguments, KELVO_SOURCE_DIR, 30);
            EXPECT_EQ(refused.exitCode, 2) << b.arguments;
            EXPECT_NE(refused.err.find(b.message), std::string::npos) << refused.err;
        }
    }

    // The journal reads back exactly what was written (lines of any bytes, labels, empty steps), and
    // one cut short or garbled anywhere is refused; an edit session asked to restore a damaged
    // journal keeps it aside, never over the journal of the edits to come.
    TEST(StudioRecoveryJournal, ReadsBackWhatWasWrittenAndSetsADamagedOneAside)
    {
        // Two steps, one with a label containing quotes, and lines holding a tab, a #, or nothing
        // at all.
        JournalContents written{"a\n# b\n", "a\nX\n# b\n", {{"Set key: Flash at 1:1", 1, {}, {"X"}},
                                                             {"Odd \"label\"", 0, {"a"}, {"a", "", "\tz#"}}}};
        std::string bytes = RecoveryJournal::Format(written);
        JournalContents read;
        std::string why;
        ASSERT_TRUE(RecoveryJournal::Parse(bytes, read, why)) << why;
        EXPECT_EQ(read.base, written.base);
        EXPECT_EQ(read.text, written.text);
        ASSERT_EQ(read.steps.size(), 2u);
        EXPECT_EQ(read.steps[1].label, written.steps[1].label);
        EXPECT_EQ(read.steps[1].at, 0u);
        EXPECT_EQ(read.steps[1].after, written.steps[1].after);
        // Every prefix, taken in steps of 7 bytes, either fails to parse or loses a step.
        for (std::size_t cut = 0; cut < bytes.size(); cut += 7)
            EXPECT_FALSE(RecoveryJournal::Parse(bytes.substr(0, cut), read, why) && read.steps.size() == 2)
                << "cut at " << cut;
        // A base of 99 followed by only four bytes is refused.
        EXPECT_FALSE(RecoveryJournal::Parse("kelvorandum-studio recovery 1\nbase 99\nabc\n", read, why));

        ScratchFolder folder("studio-journal");
        std::string source = folder.Write("k.tracks", "track \"Flash\"\n    1:1 0 step\n");
        // A journal cut off inside its base, written beside k.tracks, where the session finds it
        // pending.
        std::string damaged = "kelvorandum-studio recovery 1\nbase 3\nab";
        folder.Write("k.tracks.recovery", damaged);
        {
            StudioTracks tracks((folder.Path() / "Data/").string(), nullptr);
            EditSession session(source, (folder.Path() / "Data").string(), tracks, 1000.0);
            ASSERT_TRUE(session.HasPendingJournal());
            std::string how;
            // Restoring fails, and the damaged bytes are moved aside to .recovery.damaged, which
            // how names.
            EXPECT_FALSE(session.RestoreJournal(how));
            EXPECT_NE(how.find("k.tracks.recovery.damaged"), std::string::npos) << how;
            EXPECT_FALSE(session.HasPendingJournal()) << "the edits to come are journaled again";
            EXPECT_EQ(ReadWholeFile(source + ".recovery.damaged"), damaged);
            // A new edit is then journaled afresh: one step, with the journal's text equal to the
            // document's.
            ASSERT_TRUE(session.Do(Choreography::SetKey("Flash", 0, 1.0f, KeyType::Step), why)) << why;
            ASSERT_TRUE(session.UpdateJournal(why)) << why;
            JournalContents kept;
            ASSERT_TRUE(session.Journal().Read(kept, why)) << why;
            EXPECT_EQ(kept.text, session.Document().Text());
            EXPECT_EQ(kept.steps.size(), 1u);
        }
    }

    // A studio started in folder, headless, with these arguments; killed when the object goes,
    // so a failed test leaves no studio behind.
    struct StudioProcess
    {
        pid_t pid = 0;
        ~StudioProcess()
        {
            if (pid > 0)
            {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    };

    // After fork, the parent gets the child's pid back, or -1 on failure. The child moves into
    // folder, selects SDL's offscreen video and dummy audio, and execs the studio with the
    // arguments. On any failure it leaves with 127 through _exit, running none of the parent's
    // exit handlers.
    pid_t StartStudio(const std::filesystem::path& folder, const std::vector<std::string>& arguments)
    {
        pid_t pid = fork();
        if (pid != 0)
            return pid;
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // execv takes non-const char*, and the strings stay alive in arguments until the exec
        // replaces the process.
        std::vector<char*> argv{const_cast<char*>(STUDIO_PROGRAM)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(STUDIO_PROGRAM, argv.data());
        _exit(127);
    }

    // A studio ended by a signal (SIGKILL standing for a crash or a power cut) leaves its unsaved
    // edits beside the source, and the next start takes back the very same edits.
    TEST(StudioProgram, EditsOfAStudioEndedBySignalAreTakenBackOnTheNextStart)
    {
        namespace fs = std::filesystem;
        const std::string source = "content/kelvorandum.tracks";
        const std::string original = ReadWholeFile(std::string(KELVO_SOURCE_DIR) + "/" + source);
        // SIGKILL ends the studio outright, while SIGTERM and SIGINT end it with an exit code of
        // 128 plus the signal.
        struct Case
        {
            int signal;
            int exitCode; // -1: killed, with no say in it
        } cases[] = {{SIGKILL, -1}, {SIGTERM, 128 + SIGTERM}, {SIGINT, 128 + SIGINT}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(strsignal(c.signal));
            // A fresh folder per case with copies of Data and the source, so the source folder's
            // own file is never written.
            ScratchFolder folder("studio-recovery");
            fs::copy(KELVO_SOURCE_DIR "/Data", folder.Path() / "Data", fs::copy_options::recursive);
            fs::create_directories(folder.Path() / "content");
            fs::copy(std::string(KELVO_SOURCE_DIR) + "/" + source, folder.Path() / source);
            // The journal beside the copied source, which the studio writes as it edits.
            RecoveryJournal journal((folder.Path() / source).string());

            // Three keys added a beat apart, then the journal holds them.
            StudioProcess process;
            // The studio starts at 27.3 s with EyeYaw selected in the curves view, and types three
            // inserts among rightward steps.
            process.pid = StartStudio(folder.Path(), {"--at", "27.3", "--select", "EyeYaw", "--view", "curves",
                                                      "--keys", "insert right right insert right insert"});
            const pid_t studio = process.pid;
            ASSERT_GT(studio, 0);
            JournalContents kept;
            std::string why;
            // Polled every 0.1 s until the journal parses with three steps.
            for (int tries = 0; tries < 1200 && !(journal.Read(kept, why) && kept.steps.size() == 3); ++tries)
                usleep(100000); // a bound, not a timing: start-up and three keys take seconds
            ASSERT_EQ(kept.steps.size(), 3u) << why;
            ASSERT_EQ(kill(studio, c.signal), 0);
            int status = 0;
            pid_t ended = 0;
            // The studio must be reaped within 30 s, or the test fails.
            for (int tries = 0; tries < 300 && (ended = waitpid(studio, &status, WNOHANG)) == 0; ++tries)
                usleep(100000);
            ASSERT_EQ(ended, studio) << "the studio did not end on the signal";
            // Already reaped, so the destructor has nothing left to kill.
            process.pid = 0;
            if (c.exitCode < 0)
                EXPECT_TRUE(WIFSIGNALED(status));
            else
                EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exitCode);

            ASSERT_TRUE(journal.Read(kept, why)) << why;
            // The journal's base is the source as it was, and its text holds EyeYaw with three
            // more keys.
            EXPECT_EQ(kept.base, original);
            std::vector<Choreography::Diagnostic> diagnostics;
            Choreography::Document edited = Choreography::Parse(kept.text, diagnostics);
            std::vector<Choreography::Diagnostic> none;
            EXPECT_EQ(edited.Find("EyeYaw")->keys.size(), Choreography::Parse(original, none).Find("EyeYaw")->keys.size() + 3);
            EXPECT_EQ(ReadWholeFile((folder.Path() / source).string()), original) << "nothing was saved";

            // The next start restores them, and a save writes exactly them; the journal goes.
            ProgramRun next = RunProgram(std::string(STUDIO_PROGRAM) + " --at 1 --restore --keys ctrl+s --screenshot shot.png",
                                         folder.Path().string(), 120);
            ASSERT_EQ(next.exitCode, 0) << next.err;
            // The save writes exactly the journaled text, and the journal is removed.
            EXPECT_EQ(ReadWholeFile((folder.Path() / source).string()), kept.text);
            EXPECT_FALSE(journal.Exists());
        }
    }
}
