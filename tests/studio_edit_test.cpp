// Editing in the studio: one studio running in this process over a scratch copy of Data/ and
// the choreography source, driven only by injected SDL key and mouse events. Each edit must
// change the rendered picture, reach the source on save as exactly the lines it touched, and
// come back out with undo; unsaved edits must survive a failed save, a quit and a change on
// disk. Each test leaves the source as it found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <imgui.h>

#include "Choreography.h"
#include "CurveFrame.h"
#include "DemoTracks.h"
#include "Layout.h"
#include "LayoutFile.h"
#include "ProductionCopy.h"
#include "ScratchFolder.h"
#include "ScrubVoice.h"
#include "Studio.h"
#include "Sync.h"
#include "TrackGroups.h"
#include "Waveform.h"

namespace
{
    // Both paths are relative to the working directory and are handed to ProductionCopy as the
    // files it copies. Every ReadText and WriteText of them below goes through the working
    // directory, as does every read of Data/ track files.
    const std::string source = "content/kelvorandum.tracks";
    const std::string score = "content/pell00r-wirlow.score";

    // Reads in binary, so the bytes compare exactly with the document's text. A file that cannot
    // be opened gives an empty string, because a failed stream's iterator range is empty.
    std::string ReadText(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Truncates and writes in binary. The temporary stream is destroyed at the end of this
    // statement, which flushes and closes the file. So the whole text is on disk before the
    // caller's next Settle lets the studio see the change.
    void WriteText(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    // The line, from 1, that the byte at `at` stands on.
    int LineAt(const std::string& text, std::size_t at)
    {
        return 1 + static_cast<int>(std::count(text.begin(), text.begin() + long(at), '\n'));
    }

    // Splits on '\n' and always pushes the piece after the last newline, even when it is empty. So
    // "a\nb\n" gives {"a", "b", ""} and "" gives {""}: there is always one more entry than there
    // are newlines. The tests below use that count as the number of the line appended after a
    // newline-terminated text.
    std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        lines.push_back(text.substr(start));
        return lines;
    }

    // The lines that differ between two texts, once what they share at both ends is left out.
    struct Change
    {
        // The lines of the first text that lie between the shared head and the shared tail.
        std::vector<std::string> removed;
        // The lines of the second text that lie in that same span.
        std::vector<std::string> added;
    };

    // Trims the common head first, then the common tail. The tail is bounded by what the head left
    // over, so the two never overlap. For {x,z} against {x,n,z}: front is 1, back can reach only
    // 1, removed is empty and added is {n}. A replaced line, {x,y,z} against {x,Y,z}, gives
    // removed {y} and added {Y}.
    Change Compare(const std::string& before, const std::string& after)
    {
        std::vector<std::string> a = Lines(before);
        std::vector<std::string> b = Lines(after);
        std::size_t front = 0;
        while (front < a.size() && front < b.size() && a[front] == b[front])
            ++front;
        std::size_t back = 0;
        while (back < a.size() - front && back < b.size() - front && a[a.size() - 1 - back] == b[b.size() - 1 - back])
            ++back;
        return Change{std::vector<std::string>(a.begin() + long(front), a.end() - long(back)),
                      std::vector<std::string>(b.begin() + long(front), b.end() - long(back))};
    }

    // The rows of the named track's keys, in the order the document stores them. An unknown track
    // gives an empty list instead of failing.
    std::vector<std::int32_t> Rows(const Choreography::Document& document, const std::string& track)
    {
        std::vector<std::int32_t> rows;
        if (const Choreography::Track* found = document.Find(track))
            for (const Choreography::Key& key : found->keys)
                rows.push_back(key.row);
        return rows;
    }

    TEST(StudioTrackGroups, EveryDemoTrackInOneGroupAndStrangersLast)
    {
        // Every demo track plus one name no group knows of, which must land in the group at the
        // end.
        std::vector<std::string> present(DemoTracks::all, DemoTracks::all + DemoTracks::trackCount);
        present.push_back("Mystery");
        std::vector<TrackGroup> groups = GroupTracks(present);
        ASSERT_EQ(groups.size(), 5u);
        EXPECT_EQ(groups[0].name, "camera");
        EXPECT_EQ(groups[4].name, "other");
        EXPECT_EQ(groups[4].tracks, std::vector<std::string>{"Mystery"});
        std::vector<std::string> listed;
        // All groups' tracks are concatenated and sorted, then compared with the sorted input.
        // Equality shows that no track is dropped or listed twice.
        for (const TrackGroup& group : groups)
            listed.insert(listed.end(), group.tracks.begin(), group.tracks.end());
        std::sort(listed.begin(), listed.end());
        std::sort(present.begin(), present.end());
        EXPECT_EQ(listed, present) << "each track exactly once";
        // With only "Flash" present, the first group is still returned but holds nothing. A group
        // is kept even when none of its tracks exist.
        EXPECT_TRUE(GroupTracks({"Flash"})[0].tracks.empty()) << "a group keeps only the tracks there are";
    }

    TEST(StudioKeyChord, NamesAndModifiers)
    {
        // Each text with whether it parses and, if it does, the key and modifiers expected.
        // Modifiers parse as their left-hand variants. In "ctrl++" the last '+' is the key itself.
        struct Case
        {
            const char* text;
            bool good;
            SDL_Keycode key;
            Uint16 modifiers;
        } cases[] = {{"tab", true, SDLK_TAB, KMOD_NONE},
                     {"ctrl+shift+Right", true, SDLK_RIGHT, KMOD_LCTRL | KMOD_LSHIFT},
                     {"alt+1", true, SDLK_1, KMOD_LALT},
                     {"ctrl++", true, SDLK_PLUS, KMOD_LCTRL},
                     {"hyper+s", false, SDLK_UNKNOWN, KMOD_NONE},
                     {"nosuchkey", false, SDLK_UNKNOWN, KMOD_NONE}};
        for (const Case& c : cases)
        {
            KeyChord chord;
            std::string why;
            // A fatal check, because a case whose success is wrong would make its key and modifier
            // checks meaningless.
            ASSERT_EQ(ParseKeyChord(c.text, chord, why), c.good) << c.text;
            if (c.good)
            {
                EXPECT_EQ(chord.key, c.key) << c.text;
                EXPECT_EQ(chord.modifiers, c.modifiers) << c.text;
            }
            else
                EXPECT_NE(why.find(c.text), std::string::npos) << why;
        }
    }

    // One studio for the whole suite, in a scratch copy of the assets it edits and watches.
    class EditingStudio : public ::testing::Test
    {
    protected:
        // Runs once for all EditingStudio tests. The scratch copy comes first, and `original` is
        // read from that copy. The layout file is written before the Studio is built, because the
        // workbench test expects the values split of 0.4 to have been read at start. The closing
        // Frame draws the first frame, so every test starts from a laid-out window.
        static void SetUpTestSuite()
        {
            scratch = std::make_unique<ProductionCopy>("studio-edit", std::vector<std::string>{source, score});
            original = ReadText(source);
            // A layout a user kept: the values panel made a little shorter.
            std::string why;
            LayoutSplits kept;
            kept.values = 0.4f;
            ASSERT_TRUE(LayoutFile::Write(LayoutPath(), kept, why)) << why;
            StudioOptions options;
            options.at = 27.5;
            options.width = 1280;
            options.height = 800;
            options.layoutFile = LayoutPath();
            studio = std::make_unique<Studio>(options);
            studio->Frame(false);
        }

        static void TearDownTestSuite()
        {
            // The studio goes before the scratch copy it works in.
            studio.reset();
            scratch.reset();
        }

        // Each test may assume the document is exactly the copied source. This holds only if the
        // previous test's TearDown brought it back.
        void SetUp() override { ASSERT_EQ(studio->Edits().Document().Text(), original); }

        // The layout file lives inside the scratch copy.
        static std::string LayoutPath() { return (scratch->Path() / "config/kelvorandum/studio-layout").string(); }

        // Back to the source as it was, with nothing unsaved, whatever the test left.
        void TearDown() override
        {
            // Clears an open question and stops the shuttle, then undoes until Undo reports
            // nothing left, which returns the document to the start of its history. The save
            // writes that text back, and Settle takes in the file events it causes. The last check
            // proves the disk holds the original again. Some tests also call this by hand between
            // cases.
            StudioModel& model = studio->Model();
            model.question = Question::none;
            model.shuttle.Stop();
            while (studio->Edits().Undo())
            {
            }
            std::string why;
            studio->Edits().Save(why);
            model.selectedKeys.clear();
            Settle();
            EXPECT_EQ(ReadText(source), original);
        }

        // A few frames, so that file events and input are taken in, then until the picture shows them.
        static void Settle()
        {
            // Three frames take in pending file events and input, then Settle must report the
            // picture caught up. A failed ASSERT here ends only this helper, not the calling test.
            for (int i = 0; i < 3; ++i)
                studio->Frame(false);
            ASSERT_TRUE(studio->Settle());
        }

        // Opens tracks in a view that has the keyboard, the playhead on row.
        static void Open(EditorView view, const std::vector<std::string>& tracks, double row)
        {
            // Select fails with a reason for unknown tracks. The seek puts the playhead, which is
            // also the row view's cursor, on `row`. The keyboard check guards every keystroke that
            // follows: without it, presses would reach something other than the editor.
            std::string why;
            ASSERT_TRUE(studio->Select(tracks, why)) << why;
            studio->Model().editorView = view;
            studio->Model().focusEditor = true;
            studio->GetTransport().Seek(row);
            Settle();
            ASSERT_TRUE(studio->Model().editorHasKeyboard);
        }

        static SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, Uint16 modifiers = KMOD_NONE)
        {
            // Zero-initialised, so fields not set here, such as the timestamp and window, are 0.
            // Both keycode and scancode are filled, and the press state matches the event type.
            SDL_Event event{};
            event.type = type;
            event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.sym = key;
            event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
            event.key.keysym.mod = modifiers;
            return event;
        }

        static SDL_Event TextEvent(const std::string& text)
        {
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            // snprintf truncates to the fixed text buffer and always terminates it. "%s" keeps the
            // text from being read as a format.
            std::snprintf(event.text.text, sizeof event.text.text, "%s", text.c_str());
            return event;
        }

        static SDL_Event MouseEvent(Uint32 type, ImVec2 at)
        {
            // Motion and button events use different members of the SDL_Event union, so the
            // coordinates go into the one the type reads. Coordinates are truncated to whole
            // pixels. Button events are always the left button.
            SDL_Event event{};
            event.type = type;
            if (type == SDL_MOUSEMOTION)
            {
                event.motion.x = static_cast<int>(at.x);
                event.motion.y = static_cast<int>(at.y);
            }
            else
            {
                event.button.button = SDL_BUTTON_LEFT;
                event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                event.button.x = static_cast<int>(at.x);
                event.button.y = static_cast<int>(at.y);
            }
            return event;
        }

        static void PushFrame(SDL_Event event)
        {
            // One event, then one frame, so each event is taken in by a frame of its own.
            SDL_PushEvent(&event);
            studio->Frame(false);
        }

        // Down in one frame, up in the next, as a hand types.
        static void Press(SDL_Keycode key, Uint16 modifiers = KMOD_NONE)
        {
            PushFrame(KeyEvent(SDL_KEYDOWN, key, modifiers));
            PushFrame(KeyEvent(SDL_KEYUP, key, modifiers));
        }

        // Text input only, with no key events, as the marker name field receives it.
        static void Type(const std::string& text) { PushFrame(TextEvent(text)); }

        static void Mouse(Uint32 type, ImVec2 at) { PushFrame(MouseEvent(type, at)); }

        // As a hand double-clicks: the events arrive together, with their own times, however
        // long the frames that take them in.
        static void DoubleClick(ImVec2 at)
        {
            // All five events are queued before any frame runs. The loop runs at least two frames
            // and continues while the studio reports input pending, up to 20. The last frame lets
            // the studio act on what the final release caused.
            for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEBUTTONDOWN,
                                SDL_MOUSEBUTTONUP})
            {
                SDL_Event event = MouseEvent(type, at);
                SDL_PushEvent(&event);
            }
            for (int frame = 0; frame < 20 && (frame < 2 || studio->InputPending()); ++frame)
                studio->Frame(false);
            studio->Frame(false);
        }

        static void Drag(ImVec2 from, ImVec2 to)
        {
            // Each step gets its own frame. The midpoint motion means the move is seen in two
            // parts. The frame after the release takes in what the release did.
            Mouse(SDL_MOUSEMOTION, from);
            Mouse(SDL_MOUSEBUTTONDOWN, from);
            Mouse(SDL_MOUSEMOTION, ImVec2((from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f));
            Mouse(SDL_MOUSEMOTION, to);
            Mouse(SDL_MOUSEBUTTONUP, to);
            studio->Frame(false);
        }

        // Where the curve editor draws the point, as it drew it last.
        static ImVec2 Point(double row, double value)
        {
            // Builds a CurveFrame from the plot, view and value range the model kept from the last
            // frame. The coordinates are rounded, because MouseEvent truncates and would otherwise
            // land a pixel short for values like 103.7.
            const StudioModel& model = studio->Model();
            CurveFrame frame{model.curvePlot, model.view, model.curveValues};
            return ImVec2(std::round(frame.X(row)), std::round(frame.Y(value)));
        }

        static std::vector<unsigned char> Picture()
        {
            // One frame first, so the pixels read include every event and edit made before the
            // call.
            studio->Frame(false);
            return studio->ReadPicture();
        }

        // Shared by every test in the suite and defined below. Tests depend on one another only
        // through what TearDown fails to restore.
        static std::unique_ptr<ProductionCopy> scratch;
        static std::unique_ptr<Studio> studio;
        static std::string original;
    };

    std::unique_ptr<ProductionCopy> EditingStudio::scratch;
    std::unique_ptr<Studio> EditingStudio::studio;
    std::string EditingStudio::original;

    // The title's first syllable comes in on the drop's first beat (17:1, row 512); dragged a
    // beat later, 27.5 s (row 513.3) no longer shows it.
    TEST_F(EditingStudio, ADraggedKeyChangesThePictureSavesAsOneLineAndUndoes)
    {
        // Opens Kel Fade in the curve editor with the playhead at 27.5 s, converted to rows by the
        // sync's row rate.
        Open(EditorView::curves, {"Kel Fade"}, 27.5 * Sync::Instance().rowRate);
        std::vector<unsigned char> before = Picture();
        EXPECT_EQ(studio->Title().find('*'), std::string::npos);

        // While the key is held the picture follows it, here at full size; the document changes
        // only when it is let go.
        studio->Model().preview.choice = PreviewScale::Choice::full;
        // Both points have value 1.0, the key's own value, so the drag is purely sideways. Rows
        // 512 to 520 are one beat: bar 17 starts at 512 and a beat is 8 rows.
        ImVec2 from = Point(512, 1.0);
        ImVec2 to = Point(520, 1.0);
        Mouse(SDL_MOUSEMOTION, from);
        Mouse(SDL_MOUSEBUTTONDOWN, from);
        Mouse(SDL_MOUSEMOTION, ImVec2((from.x + to.x) * 0.5f, from.y));
        Mouse(SDL_MOUSEMOTION, to);
        std::vector<unsigned char> held = Picture();
        EXPECT_FALSE(held == before) << "the picture follows the drag";
        // While the button is held, the keys are still at 0, 512, 560 and 576, and nothing is in
        // the history.
        EXPECT_EQ(Rows(studio->Edits().Document(), "Kel Fade"), (std::vector<std::int32_t>{0, 512, 560, 576}));
        EXPECT_EQ(studio->Edits().UndoSteps(), 0u);
        Mouse(SDL_MOUSEBUTTONUP, to);
        studio->Frame(false);
        // The release moves the key from 512 to 520, and the whole drag becomes one undo step.
        EXPECT_EQ(Rows(studio->Edits().Document(), "Kel Fade"), (std::vector<std::int32_t>{0, 520, 560, 576}));
        EXPECT_EQ(studio->Edits().UndoSteps(), 1u) << "the whole drag is one step";
        std::vector<unsigned char> moved = Picture();
        EXPECT_TRUE(moved == held) << "let go, the picture is the one the drag showed";
        studio->Model().preview.choice = PreviewScale::Choice::automatic;
        // The title's " *" marks unsaved edits, and it disappears after the save below.
        EXPECT_NE(studio->Title().find(" *"), std::string::npos) << studio->Title();

        // Ctrl+S, then Settle so the studio also takes in the file event of its own save. Compare
        // must find one line replaced: the position changes from 17:1 to 17:2, while the column
        // alignment and the trailing comment stay byte for byte.
        Press(SDLK_s, KMOD_LCTRL);
        Settle();
        Change change = Compare(original, ReadText(source));
        ASSERT_EQ(change.removed.size(), 1u);
        ASSERT_EQ(change.added.size(), 1u);
        EXPECT_EQ(change.removed[0], "    17:1             1  step        # the title, syllable 1 on beat 1 of the drop");
        EXPECT_EQ(change.added[0], "    17:2             1  step        # the title, syllable 1 on beat 1 of the drop");
        // The compiled track file in Data/ must hold the bytes the document's track compiles to.
        EXPECT_EQ(ReadText("Data/_Kel Fade.track"),
                  Choreography::TrackFileBytes(*studio->Edits().Document().Find("Kel Fade")));
        EXPECT_EQ(studio->Title().find('*'), std::string::npos);
        EXPECT_TRUE(Picture() == moved) << "its own save coming back changes nothing";

        // Ctrl+Z undoes and Ctrl+Shift+Z redoes. Picture equality shows both reach the renderer,
        // not only the text.
        Press(SDLK_z, KMOD_LCTRL);
        EXPECT_EQ(studio->Edits().Document().Text(), original);
        EXPECT_TRUE(Picture() == before) << "undo restores the picture";
        Press(SDLK_z, KMOD_LCTRL | KMOD_LSHIFT);
        EXPECT_TRUE(Picture() == moved) << "and redo brings the edit back";
    }

    TEST_F(EditingStudio, KeysAddedByInsertAndDoubleClickRetypedAndDeletedOneLineEach)
    {
        Open(EditorView::curves, {"Kel Fade"}, 544); // 18:1, the title held at 1
        std::string text = original;
        // Compares against the text of the previous step and then advances to the current text, so
        // each call reports only what the last action changed.
        auto changed = [&]() {
            std::string now = studio->Edits().Document().Text();
            Change change = Compare(text, now);
            text = now;
            return change;
        };

        // Insert sets a key at the playhead's row, 544. The value is the curve's value there, and
        // the key takes its type from the key before it.
        Press(SDLK_INSERT);
        Change insert = changed();
        ASSERT_EQ(insert.removed.size(), 0u);
        ASSERT_EQ(insert.added.size(), 1u);
        EXPECT_EQ(insert.added[0], "    18:1             1  step") << "the value there, moving on as the key before";

        // The 3 key makes the new key smooth. Its line is rewritten in place.
        Press(SDLK_3);
        Change smooth = changed();
        ASSERT_EQ(smooth.added.size(), 1u);
        EXPECT_EQ(smooth.added[0], "    18:1             1  smooth");

        // 18:2 is row 552; a double-click there adds a key with the value under the pointer.
        DoubleClick(Point(552, 0.5));
        // The keys are now at 0, 512, 544, 552, 560 and 576, so index 3 is the double-clicked 552.
        // The value may be 0.03 off because the point was rounded to whole pixels.
        Change added = changed();
        ASSERT_EQ(added.added.size(), 1u);
        EXPECT_EQ(added.removed.size(), 0u);
        EXPECT_EQ(added.added[0].substr(0, 10), "    18:2  ") << added.added[0];
        const Choreography::Track* track = studio->Edits().Document().Find("Kel Fade");
        ASSERT_EQ(track->keys[3].row, 552);
        EXPECT_NEAR(track->keys[3].value, 0.5f, 0.03f);
        // ValueAt must read the new key, so the edit reached the running player and not only the
        // document.
        EXPECT_FLOAT_EQ(studio->Edits().ValueAt("Kel Fade", 552.0), track->keys[3].value)
            << "the running player has the new key";

        // Delete acts on the selection, which is the key just added. The removed line must equal
        // the line that was added.
        Press(SDLK_DELETE); // the new key is the one selected
        Change deleted = changed();
        EXPECT_EQ(deleted.removed, added.added);
        // Four steps: the insert, the type change, the double-click and the delete.
        EXPECT_EQ(studio->Edits().UndoSteps(), 4u);
    }

    TEST_F(EditingStudio, RowViewTypesAValueCyclesItsInterpolationAndDeletesIt)
    {
        Open(EditorView::rows, {"Invert"}, 600); // 19:4, between the Invert keys
        // The row view collects typed digits and the period into typedValue until Return commits
        // them as a key at the cursor row.
        Press(SDLK_0);
        Press(SDLK_PERIOD);
        Press(SDLK_5);
        EXPECT_EQ(studio->Model().typedValue, "0.5");
        Press(SDLK_RETURN);
        const Choreography::Track* track = studio->Edits().Document().Find("Invert");
        auto key = std::find_if(track->keys.begin(), track->keys.end(), [](const Choreography::Key& k) { return k.row == 600; });
        ASSERT_NE(key, track->keys.end());
        EXPECT_EQ(key->value, 0.5f);
        KeyType typed = key->type;

        // The t key moves the key to the next of four interpolation kinds and wraps around: the
        // fourth kind goes back to the first.
        Press(SDLK_t);
        track = studio->Edits().Document().Find("Invert");
        key = std::find_if(track->keys.begin(), track->keys.end(), [](const Choreography::Key& k) { return k.row == 600; });
        EXPECT_EQ(static_cast<int>(key->type), (static_cast<int>(typed) + 1) % 4);

        // Down steps one row, 600 to 601. Shift+Down steps a beat of 8, 601 to 609.
        Press(SDLK_DOWN);
        EXPECT_EQ(static_cast<int>(std::floor(studio->GetTransport().Rows())), 601) << "the cursor row is the playhead";
        Press(SDLK_DOWN, KMOD_LSHIFT);
        EXPECT_EQ(static_cast<int>(std::floor(studio->GetTransport().Rows())), 609);
        // The playhead goes back to 600, because Delete acts on the cursor row and the cursor is
        // the playhead.
        studio->GetTransport().Seek(600);
        Press(SDLK_DELETE);
        EXPECT_EQ(studio->Edits().Document().Text(), original) << "the added line, and only it, is gone";

        // Shift+Tab moves the cursor to the track before Invert.
        Press(SDLK_TAB, KMOD_LSHIFT);
        ASSERT_EQ(studio->Model().selectedTracks.size(), 1u);
        EXPECT_EQ(studio->Model().selectedTracks[0], "Flash") << "the cursor moved to the track before";
    }

    // Every event of a case arrives between two frames, and every frame takes 300 ms, as on a
    // software renderer: each transition must still reach the interface, in order.
    TEST_F(EditingStudio, InputBetweenTwoSlowFramesIsAllTakenInOrder)
    {
        Transport& transport = studio->GetTransport();
        StudioModel& model = studio->Model();
        // Down then up for one key. keyStrokes lists them key after key, in the order given.
        auto keyStroke = [](SDL_Keycode key) {
            return std::vector<SDL_Event>{KeyEvent(SDL_KEYDOWN, key), KeyEvent(SDL_KEYUP, key)};
        };
        auto keyStrokes = [&](std::initializer_list<SDL_Keycode> keys)
        {
            std::vector<SDL_Event> events;
            for (SDL_Keycode key : keys)
                for (const SDL_Event& event : keyStroke(key))
                    events.push_back(event);
            return events;
        };
        // Looks up the key afresh in the document every time it is called. A pointer from an
        // earlier call would not survive an edit that rebuilt the track.
        auto keyAt = [](const std::string& track, std::int32_t row) -> const Choreography::Key*
        {
            for (const Choreography::Key& key : studio->Edits().Document().Find(track)->keys)
                if (key.row == row)
                    return &key;
            return nullptr;
        };
        // A case opens the editor it needs, lists all of its events, and then checks what they
        // did. The loop below queues every event before a single frame runs.
        struct Case
        {
            const char* name;
            std::function<void()> setUp;
            std::function<std::vector<SDL_Event>()> events;
            std::function<void()> check;
        } cases[] = {
            {"a double-click in the curve editor adds exactly one key",
             [] { Open(EditorView::curves, {"Kel Fade"}, 544); },
             []
             {
                 ImVec2 at = Point(552, 0.5); // 18:2
                 return std::vector<SDL_Event>{
                     MouseEvent(SDL_MOUSEMOTION, at), MouseEvent(SDL_MOUSEBUTTONDOWN, at),
                     MouseEvent(SDL_MOUSEBUTTONUP, at), MouseEvent(SDL_MOUSEBUTTONDOWN, at),
                     MouseEvent(SDL_MOUSEBUTTONUP, at)};
             },
             []
             {
                 // Only 552 is added between 512 and 560. The second press of the double-click
                 // must not add a second key.
                 EXPECT_EQ(Rows(studio->Edits().Document(), "Kel Fade"),
                           (std::vector<std::int32_t>{0, 512, 552, 560, 576}));
             }},
            {"a quick click and release on the timeline seeks",
             [&]
             {
                 Open(EditorView::curves, {"Kel Fade"}, 600);
                 // The timeline shows rows 256 to 768, so its middle is row 512. A click there
                 // should seek within 2 rows, the width of about one pixel.
                 model.overview = TimeView{256.0, 768.0};
             },
             []
             {
                 PanelRect timeline = ComputeLayout(1280, 800).timeline;
                 ImVec2 middle(timeline.x + timeline.width / 2.0f, timeline.y + timeline.height / 2.0f);
                 return std::vector<SDL_Event>{MouseEvent(SDL_MOUSEMOTION, middle),
                                               MouseEvent(SDL_MOUSEBUTTONDOWN, middle),
                                               MouseEvent(SDL_MOUSEBUTTONUP, middle)};
             },
             [&] { EXPECT_NEAR(transport.Rows(), 512.0, 2.0) << "the middle of the view, to a pixel"; }},
            {"Enter typed into the value field while playing is taken",
             [&]
             {
                 Open(EditorView::curves, {"Kel Fade"}, 544);
                 // The key at 512 is selected before play starts, so Return opens its value field
                 // while the playhead moves.
                 model.selectedKeys = {Choreography::KeyRef{"Kel Fade", 512}};
                 Settle();
                 transport.Play();
             },
             [&]
             {
                 std::vector<SDL_Event> events = keyStroke(SDLK_RETURN); // opens the field
                 events.push_back(TextEvent("0.25"));
                 // I pressed before Enter is let go: after the field lets go, it is loop-in.
                 for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP})
                     for (SDL_Keycode key : {SDLK_RETURN, SDLK_i})
                         events.push_back(KeyEvent(type, key));
                 return events;
             },
             [&]
             {
                 ASSERT_NE(keyAt("Kel Fade", 512), nullptr);
                 EXPECT_EQ(keyAt("Kel Fade", 512)->value, 0.25f);
                 EXPECT_FALSE(model.textFieldActive) << "Enter gave the keyboard back";
                 // The studio, not the field, took the I, so loop-in is set at the playing
                 // playhead, which has already passed 544.
                 EXPECT_GT(transport.LoopIn(), 544.0) << "and the key after it was the studio's";
                 transport.Pause();
             }},
            {"transport keys act in the order typed",
             [&]
             {
                 Open(EditorView::curves, {"Kel Fade"}, 640); // 21:1
             },
             [&] {
                 return keyStrokes({SDLK_i, SDLK_RIGHT, SDLK_o, SDLK_LEFT});
             },
             [&]
             {
                 EXPECT_NEAR(transport.LoopIn(), 640.0, 0.1);
                 EXPECT_NEAR(transport.LoopOut(), 648.0, 0.1);
                 EXPECT_NEAR(transport.Rows(), 640.0, 0.1);
             }},
            {"a negative value typed into the row view", [] { Open(EditorView::rows, {"Invert"}, 600); },
             [&] {
                 // The minus comes first, so the value typed is -0.5. The period must be read as
                 // part of the value, not as a frame step.
                 return keyStrokes({SDLK_MINUS, SDLK_0, SDLK_PERIOD, SDLK_5, SDLK_RETURN});
             },
             [&]
             {
                 ASSERT_NE(keyAt("Invert", 600), nullptr);
                 EXPECT_EQ(keyAt("Invert", 600)->value, -0.5f);
                 EXPECT_NEAR(transport.Rows(), 600.0, 0.1) << "the period was the value's, not a frame step";
             }},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            c.setUp();
            // Each event is copied into a non-const local, because SDL_PushEvent takes a non-const
            // pointer.
            for (SDL_Event event : c.events())
                SDL_PushEvent(&event);
            int frames = 0;
            // At least one frame runs, each after 300 ms, until nothing is pending or 30 frames
            // have passed. Then the check requires that nothing is left.
            do
            {
                SDL_Delay(300);
                studio->Frame(false);
            } while (studio->InputPending() && ++frames < 30);
            EXPECT_FALSE(studio->InputPending());
            Settle();
            c.check();
            // Called here so that the next case starts from the copied source. The fixture calls
            // it once more after the test.
            TearDown();
        }
    }

    // The transport's keys act wherever the keyboard is; the editors keep keys of their own.
    TEST_F(EditingStudio, OneKeyboardModelInBothEditorsAndTheDialogs)
    {
        Transport& transport = studio->GetTransport();
        StudioModel& model = studio->Model();
        const std::string invert = studio->Edits().Document().Text();
        struct Case
        {
            const char* name;
            EditorView view; // over Invert at 19:4 (row 600), or Kel Fade at row 540
            std::vector<KeyChord> keys;
            std::function<void()> check;
        } cases[] = {
            {"I in the row view sets loop-in",
             EditorView::rows,
             {{SDLK_i, KMOD_NONE}},
             [&]
             {
                 EXPECT_NEAR(transport.LoopIn(), 600.0, 0.1);
                 EXPECT_EQ(studio->Edits().Document().Text(), invert) << "no interpolation cycled";
             }},
            {"Left in the row view steps a beat",
             EditorView::rows,
             {{SDLK_LEFT, KMOD_NONE}},
             [&] { EXPECT_NEAR(transport.Rows(), 592.0, 0.1); }},
            {"a period with nothing typed steps a frame in the row view",
             EditorView::rows,
             {{SDLK_PERIOD, KMOD_NONE}},
             [&]
             {
                 // Nothing has been typed yet, so the period steps the playhead forward a frame
                 // instead of starting a value.
                 EXPECT_EQ(model.typedValue, "");
                 EXPECT_GT(transport.Rows(), 600.1);
             }},
            {"Tab walks the curve editor's keys, never into the value field, and the key moves",
             EditorView::curves,
             {{SDLK_TAB, KMOD_NONE}, {SDLK_TAB, KMOD_NONE}, {SDLK_RIGHT, KMOD_LCTRL | KMOD_LSHIFT}},
             [&]
             {
                 EXPECT_FALSE(model.textFieldActive);
                 // From the playhead at 540, two Tabs must reach the key at 576. Ctrl+Shift+Right
                 // moves it a beat, to 584, and the value field stays closed.
                 EXPECT_EQ(Rows(studio->Edits().Document(), "Kel Fade"),
                           (std::vector<std::int32_t>{0, 512, 560, 584}));
             }},
            {"Enter opens the value field",
             EditorView::curves,
             {{SDLK_TAB, KMOD_NONE}, {SDLK_RETURN, KMOD_NONE}},
             [&] { EXPECT_TRUE(model.textFieldActive); }},
            {"Escape cancels a dialog",
             EditorView::curves,
             {{SDLK_m, KMOD_NONE}, {SDLK_ESCAPE, KMOD_NONE}},
             [&]
             {
                 // M opens the marker dialog and Escape closes it without adding a section.
                 EXPECT_EQ(model.question, Question::none);
                 EXPECT_EQ(studio->Edits().Document().Text(), original);
             }},
            {"Escape stays when quitting asks about unsaved edits",
             EditorView::curves,
             {{SDLK_INSERT, KMOD_NONE}, {SDLK_q, KMOD_LCTRL}, {SDLK_ESCAPE, KMOD_NONE}},
             [&]
             {
                 // Insert makes an unsaved edit, so Ctrl+Q asks. Escape keeps the studio running
                 // with the edit still unsaved.
                 EXPECT_EQ(model.question, Question::none);
                 EXPECT_TRUE(studio->Edits().Modified());
                 EXPECT_FALSE(model.quitAnswered);
             }},
            {"J, K and L shuttle: forward, faster, back, stop",
             EditorView::rows,
             {{SDLK_l, KMOD_NONE}, {SDLK_l, KMOD_NONE}, {SDLK_l, KMOD_NONE}},
             [&]
             {
                 // Three presses of L give 1x, then 2x, and the third stays at 2x.
                 EXPECT_EQ(model.shuttle.Speed(), 2.0) << "1x, 2x, and no faster";
                 EXPECT_FALSE(transport.IsPlaying()) << "the music stands while the shuttle moves";
                 // J reverses. The loop then waits for the playhead to move back, up to 100 frames
                 // of 20 ms.
                 Press(SDLK_j);
                 EXPECT_EQ(model.shuttle.Speed(), -1.0);
                 double from = transport.Rows();
                 for (int frame = 0; frame < 100 && transport.Rows() >= from; ++frame)
                 {
                     SDL_Delay(20);
                     studio->Frame(false);
                 }
                 EXPECT_LT(transport.Rows(), from) << "backward";
                 // Shift+L gives half speed and K stops. L from standstill plays the music at 1x
                 // instead of shuttling.
                 Press(SDLK_l, KMOD_LSHIFT);
                 EXPECT_EQ(model.shuttle.Speed(), 0.5);
                 Press(SDLK_k);
                 EXPECT_EQ(model.shuttle.Speed(), 0.0);
                 Press(SDLK_l);
                 EXPECT_TRUE(transport.IsPlaying()) << "1x is the music itself";
             }},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            bool rows = c.view == EditorView::rows;
            // Row-view cases open Invert at 600, and curve-editor cases open Kel Fade at 540.
            Open(c.view, {rows ? "Invert" : "Kel Fade"}, rows ? 600 : 540);
            for (const KeyChord& chord : c.keys)
            {
                Press(chord.key, chord.modifiers);
                // Each chord is followed by Settle, so every key is fully handled before the next
                // one.
                Settle();
            }
            c.check();
            // Escape leaves any field a case left open. TearDown then resets the rest before the
            // next case opens its editor.
            Press(SDLK_ESCAPE); // out of any field
            TearDown();
        }
    }

    TEST_F(EditingStudio, UndoAndRedoNameTheTrackAndBarBeatAndShowIt)
    {
        StudioModel& model = studio->Model();
        Open(EditorView::curves, {"Kel Fade"}, 544);
        Press(SDLK_INSERT);
        // The status names the action, the track, and the bar:beat of row 544.
        EXPECT_EQ(model.status, "Set key: Kel Fade at 18:1");

        // The view is moved well away, another track is selected and the key selection is cleared.
        // This shows that undo brings all three back to the edit.
        model.view = TimeView{1000.0, 1100.0};
        model.selectedTracks = {"Invert"};
        model.selectedKeys.clear();
        Press(SDLK_z, KMOD_LCTRL);
        EXPECT_EQ(model.status, "undid Set key: Kel Fade at 18:1");
        EXPECT_LE(model.view.firstRow, 544.0);
        EXPECT_GE(model.view.lastRow, 544.0);
        // The undone row, 544, must be in view, and the span stays 100 rows wide.
        EXPECT_NEAR(model.view.lastRow - model.view.firstRow, 100.0, 1e-9) << "the zoom stays";
        EXPECT_NE(std::find(model.selectedTracks.begin(), model.selectedTracks.end(), "Kel Fade"),
                  model.selectedTracks.end());
        Press(SDLK_z, KMOD_LCTRL | KMOD_LSHIFT);
        EXPECT_EQ(model.status, "redid Set key: Kel Fade at 18:1");
        ASSERT_EQ(model.selectedKeys.size(), 1u);
        EXPECT_EQ(model.selectedKeys[0].row, 544);

        // A moved key is named, and selected, where it went; its undo where it came back to.
        Press(SDLK_RIGHT, KMOD_LCTRL);
        EXPECT_EQ(model.status, "Move key: Kel Fade at 18:1.5");
        Press(SDLK_z, KMOD_LCTRL);
        EXPECT_EQ(model.status, "undid Move key: Kel Fade at 18:1");
        Press(SDLK_z, KMOD_LCTRL | KMOD_LSHIFT);
        EXPECT_EQ(model.status, "redid Move key: Kel Fade at 18:1.5");
        ASSERT_EQ(model.selectedKeys.size(), 1u);
        EXPECT_EQ(model.selectedKeys[0].row, 548);

        // The row view shows the playhead's rows: a paused playhead goes to the undone key.
        Open(EditorView::rows, {"Invert"}, 600);
        Press(SDLK_1);
        Press(SDLK_RETURN);
        studio->GetTransport().Seek(900);
        Settle();
        Press(SDLK_z, KMOD_LCTRL);
        EXPECT_EQ(model.status, "undid Set key: Invert at 19:4");
        EXPECT_NEAR(studio->GetTransport().Rows(), 600.0, 0.1);
    }

    TEST_F(EditingStudio, UnsavedEditsSurviveAFailedSaveAQuitAndAChangeOnDisk)
    {
        // Typing 1 and Return sets a key on Flash at 600, which gives an unsaved edit for the rest
        // of the test.
        Open(EditorView::rows, {"Flash"}, 600);
        Press(SDLK_1);
        Press(SDLK_RETURN);
        std::string edited = studio->Edits().Document().Text();
        ASSERT_NE(edited, original);

        // A save that cannot write the source keeps the edits and says why.
        std::filesystem::remove(source);
        std::filesystem::create_directory(source);
        Press(SDLK_s, KMOD_LCTRL);
        EXPECT_TRUE(studio->Edits().Modified());
        EXPECT_EQ(studio->Edits().Document().Text(), edited);
        EXPECT_EQ(studio->Model().question, Question::saveConflict) << "what is there was never read";
        EXPECT_NE(studio->Model().status.find("not saved"), std::string::npos) << studio->Model().status;
        // The question is dismissed and an answer set, as the dialog would do. Then Settle lets
        // the studio act on the answer.
        studio->Model().question = Question::none;
        studio->Model().answer = Answer::overwrite;
        Settle();
        ASSERT_NE(studio->Model().problems.Of("save"), nullptr) << "overwriting a folder fails, and says so";
        EXPECT_TRUE(studio->Edits().Modified());
        // The file goes back with the text the studio last read, so it no longer counts as changed
        // on disk.
        std::filesystem::remove(source);
        std::ofstream(source, std::ios::binary) << original;
        Settle();

        // Quitting asks first; the studio goes on meanwhile.
        Press(SDLK_q, KMOD_LCTRL);
        EXPECT_EQ(studio->Model().question, Question::quit);
        // Frame returning true means the studio is still running while the quit question is open.
        EXPECT_TRUE(studio->Frame(false));
        studio->Model().question = Question::none;

        // Another program's change under unsaved edits asks which to keep, and keeps the edits.
        std::string other = original + "# a note from another editor\n";
        std::ofstream(source, std::ios::binary) << other;
        Settle();
        EXPECT_EQ(studio->Model().question, Question::reload);
        EXPECT_EQ(studio->Edits().Document().Text(), edited);
        studio->Model().question = Question::none;
        // Loading from disk replaces the document and leaves nothing unsaved, but the load is
        // itself an undo step. Undo brings back the edit, unsaved, and redo returns to the loaded
        // text.
        studio->Model().answer = Answer::loadFromDisk;
        Settle();
        EXPECT_EQ(studio->Edits().Document().Text(), other);
        EXPECT_FALSE(studio->Edits().Modified());
        // The edits are one undo away, and unsaved again there.
        ASSERT_TRUE(studio->Edits().Undo());
        EXPECT_EQ(studio->Edits().Document().Text(), edited);
        EXPECT_TRUE(studio->Edits().Modified());
        ASSERT_TRUE(studio->Edits().Redo());

        // With nothing unsaved, a change on disk loads without asking.
        std::ofstream(source, std::ios::binary) << original;
        Settle();
        EXPECT_EQ(studio->Edits().Document().Text(), original) << "with nothing unsaved, a change on disk loads";
    }

    // Another editor changes a value and adds a line that does not parse while the studio has an
    // edit of its own: the studio keeps playing its last good version, says where the file on
    // disk is broken, and a save writes nothing until the user chooses.
    TEST_F(EditingStudio, ASaveNeverWritesOverTextTheStudioDidNotRead)
    {
        // The file that "save beside" is expected to write, next to the source.
        const std::string mine = "content/kelvorandum.mine.tracks";
        Open(EditorView::curves, {"Kel Fade"}, 509.6); // 27.3 s
        std::string changedValue = original;
        // Replaces exactly 14 characters with 14, "114.76  linear" with "114.00  linear", so every
        // other line keeps its place.
        changedValue.replace(changedValue.find("114.76  linear"), 14, "114.00  linear");
        std::string broken = changedValue;
        // The start of the line after the changed value. The unparsable line inserted there has a
        // number that LineAt finds by counting the newlines before it.
        std::size_t bananaAt = broken.find('\n', broken.find("114.00  linear")) + 1;
        broken.insert(bananaAt, "    20:2 banana linear\n");
        const int bananaLine = LineAt(broken, bananaAt);
        WriteText(source, broken);
        Settle();
        // The problems must name the broken line, while the document keeps its last text that
        // parsed.
        ASSERT_FALSE(studio->Edits().SourceProblems().empty());
        EXPECT_EQ(studio->Edits().SourceProblems()[0].line, bananaLine) << "the banner names the broken line";
        EXPECT_EQ(studio->Edits().Document().Text(), original) << "the last good version stays";

        // An edit of the studio's own, then a save. The disk must still hold the broken text, and
        // the studio asks instead.
        Press(SDLK_INSERT);
        std::string edited = studio->Edits().Document().Text();
        ASSERT_NE(edited, original);
        Press(SDLK_s, KMOD_LCTRL);
        EXPECT_EQ(ReadText(source), broken) << "nothing written";
        EXPECT_EQ(studio->Model().question, Question::saveConflict);
        EXPECT_NE(studio->Model().status.find("changed on disk since the studio read it (and does not parse)"),
                  std::string::npos) << studio->Model().status;

        // Each answer, as the dialog gives it.
        auto answer = [](Answer chosen) {
            studio->Model().question = Question::none;
            studio->Model().answer = chosen;
            Settle();
        };
        // Save beside writes the edit next to the source and leaves the source and the unsaved
        // mark alone. The file is removed so later tests do not find it.
        answer(Answer::saveBeside);
        EXPECT_EQ(ReadText(mine), edited);
        EXPECT_EQ(ReadText(source), broken);
        EXPECT_TRUE(studio->Edits().Modified()) << "the source itself is still unsaved";
        std::filesystem::remove(mine);

        // A load of a file that does not parse is refused with "not loaded", and the edit stays.
        answer(Answer::loadFromDisk);
        EXPECT_NE(studio->Model().status.find("not loaded"), std::string::npos) << "a broken file cannot be loaded";
        EXPECT_EQ(studio->Edits().Document().Text(), edited);

        // Mended on disk: loaded as one step, the track files with it; undo gives the edits back.
        WriteText(source, changedValue);
        Settle();
        EXPECT_TRUE(studio->Edits().SourceProblems().empty());
        EXPECT_EQ(studio->Model().question, Question::reload);
        answer(Answer::loadFromDisk);
        EXPECT_EQ(studio->Edits().Document().Text(), changedValue);
        EXPECT_FALSE(studio->Edits().Modified());
        // Loading compiles the track files along with the text, so none is left stale.
        EXPECT_EQ(ReadText("Data/_EyeYaw.track"),
                  Choreography::TrackFileBytes(*studio->Edits().Document().Find("EyeYaw")));
        EXPECT_TRUE(studio->Edits().StaleTrackFiles().empty());
        Press(SDLK_z, KMOD_LCTRL);
        EXPECT_EQ(studio->Edits().Document().Text(), edited);
        EXPECT_NE(studio->Model().status.find("undid Load from disk"), std::string::npos) << studio->Model().status;

        // Changed once more under the edits; the user overwrites it deliberately.
        std::string again = changedValue + "# another note\n";
        WriteText(source, again);
        Settle();
        Press(SDLK_s, KMOD_LCTRL);
        EXPECT_EQ(ReadText(source), again);
        answer(Answer::overwrite);
        EXPECT_EQ(ReadText(source), edited);
        EXPECT_FALSE(studio->Edits().Modified());
        EXPECT_EQ(studio->Model().problems.Of("save"), nullptr);
    }

    // The track files a save compiles follow the same rule, and after a reload they either follow
    // the source or are shown out of date until they are compiled.
    TEST_F(EditingStudio, TrackFilesAreNeverOverwrittenUnreadNorLeftStaleUnseen)
    {
        // The studio's own compiled bytes for Flash, used to restore them later.
        const std::string flash = "Data/_Flash.track";
        const std::string flashBytes = ReadText(flash);
        // One step key at row 0 with value 0.25. Its bytes differ from what the studio compiled,
        // so the studio counts the file as written by someone else.
        Choreography::Track foreign{"Flash", 0, {{0, 0.25f, KeyType::Step, 0}}};
        WriteText(flash, Choreography::TrackFileBytes(foreign)); // the tracks tool, say
        Settle();

        Open(EditorView::rows, {"Flash"}, 600);
        Press(SDLK_1);
        Press(SDLK_RETURN);
        ASSERT_TRUE(studio->Edits().Modified());
        // A save that would overwrite that track file writes nothing at all, not even the source.
        // The conflict names the file.
        Press(SDLK_s, KMOD_LCTRL);
        EXPECT_EQ(ReadText(source), original) << "nothing written, the source neither";
        EXPECT_EQ(ReadText(flash), Choreography::TrackFileBytes(foreign));
        ASSERT_FALSE(studio->Edits().Conflicts().empty());
        EXPECT_NE(studio->Edits().Conflicts()[0].find(flash), std::string::npos);
        studio->Model().question = Question::none;
        // The edit is undone, leaving nothing unsaved, so the change to the source below loads at
        // once.
        Press(SDLK_z, KMOD_LCTRL);

        // A change of the source loads at once (nothing unsaved) but may not compile over it.
        std::string changed = original;
        changed.replace(changed.find("114.76  linear"), 14, "114.00  linear");
        WriteText(source, changed);
        Settle();
        EXPECT_EQ(studio->Edits().Document().Text(), changed);
        // The source loaded, but Flash is still the other writer's. It is listed as stale and
        // shown as a warning in the problems.
        std::vector<std::string> stale = studio->Edits().StaleTrackFiles();
        EXPECT_NE(std::find(stale.begin(), stale.end(), flash), stale.end());
        bool warned = false;
        for (const Problem& problem : studio->Model().problems.All())
            warned = warned || (problem.warning && problem.file == flash);
        EXPECT_TRUE(warned) << "out of date, where the user sees it";

        // Once the file is the studio's to write again, a save compiles it and the mark goes.
        WriteText(flash, flashBytes);
        Settle();
        Press(SDLK_s, KMOD_LCTRL);
        EXPECT_EQ(studio->Model().question, Question::none) << studio->Model().status;
        EXPECT_TRUE(studio->Edits().StaleTrackFiles().empty());
        EXPECT_EQ(ReadText("Data/_EyeYaw.track"),
                  Choreography::TrackFileBytes(*studio->Edits().Document().Find("EyeYaw")));
    }

    // The choreography check's warnings are in the errors panel as FILE:LINE, as the tracks tool
    // prints them.
    TEST_F(EditingStudio, TheChecksWarningsShowWithTheirLines)
    {
        // A track named one letter off from a demo track, appended after the last newline.
        std::string stranger = original + "track \"EyeYawn\"\n    1:1 0 step\n";
        WriteText(source, stranger);
        Settle();
        std::vector<Problem> shown;
        for (const Problem& problem : studio->Model().problems.All())
            if (problem.warning && problem.file == source)
                shown.push_back(problem);
        ASSERT_EQ(shown.size(), 1u);
        // The original ends with a newline, so Lines gives one more entry than it has lines. That
        // entry count is the number of the appended track line.
        EXPECT_EQ(shown[0].line, static_cast<int>(Lines(original).size()));
        // The problem's text has the tracks tool's FILE:LINE: warning: form. The message names the
        // track it resembles.
        EXPECT_NE(shown[0].Text().find(":" + std::to_string(shown[0].line) + ": warning: "), std::string::npos);
        EXPECT_NE(shown[0].message.find("\"EyeYaw\""), std::string::npos) << shown[0].message;

        // A "Part" that selects no effect would end the demo: shown, and never compiled.
        std::string stopping = original;
        // The first search ends the Part track's header line. The second skips past its first key
        // line, so the new key goes in as the track's second key.
        std::size_t stopAt = stopping.find('\n', stopping.find("track \"Part\"")) + 1;
        stopAt = stopping.find('\n', stopAt) + 1; // after the track's first key
        stopping.insert(stopAt, "    17:1             1  step\n");
        const int stopLine = LineAt(stopping, stopAt);
        WriteText(source, stopping);
        Settle();
        const std::string partFile = ReadText("Data/_Part.track");
        // The Part track file must still equal the one in the source tree, so the reload compiled
        // nothing for Part.
        EXPECT_EQ(partFile, ReadText(KELVO_SOURCE_DIR "/Data/_Part.track")) << "not compiled on reload";
        bool shownAtItsLine = false;
        for (const Problem& problem : studio->Model().problems.All())
            shownAtItsLine = shownAtItsLine || (problem.warning && problem.file == source && problem.line == stopLine);
        EXPECT_TRUE(shownAtItsLine);
        // The save reports the same line and writes no Part file.
        Press(SDLK_s, KMOD_LCTRL);
        EXPECT_NE(studio->Model().status.find(source + ":" + std::to_string(stopLine) + ": "), std::string::npos)
            << studio->Model().status;
        EXPECT_EQ(ReadText("Data/_Part.track"), partFile);

        WriteText(source, original);
        Settle();
        // After restoring the source, any problem still listed fails the test with its text.
        for (const Problem& problem : studio->Model().problems.All())
            ADD_FAILURE() << "left: " << problem.Text();
    }

    TEST_F(EditingStudio, MarkersJumpAndAreAddedByName)
    {
        // PageDown from 300 goes to the next marker, 512. PageUp from 512 goes back past the
        // marker it stands on, to 256.
        studio->GetTransport().Seek(300);
        Press(SDLK_PAGEDOWN);
        EXPECT_NEAR(studio->GetTransport().Rows(), 512.0, 0.05) << "the drop, 17:1";
        Press(SDLK_PAGEUP);
        EXPECT_NEAR(studio->GetTransport().Rows(), 256.0, 0.05) << "the build, 9:1";

        studio->GetTransport().Seek(760); // 24:3
        // M opens the name question. Settle lets the dialog take the keyboard before the name is
        // typed.
        Press(SDLK_m);
        ASSERT_EQ(studio->Model().question, Question::addMarker);
        Settle();
        Type("fill");
        Press(SDLK_RETURN);
        EXPECT_EQ(studio->Model().question, Question::none);
        const std::vector<Choreography::Section>& sections = studio->Edits().Document().sections;
        auto fill = std::find_if(sections.begin(), sections.end(),
                                 [](const Choreography::Section& section) { return section.name == "fill"; });
        ASSERT_NE(fill, sections.end());
        EXPECT_EQ(fill->row, 760);
        // Adding the section adds exactly one line, which holds the quoted name.
        Change change = Compare(original, studio->Edits().Document().Text());
        EXPECT_EQ(change.removed.size(), 0u);
        ASSERT_EQ(change.added.size(), 1u);
        EXPECT_NE(change.added[0].find("\"fill\""), std::string::npos) << change.added[0];
        // The timeline's list of sections includes the new one.
        ASSERT_EQ(studio->Model().sections.size(), 7u) << "the timeline shows it";
    }

    // The borders move where they are dragged, a double-click puts one back, and the splits the
    // user made are what the layout file keeps; the picture takes the whole window and gives it
    // back; the curve editor and the timeline zoom apart.
    TEST_F(EditingStudio, TheWorkbenchIsArrangedByHandAndKeptThePictureGoesFullScreenAndBack)
    {
        StudioModel& model = studio->Model();
        // Kept so the layout can be restored at the end. TearDown restores only the document.
        const LayoutSplits initial = model.layout;
        ASSERT_TRUE(model.layout.values.has_value()) << "the kept layout was read at start";
        EXPECT_FLOAT_EQ(*model.layout.values, 0.4f);

        // Each border where the pointer left it (the splits are shares, so each is looked at
        // before the next border moves the area it is a share of).
        StudioLayout before = ComputeLayout(1280, 800, model.layout);
        // The tracks' border is at the picture's left edge. Each drag is checked against a layout
        // computed from the model right after it.
        Drag(ImVec2(before.picture.x, 200.0f), ImVec2(before.picture.x + 60.0f, 200.0f));
        StudioLayout after = ComputeLayout(1280, 800, model.layout);
        EXPECT_NEAR(after.picture.x, before.picture.x + 60.0f, 1.0f) << "the tracks' border";
        Drag(ImVec2(before.picture.x + 200.0f, before.editor.y), ImVec2(before.picture.x + 200.0f, before.editor.y - 50.0f));
        after = ComputeLayout(1280, 800, model.layout);
        EXPECT_NEAR(after.editor.y, before.editor.y - 50.0f, 1.0f) << "the picture's border";
        // The transport's top border is dragged up 40 pixels: the timeline grows by those 40 and
        // the transport keeps its height.
        Drag(ImVec2(600.0f, before.transport.y), ImVec2(600.0f, before.transport.y - 40.0f));
        after = ComputeLayout(1280, 800, model.layout);
        EXPECT_NEAR(after.timeline.height, before.timeline.height + 40.0f, 1.0f) << "the transport's border";
        EXPECT_NEAR(after.transport.height, before.transport.height, 1e-3f) << "the transport keeps its height";
        Settle();
        // The middle of the drawn picture must match the middle of its panel as now laid out.
        EXPECT_NEAR(model.pictureShown.x + model.pictureShown.width * 0.5f, after.picture.x + after.picture.width * 0.5f,
                    1.0f)
            << "the picture panel was drawn where the border left it";

        // A quick flick, all its events between two frames: the last move comes with the release.
        for (SDL_Event event : {MouseEvent(SDL_MOUSEMOTION, ImVec2(after.values.x, 200.0f)),
                                MouseEvent(SDL_MOUSEBUTTONDOWN, ImVec2(after.values.x, 200.0f)),
                                MouseEvent(SDL_MOUSEMOTION, ImVec2(after.values.x - 20.0f, 200.0f)),
                                MouseEvent(SDL_MOUSEMOTION, ImVec2(after.values.x - 40.0f, 200.0f)),
                                MouseEvent(SDL_MOUSEBUTTONUP, ImVec2(after.values.x - 40.0f, 200.0f))})
            SDL_PushEvent(&event);
        // The same loop as DoubleClick: at least two frames, then while input is pending, up to
        // 20.
        for (int frame = 0; frame < 20 && (frame < 2 || studio->InputPending()); ++frame)
            studio->Frame(false);
        EXPECT_NEAR(ComputeLayout(1280, 800, model.layout).values.x, after.values.x - 40.0f, 1.0f)
            << "the right column's border, flicked";
        Settle();

        // KeepLayout writes the splits to the layout file. Reading the file back must give the
        // splits the model holds.
        studio->KeepLayout();
        LayoutSplits kept;
        std::string why;
        ASSERT_TRUE(LayoutFile::Read(LayoutPath(), kept, why)) << why;
        EXPECT_TRUE(LayoutFile::Same(kept, model.layout));

        // A double-click on the tracks' border clears its split, which means the default share.
        DoubleClick(ImVec2(after.picture.x, 200.0f));
        EXPECT_FALSE(model.layout.tracks.has_value()) << "a double-click on a border puts it back";

        // F11, Escape, and a double-click on the picture both ways.
        auto full = [&] { return model.pictureShown.width > 900.0f && model.pictureShown.height > 700.0f; };
        Press(SDLK_F11);
        Settle();
        EXPECT_TRUE(model.layout.fullPicture);
        EXPECT_TRUE(full()) << model.pictureShown.width << " x " << model.pictureShown.height;
        Press(SDLK_ESCAPE);
        Settle();
        EXPECT_FALSE(model.layout.fullPicture);
        EXPECT_FALSE(full());
        ImVec2 picture(model.pictureShown.x + model.pictureShown.width * 0.5f,
                       model.pictureShown.y + model.pictureShown.height * 0.5f);
        DoubleClick(picture);
        Settle();
        EXPECT_TRUE(full());
        // This double-click is near the middle of the window, which the full-screen picture
        // covers. It returns the picture to its panel.
        DoubleClick(ImVec2(512.0f, 384.0f));
        Settle();
        EXPECT_FALSE(full());
        int width = 0;
        int height = 0;
        // The window itself must be back at 1280 by 800.
        studio->ReadWindow(width, height);
        EXPECT_EQ(width, 1280) << "the window has its own size back";
        EXPECT_EQ(height, 800);

        // The wheel over the curve editor zooms it, and over the timeline the timeline only.
        Open(EditorView::curves, {"Kel Fade"}, 544);
        TimeView editor = model.view;
        TimeView overview = model.overview;
        // Moves the pointer to `at`, then sends one wheel notch up and runs a further frame.
        auto wheel = [&](ImVec2 at) {
            Mouse(SDL_MOUSEMOTION, at);
            SDL_Event event{};
            event.type = SDL_MOUSEWHEEL;
            event.wheel.y = 1;
            PushFrame(event);
            studio->Frame(false);
        };
        // Over the curve editor the wheel narrows the editor's view and leaves the overview
        // exactly as it was. Over the timeline it is the other way round.
        wheel(Point(544, 0.5));
        EXPECT_LT(model.view.lastRow - model.view.firstRow, editor.lastRow - editor.firstRow);
        EXPECT_EQ(model.overview.firstRow, overview.firstRow);
        EXPECT_EQ(model.overview.lastRow, overview.lastRow);
        editor = model.view;
        PanelRect timeline = ComputeLayout(1280, 800, model.layout).timeline;
        wheel(ImVec2(timeline.x + timeline.width * 0.5f, timeline.y + timeline.height * 0.6f));
        EXPECT_LT(model.overview.lastRow - model.overview.firstRow, overview.lastRow - overview.firstRow);
        EXPECT_EQ(model.view.firstRow, editor.firstRow);
        EXPECT_EQ(model.view.lastRow, editor.lastRow);
        // Puts back what the test changed, since TearDown does not restore layout or views.
        model.layout = initial;
        model.overview = overview;
    }

    // The score's lanes: [ and ] walk the chosen voice's onsets (the kick to begin with, on the
    // build's beats); a click on a lane's name chooses another voice (the bass, on its off-beat
    // eighths); with N a dragged key lands on the chosen voice's nearest onset instead of the grid.
    TEST_F(EditingStudio, ScoreLanesJumpBetweenAVoicesNotesAndKeysSnapToThem)
    {
        StudioModel& model = studio->Model();
        // The view is kept to be restored at the end of the test.
        const TimeView view = model.view;
        const std::vector<ScoreVoice>& voices = model.score.Voices();
        ASSERT_FALSE(voices.empty());
        ASSERT_GE(model.score.Chosen(), 0);
        // The kick is chosen at start, and five voices are shown in lane order.
        EXPECT_EQ(voices[model.score.Chosen()].name, "kick");
        std::vector<std::string> shown;
        for (const ScoreVoice& voice : voices)
            if (voice.shown)
                shown.push_back(voice.name);
        EXPECT_EQ(shown, (std::vector<std::string>{"kick", "clap", "snare", "bass", "lead"}));

        // Bar 10, beat 2 and a half (row 300): the kicks stand on rows 296 and 304.
        struct Step
        {
            SDL_Keycode key;
            double row;
        } kicks[] = {{SDLK_RIGHTBRACKET, 304.0}, {SDLK_RIGHTBRACKET, 312.0}, {SDLK_LEFTBRACKET, 304.0}, {SDLK_LEFTBRACKET, 296.0}};
        studio->GetTransport().Seek(300.0);
        for (const Step& step : kicks)
        {
            Press(step.key);
            EXPECT_NEAR(studio->GetTransport().Rows(), step.row, 0.05) << (step.key == SDLK_RIGHTBRACKET ? "]" : "[");
        }
        const double end = studio->GetTransport().LastRow();
        // At the last row there is no later kick, so ] stays put and the status says so.
        studio->GetTransport().Seek(end);
        Press(SDLK_RIGHTBRACKET);
        EXPECT_NEAR(studio->GetTransport().Rows(), end, 0.05) << "no kick after the last one";
        EXPECT_NE(model.status.find("no note of kick after"), std::string::npos) << model.status;

        // The bass is the fourth lane shown: its name is a button.
        Settle();
        const PanelRect lanes = model.scoreLanes;
        ASSERT_GT(lanes.height, 0.0f);
        float lane = lanes.height / static_cast<float>(shown.size());
        ImVec2 bassName(lanes.x + 10.0f, lanes.y + lane * 3.5f);
        studio->GetTransport().Seek(300.0);
        Mouse(SDL_MOUSEMOTION, bassName);
        Mouse(SDL_MOUSEBUTTONDOWN, bassName);
        Mouse(SDL_MOUSEBUTTONUP, bassName);
        ASSERT_EQ(voices[model.score.Chosen()].name, "bass");
        EXPECT_NEAR(studio->GetTransport().Rows(), 300.0, 0.05) << "a click on a name does not seek";
        // From 300, the next bass note is at 308, half a beat on.
        Press(SDLK_RIGHTBRACKET);
        EXPECT_NEAR(studio->GetTransport().Rows(), 308.0, 0.05) << "the bass's next eighth after the one at 300";

        // The title's first syllable (17:1, row 512) dragged to row 519.3: the grid puts it on
        // 520, the bass's rolling line in the drop on 518.
        Open(EditorView::curves, {"Kel Fade"}, 512.0);
        // A view from 480 to 560 gives enough pixels per row for a drag to 519.3 to be told apart
        // from 518 and 520.
        model.view = TimeView{480.0, 560.0};
        Settle();
        struct Case
        {
            bool snapping;
            std::int32_t landed;
        } cases[] = {{false, 520}, {true, 518}};
        for (const Case& c : cases)
        {
            // N toggles snapping, so it is pressed only when the state differs from the case. Each
            // drag is undone, so both cases start from the key at 512.
            if (model.score.Snapping() != c.snapping)
                Press(SDLK_n);
            ASSERT_EQ(model.score.Snapping(), c.snapping);
            Drag(Point(512, 1.0), Point(519.3, 1.0));
            EXPECT_EQ(Rows(studio->Edits().Document(), "Kel Fade"), (std::vector<std::int32_t>{0, c.landed, 560, 576}))
                << (c.snapping ? "snapping to the bass" : "on the grid");
            Press(SDLK_z, KMOD_LCTRL);
            Settle();
        }
        // The last case left snapping on, so N turns it off. The kick is chosen again and the view
        // restored.
        Press(SDLK_n);
        model.score.Choose(0);
        model.view = view;
    }

    // Frames, as the studio runs them, until done() or for at most `seconds`.
    bool FramesUntil(Studio& studio, const std::function<bool()>& done, double seconds)
    {
        // Runs frames until done() is true after one of them, or until `seconds` have passed on
        // SDL's millisecond clock. It returns false only on time-out.
        for (Uint64 start = SDL_GetTicks64(); SDL_GetTicks64() - start < static_cast<Uint64>(seconds * 1000.0);)
        {
            studio.Frame(true);
            if (done())
                return true;
        }
        return false;
    }

    std::size_t NotesOf(const StudioModel& model, const std::string& voice)
    {
        // The note count of the first voice with that name. An unknown voice gives 0, the same as
        // a voice with no notes.
        for (const ScoreVoice& v : model.score.Voices())
            if (v.name == voice)
                return v.notes.size();
        return 0;
    }

    // The score saved on disk while the studio runs: a line that does not parse is named and the
    // notes and music stay; the kick taken out of the drop leaves the lanes at once and the music
    // after a render, from the same position, and Data/'s MP3 is never touched.
    TEST_F(EditingStudio, ASavedScoreIsHeardFromTheSamePlaceAndABrokenOneKeepsTheLastGoodMusic)
    {
        StudioModel& model = studio->Model();
        // The music file's bytes are kept to prove that neither the render nor the refused bake
        // rewrites them.
        const std::string mp3 = ReadText(DemoTracks::musicFile);
        const std::string good = ReadText(score);
        const std::size_t kicks = NotesOf(model, "kick");
        // Paused, so the position taken here must be the same after the rendered music is swapped
        // in.
        studio->GetTransport().Pause();
        studio->GetTransport().Seek(27.5 * Sync::Instance().rowRate);
        const double at = studio->GetTransport().Rows();

        WriteText(score, good + "section broken\n");
        // The score ends with a newline, so Lines gives one more entry than it has lines. That
        // count is the number of the appended line.
        const int brokenLine = static_cast<int>(Lines(good).size());
        ASSERT_TRUE(FramesUntil(*studio, [&] { return model.problems.Of(score) != nullptr; }, 30.0));
        const Problem& problem = model.problems.Of(score)->front();
        EXPECT_EQ(problem.line, brokenLine) << problem.Text();
        // rfind at 0 returning 0 means the problem's text starts with FILE:LINE:.
        EXPECT_EQ(problem.Text().rfind(score + ":" + std::to_string(brokenLine) + ": ", 0), 0u) << problem.Text();
        EXPECT_EQ(NotesOf(model, "kick"), kicks);
        EXPECT_FALSE(model.music.rendering) << "nothing to render";

        // The drop's section header followed by its kick line. Replacing both with the header
        // alone takes the kick out of the drop.
        const std::string dropKick = "section drop 8                  # bars 17-24: everything, the hook twice\n  kick    four\n";
        std::string edited = good;
        ASSERT_NE(edited.find(dropKick), std::string::npos);
        edited.replace(edited.find(dropKick), dropKick.size(),
                       "section drop 8                  # bars 17-24: everything, the hook twice\n");
        WriteText(score, edited);
        // Voice index 8 is the bass, which is chosen, and the voice after it is shown. This shows
        // that a reload keeps both choices.
        const int bass = 8;
        ASSERT_EQ(model.score.Voices()[bass].name, "bass");
        model.score.Choose(bass);
        model.score.Show(bass + 1, true);
        ASSERT_TRUE(FramesUntil(*studio, [&] { return NotesOf(model, "kick") != kicks; }, 30.0));
        // 32 kicks fewer: the drop's 8 bars of four each.
        EXPECT_EQ(NotesOf(model, "kick"), kicks - 32) << "the drop's 8 bars of four kicks";
        EXPECT_EQ(model.score.Chosen(), bass) << "the lanes keep the voice chosen";
        EXPECT_TRUE(model.score.Voices()[bass + 1].shown) << "and the voices shown";
        EXPECT_EQ(model.problems.Of(score), nullptr) << "fixed, the error goes";
        // Rendering may take up to 180 s. The first swap puts the rendered music in place of the
        // file's music.
        ASSERT_TRUE(FramesUntil(*studio, [&] { return model.music.swaps == 1; }, 180.0)) << "rendered and swapped";
        EXPECT_TRUE(model.music.playingRendered);
        // With no jump in milliseconds and the rows exactly equal, the paused position is
        // unchanged across the swap.
        EXPECT_EQ(model.music.swapJumpMs, 0.0) << "paused, the position stands still across the swap";
        EXPECT_EQ(studio->GetTransport().Rows(), at);
        EXPECT_TRUE(ReadText(DemoTracks::musicFile) == mp3);
        // The waveform of the music without the drop's kick, kept for comparison below.
        const Waveform withoutKick = model.waveform;

        // Only a bake writes the MP3, and it needs the repository's make-music.sh, which this copy lacks.
        Press(SDLK_b, KMOD_LCTRL);
        EXPECT_NE(model.status.find("cannot bake the music: no scripts/make-music.sh here"), std::string::npos)
            << model.status;

        // The score goes back to its kept text. After the second swap the kick count returns and
        // the music file is still untouched.
        WriteText(score, good);
        ASSERT_TRUE(FramesUntil(*studio, [&] { return model.music.swaps == 2; }, 180.0));
        EXPECT_EQ(NotesOf(model, "kick"), kicks);
        EXPECT_TRUE(ReadText(DemoTracks::musicFile) == mp3);
        model.score.Choose(0);
        model.score.Show(bass + 1, false);
        // The timeline's waveform is the music heard: the drop's beats differ with and without the kick.
        int differing = 0;
        // One step per beat from 27.43 s to 41.1 s, the drop's 32 beats. At each beat, 20 ms of
        // the two waveforms are compared, and at most 8 of the 32 may match.
        for (double t = 27.43; t < 41.1; t += 60.0 / DemoTracks::beatsPerMinute)
        {
            Waveform::Peak with = model.waveform.Range(t, t + 0.02), without = withoutKick.Range(t, t + 0.02);
            differing += with.low != without.low || with.high != without.high;
        }
        EXPECT_GT(differing, 24) << "of the drop's 32 beats";
    }
}

namespace
{
    // The selected key's value scrubs in its field: dragged sideways, the picture follows each
    // value while the document waits; let go, the value is one step of the history.
    TEST_F(EditingStudio, AKeysValueScrubbedInItsFieldIsFollowedByThePictureAndIsOneStep)
    {
        // The value of the Kel Fade key at 512. -1 stands for no key there, which never equals the
        // values checked.
        auto value = [] {
            for (const Choreography::Key& key : studio->Edits().Document().Find("Kel Fade")->keys)
                if (key.row == 512)
                    return key.value;
            return -1.0f;
        };
        Open(EditorView::curves, {"Kel Fade"}, 27.5 * Sync::Instance().rowRate);
        StudioModel& model = studio->Model();
        // The key at 512 is selected, so the value field is the one that belongs to it.
        model.selectedKeys = {Choreography::KeyRef{"Kel Fade", 512}};
        Settle();
        std::vector<unsigned char> before = Picture();
        ASSERT_EQ(value(), 1.0f);
        model.preview.choice = PreviewScale::Choice::full;
        // The field's rectangle as the curve editor last drew it. A width of 0 would mean it was
        // not drawn.
        PanelRect field = model.curveEditor.valueField;
        ASSERT_GT(field.width, 0.0f);
        ImVec2 from(field.x + field.width / 2.0f, field.y + field.height / 2.0f);
        Mouse(SDL_MOUSEMOTION, from);
        Mouse(SDL_MOUSEBUTTONDOWN, from);
        // Four moves of 25 pixels to the left, 100 in all. The release is made at the same point.
        for (int step = 1; step <= 4; ++step)
            Mouse(SDL_MOUSEMOTION, ImVec2(from.x - 25.0f * static_cast<float>(step), from.y));
        std::vector<unsigned char> held = Picture();
        EXPECT_FALSE(held == before) << "the picture follows the value";
        EXPECT_EQ(value(), 1.0f) << "the document waits for the release";
        EXPECT_EQ(studio->Edits().UndoSteps(), 0u);
        // On release the value drops below 0.9 and the whole scrub is one undo step. The frame
        // takes in the release.
        Mouse(SDL_MOUSEBUTTONUP, ImVec2(from.x - 100.0f, from.y));
        studio->Frame(false);
        EXPECT_LT(value(), 0.9f);
        EXPECT_EQ(studio->Edits().UndoSteps(), 1u) << "the whole scrub is one step";
        EXPECT_TRUE(Picture() == held) << "let go, the picture is the one the scrub showed";
        model.preview.choice = PreviewScale::Choice::automatic;
        // Undo brings back both the text and the picture from before the scrub.
        Press(SDLK_z, KMOD_LCTRL);
        EXPECT_EQ(studio->Edits().Document().Text(), original);
        EXPECT_TRUE(Picture() == before);

        // The selection moving on under the hand (Tab to the next key) lets the field go: neither
        // key takes the value.
        Mouse(SDL_MOUSEMOTION, from);
        Mouse(SDL_MOUSEBUTTONDOWN, from);
        Mouse(SDL_MOUSEMOTION, ImVec2(from.x - 50.0f, from.y));
        Press(SDLK_TAB);
        ASSERT_EQ(model.selectedKeys.size(), 1u);
        // Tab moved the selection to another key while the button was held.
        EXPECT_NE(model.selectedKeys[0].row, 512);
        Mouse(SDL_MOUSEMOTION, ImVec2(from.x - 80.0f, from.y));
        Mouse(SDL_MOUSEBUTTONUP, ImVec2(from.x - 80.0f, from.y));
        studio->Frame(false);
        // The release after the selection moved changes neither key, so the text is the original.
        EXPECT_EQ(studio->Edits().Document().Text(), original);
    }

    // Dragging the playhead over stopped music is heard: grains of the music where the playhead
    // is, the last where the hand stopped, none while it stands still or after it is let go, and
    // none while the music plays by itself.
    TEST_F(EditingStudio, DraggingThePlayheadOverStoppedMusicIsHeardInGrainsOfIt)
    {
        StudioModel& model = studio->Model();
        Transport& transport = studio->GetTransport();
        // Counts the grains played and the music time of the last one.
        const ScrubVoice& voice = studio->Scrub();
        transport.Pause();
        Settle();
        PanelRect timeline = ComputeLayout(1280, 800, model.layout).timeline;
        // A point 30% across and 30% down the timeline, where a press grabs the playhead.
        float y = timeline.y + timeline.height * 0.3f;
        float left = timeline.x + timeline.width * 0.3f;
        int before = voice.Grains();
        Mouse(SDL_MOUSEMOTION, ImVec2(left, y));
        Mouse(SDL_MOUSEBUTTONDOWN, ImVec2(left, y));
        // The playhead's music time in seconds after the press. It is compared with the time after
        // ten moves of 12 pixels, each 20 ms apart.
        double first = MusicTime(Sync::Instance().rowRate).Seconds(transport.Rows());
        for (int step = 1; step <= 10; ++step)
        {
            Mouse(SDL_MOUSEMOTION, ImVec2(left + 12.0f * static_cast<float>(step), y));
            SDL_Delay(20);
        }
        double last = MusicTime(Sync::Instance().rowRate).Seconds(transport.Rows());
        ASSERT_GT(last, first);
        // Held still: the grain of where it stands, once the player is through the one before
        // (a guard, not a timing), then nothing more.
        for (int frame = 0; frame < 200 && voice.LastGrainSeconds() != last; ++frame)
        {
            studio->Frame(false);
            SDL_Delay(20);
        }
        // More than one new grain means the moves themselves were heard, not only the final
        // position.
        EXPECT_GT(voice.Grains(), before + 1);
        EXPECT_DOUBLE_EQ(voice.LastGrainSeconds(), last);
        int held = voice.Grains();
        // Five more frames without a move must add no grain.
        for (int frame = 0; frame < 5; ++frame)
        {
            studio->Frame(false);
            SDL_Delay(20);
        }
        EXPECT_EQ(voice.Grains(), held) << "a playhead standing still is silent";
        Mouse(SDL_MOUSEBUTTONUP, ImVec2(left + 120.0f, y));

        // Playing, the music is heard as it plays: a drag makes no grains.
        transport.Play();
        Mouse(SDL_MOUSEBUTTONDOWN, ImVec2(left, y));
        for (int step = 1; step <= 5; ++step)
            Mouse(SDL_MOUSEMOTION, ImVec2(left + 12.0f * static_cast<float>(step), y));
        Mouse(SDL_MOUSEBUTTONUP, ImVec2(left + 60.0f, y));
        transport.Pause();
        EXPECT_EQ(voice.Grains(), held);
    }
}
