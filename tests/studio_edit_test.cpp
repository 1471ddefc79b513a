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
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <imgui.h>

#include "Choreography.h"
#include "CurveFrame.h"
#include "DemoTracks.h"
#include "ScratchFolder.h"
#include "Studio.h"
#include "Sync.h"
#include "TrackGroups.h"

namespace
{
    const std::string source = "tools/choreography/kelvorandum.tracks";

    std::string ReadText(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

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
        std::vector<std::string> removed;
        std::vector<std::string> added;
    };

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
        std::vector<std::string> present(DemoTracks::all, DemoTracks::all + DemoTracks::trackCount);
        present.push_back("Mystery");
        std::vector<TrackGroup> groups = GroupTracks(present);
        ASSERT_EQ(groups.size(), 5u);
        EXPECT_EQ(groups[0].name, "camera");
        EXPECT_EQ(groups[4].name, "other");
        EXPECT_EQ(groups[4].tracks, std::vector<std::string>{"Mystery"});
        std::vector<std::string> listed;
        for (const TrackGroup& group : groups)
            listed.insert(listed.end(), group.tracks.begin(), group.tracks.end());
        std::sort(listed.begin(), listed.end());
        std::sort(present.begin(), present.end());
        EXPECT_EQ(listed, present) << "each track exactly once";
        EXPECT_TRUE(GroupTracks({"Flash"})[0].tracks.empty()) << "a group keeps only the tracks there are";
    }

    TEST(StudioKeyChord, NamesAndModifiers)
    {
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
        static void SetUpTestSuite()
        {
            scratch = std::make_unique<ScratchFolder>("studio-edit");
            namespace fs = std::filesystem;
            fs::copy(KELVO_SOURCE_DIR "/Data", scratch->Path() / "Data", fs::copy_options::recursive);
            fs::create_directories(scratch->Path() / "tools/choreography");
            fs::copy(KELVO_SOURCE_DIR "/" + source, scratch->Path() / source);
            previousFolder = fs::current_path();
            fs::current_path(scratch->Path());
            original = ReadText(source);
            StudioOptions options;
            options.at = 27.5;
            options.width = 1280;
            options.height = 800;
            studio = std::make_unique<Studio>(options);
            studio->Frame(false);
        }

        static void TearDownTestSuite()
        {
            studio.reset();
            std::filesystem::current_path(previousFolder);
            scratch.reset();
        }

        void SetUp() override { ASSERT_EQ(studio->Edits().Document().Text(), original); }

        // Back to the source as it was, with nothing unsaved, whatever the test left.
        void TearDown() override
        {
            StudioModel& model = studio->Model();
            model.question = Question::none;
            while (studio->Edits().Undo())
            {
            }
            std::string why;
            studio->Edits().Save(why);
            model.selectedKeys.clear();
            Settle();
            EXPECT_EQ(ReadText(source), original);
        }

        static void Settle()
        {
            for (int i = 0; i < 3; ++i)
                studio->Frame(false);
        }

        // Opens tracks in a view that has the keyboard, the playhead on row.
        static void Open(EditorView view, const std::vector<std::string>& tracks, double row)
        {
            std::string why;
            ASSERT_TRUE(studio->Select(tracks, why)) << why;
            studio->Model().editorView = view;
            studio->Model().focusEditor = true;
            studio->GetTransport().Seek(row);
            Settle();
            ASSERT_TRUE(studio->Model().editorHasKeyboard);
        }

        // Down in one frame, up in the next, as a hand types.
        static void Press(SDL_Keycode key, Uint16 modifiers = KMOD_NONE)
        {
            SDL_Event event{};
            event.type = SDL_KEYDOWN;
            event.key.state = SDL_PRESSED;
            event.key.keysym.sym = key;
            event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
            event.key.keysym.mod = modifiers;
            SDL_PushEvent(&event);
            studio->Frame(false);
            event.type = SDL_KEYUP;
            event.key.state = SDL_RELEASED;
            SDL_PushEvent(&event);
            studio->Frame(false);
        }

        static void Type(const std::string& text)
        {
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            std::snprintf(event.text.text, sizeof event.text.text, "%s", text.c_str());
            SDL_PushEvent(&event);
            studio->Frame(false);
        }

        static void Mouse(Uint32 type, ImVec2 at)
        {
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
            SDL_PushEvent(&event);
            studio->Frame(false);
        }

        static void Click(ImVec2 at)
        {
            Mouse(SDL_MOUSEMOTION, at);
            Mouse(SDL_MOUSEBUTTONDOWN, at);
            Mouse(SDL_MOUSEBUTTONUP, at);
        }

        static void Drag(ImVec2 from, ImVec2 to)
        {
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
            const StudioModel& model = studio->Model();
            CurveFrame frame{model.curvePlot, model.view, model.curveValues};
            return ImVec2(std::round(frame.X(row)), std::round(frame.Y(value)));
        }

        static std::vector<unsigned char> Picture()
        {
            studio->Frame(false);
            return studio->ReadPicture();
        }

        static std::unique_ptr<ScratchFolder> scratch;
        static std::unique_ptr<Studio> studio;
        static std::filesystem::path previousFolder;
        static std::string original;
    };

    std::unique_ptr<ScratchFolder> EditingStudio::scratch;
    std::unique_ptr<Studio> EditingStudio::studio;
    std::filesystem::path EditingStudio::previousFolder;
    std::string EditingStudio::original;

    // The title's first syllable comes in on the drop's first beat (17:1, row 512); dragged a
    // beat later, 27.5 s (row 513.3) no longer shows it.
    TEST_F(EditingStudio, ADraggedKeyChangesThePictureSavesAsOneLineAndUndoes)
    {
        Open(EditorView::curves, {"Kel Fade"}, 27.5 * Sync::Instance().rowRate);
        std::vector<unsigned char> before = Picture();
        EXPECT_EQ(studio->Title().find('*'), std::string::npos);

        Drag(Point(512, 1.0), Point(520, 1.0));
        EXPECT_EQ(Rows(studio->Edits().Document(), "Kel Fade"), (std::vector<std::int32_t>{0, 520, 560, 576}));
        std::vector<unsigned char> moved = Picture();
        EXPECT_FALSE(moved == before) << "the picture follows the edit at once";
        EXPECT_NE(studio->Title().find(" *"), std::string::npos) << studio->Title();

        Press(SDLK_s, KMOD_LCTRL);
        Settle();
        Change change = Compare(original, ReadText(source));
        ASSERT_EQ(change.removed.size(), 1u);
        ASSERT_EQ(change.added.size(), 1u);
        EXPECT_EQ(change.removed[0], "    17:1             1  step        # the title, syllable 1 on beat 1 of the drop");
        EXPECT_EQ(change.added[0], "    17:2             1  step        # the title, syllable 1 on beat 1 of the drop");
        EXPECT_EQ(ReadText("Data/_Kel Fade.track"),
                  Choreography::TrackFileBytes(*studio->Edits().Document().Find("Kel Fade")));
        EXPECT_EQ(studio->Title().find('*'), std::string::npos);
        EXPECT_TRUE(Picture() == moved) << "its own save coming back changes nothing";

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
        auto changed = [&]() {
            std::string now = studio->Edits().Document().Text();
            Change change = Compare(text, now);
            text = now;
            return change;
        };

        Press(SDLK_INSERT);
        Change insert = changed();
        ASSERT_EQ(insert.removed.size(), 0u);
        ASSERT_EQ(insert.added.size(), 1u);
        EXPECT_EQ(insert.added[0], "    18:1             1  step") << "the value there, moving on as the key before";

        Press(SDLK_3);
        Change smooth = changed();
        ASSERT_EQ(smooth.added.size(), 1u);
        EXPECT_EQ(smooth.added[0], "    18:1             1  smooth");

        // 18:2 is row 552; a double-click there adds a key with the value under the pointer.
        ImVec2 at = Point(552, 0.5);
        Click(at);
        Click(at);
        Change added = changed();
        ASSERT_EQ(added.added.size(), 1u);
        EXPECT_EQ(added.removed.size(), 0u);
        EXPECT_EQ(added.added[0].substr(0, 10), "    18:2  ") << added.added[0];
        const Choreography::Track* track = studio->Edits().Document().Find("Kel Fade");
        ASSERT_EQ(track->keys[3].row, 552);
        EXPECT_NEAR(track->keys[3].value, 0.5f, 0.03f);
        EXPECT_FLOAT_EQ(studio->Edits().ValueAt("Kel Fade", 552.0), track->keys[3].value)
            << "the running player has the new key";

        Press(SDLK_DELETE); // the new key is the one selected
        Change deleted = changed();
        EXPECT_EQ(deleted.removed, added.added);
        EXPECT_EQ(studio->Edits().UndoSteps(), 4u);
    }

    TEST_F(EditingStudio, RowViewTypesAValueCyclesItsInterpolationAndDeletesIt)
    {
        Open(EditorView::rows, {"Invert"}, 600); // 19:4, between the Invert keys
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

        Press(SDLK_t);
        track = studio->Edits().Document().Find("Invert");
        key = std::find_if(track->keys.begin(), track->keys.end(), [](const Choreography::Key& k) { return k.row == 600; });
        EXPECT_EQ(static_cast<int>(key->type), (static_cast<int>(typed) + 1) % 4);

        Press(SDLK_DOWN);
        EXPECT_EQ(static_cast<int>(std::floor(studio->GetTransport().Rows())), 601) << "the cursor row is the playhead";
        Press(SDLK_DOWN, KMOD_LSHIFT);
        EXPECT_EQ(static_cast<int>(std::floor(studio->GetTransport().Rows())), 609);
        studio->GetTransport().Seek(600);
        Press(SDLK_DELETE);
        EXPECT_EQ(studio->Edits().Document().Text(), original) << "the added line, and only it, is gone";

        Press(SDLK_TAB, KMOD_LSHIFT);
        ASSERT_EQ(studio->Model().selectedTracks.size(), 1u);
        EXPECT_EQ(studio->Model().selectedTracks[0], "Flash") << "the cursor moved to the track before";
    }

    TEST_F(EditingStudio, UnsavedEditsSurviveAFailedSaveAQuitAndAChangeOnDisk)
    {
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
        ASSERT_NE(studio->Model().problems.Of("save"), nullptr);
        EXPECT_NE(studio->Model().status.find("not saved"), std::string::npos) << studio->Model().status;
        std::filesystem::remove(source);
        std::ofstream(source, std::ios::binary) << original;
        Settle();

        // Quitting asks first; the studio goes on meanwhile.
        Press(SDLK_q, KMOD_LCTRL);
        EXPECT_EQ(studio->Model().question, Question::quit);
        EXPECT_TRUE(studio->Frame(false));
        studio->Model().question = Question::none;

        // Another program's change under unsaved edits asks which to keep, and keeps the edits.
        std::string other = original + "# a note from another editor\n";
        std::ofstream(source, std::ios::binary) << other;
        Settle();
        EXPECT_EQ(studio->Model().question, Question::reload);
        EXPECT_EQ(studio->Edits().Document().Text(), edited);
        studio->Model().question = Question::none;
        studio->Model().reloadAnswered = true; // "Load the file, drop my edits"
        Settle();
        EXPECT_EQ(studio->Edits().Document().Text(), other);
        EXPECT_FALSE(studio->Edits().Modified());

        std::ofstream(source, std::ios::binary) << original;
        Settle();
        EXPECT_EQ(studio->Edits().Document().Text(), original) << "with nothing unsaved, a change on disk loads";
    }

    TEST_F(EditingStudio, MarkersJumpAndAreAddedByName)
    {
        studio->GetTransport().Seek(300);
        Press(SDLK_PAGEDOWN);
        EXPECT_NEAR(studio->GetTransport().Rows(), 512.0, 0.05) << "the drop, 17:1";
        Press(SDLK_PAGEUP);
        EXPECT_NEAR(studio->GetTransport().Rows(), 256.0, 0.05) << "the build, 9:1";

        studio->GetTransport().Seek(760); // 24:3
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
        Change change = Compare(original, studio->Edits().Document().Text());
        EXPECT_EQ(change.removed.size(), 0u);
        ASSERT_EQ(change.added.size(), 1u);
        EXPECT_NE(change.added[0].find("\"fill\""), std::string::npos) << change.added[0];
        ASSERT_EQ(studio->Model().sections.size(), 7u) << "the timeline shows it";
    }
}
