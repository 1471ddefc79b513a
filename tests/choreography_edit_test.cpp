// Tests of the choreography as an editable document: each operation changes exactly the lines it
// should and keeps the columns and comments of the rest; refusals change nothing; undo and redo
// return to the same bytes; saving is atomic and a failed save keeps the edits.
#include "Editing.h"
#include "DemoTracks.h"
#include "RunProgram.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace Choreography;

namespace
{
    // Lines 1 to 14 (the last one empty, after the final newline).
    const char fixture[] = "# A show.\n"                                 // 1
                           "section 1:1     \"intro\"\n"                 // 2
                           "section 9:1     \"build\"   # the crash\n"   // 3
                           "\n"                                          // 4
                           "track \"Rotation Time\"\n"                   // 5
                           "    1:1              0  linear      # intro\n" // 6
                           "    9:1            2.5  smooth      # build\n" // 7
                           "    # the drop\n"                            // 8
                           "    17:1             7  step\n"              // 9
                           "track \"Flash\"\n"                           // 10
                           "    -8     1e-3  ramp\n"                     // 11
                           "    100    0.0   step\n"                     // 12
                           "track \"Empty\"\n";                          // 13

    // This is the name of the fixture's first track, and its exact letter case matters.
    const std::string rotation = "Rotation Time";

    // Parsing errors are reported as a non-fatal failure that shows the first diagnostic,
    // formatted with "text" as its file name. The document is returned either way, so a test goes
    // on to its own checks.
    Document ParseClean(const std::string& text)
    {
        std::vector<Diagnostic> diagnostics;
        Document document = Parse(text, diagnostics);
        EXPECT_FALSE(HasErrors(diagnostics)) << (diagnostics.empty() ? "" : Format("text", diagnostics[0]));
        return document;
    }

    std::vector<std::string> Lines(const std::string& text) { return ParseClean(text).lines; }

    std::string Join(const std::vector<std::string>& lines)
    {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i)
            text += (i > 0 ? "\n" : "") + lines[i];
        return text;
    }

    // The fixture with `removed` lines taken out at line `at` (from 1) and `inserted` put there.
    std::string Spliced(int at, int removed, const std::vector<std::string>& inserted)
    {
        std::vector<std::string> lines = Lines(fixture);
        // `at` counts from 1. A removed count of 0 inserts before line `at`, so Spliced(7, 1, {x})
        // replaces the 9:1 key and Spliced(8, 0, {x}) puts x before the drop comment.
        lines.erase(lines.begin() + at - 1, lines.begin() + at - 1 + removed);
        lines.insert(lines.begin() + at - 1, inserted.begin(), inserted.end());
        return Join(lines);
    }

    using Make = std::function<std::unique_ptr<Operation>()>;

    // The vector is built with push_back because std::initializer_list holds const elements, from
    // which a unique_ptr cannot be moved.
    std::vector<std::unique_ptr<Operation>> Parts(std::unique_ptr<Operation> a, std::unique_ptr<Operation> b)
    {
        std::vector<std::unique_ptr<Operation>> parts;
        parts.push_back(std::move(a));
        parts.push_back(std::move(b));
        return parts;
    }
}

// Every operation, on the fixture: the whole text afterwards, then undo gives the fixture back byte
// for byte and redo the edit again.
TEST(ChoreographyEdit, EachOperationChangesExactlyItsLines)
{
    // make is a factory, so every history gets its own Operation, and history.Do takes ownership
    // of it.
    struct Case
    {
        const char* what;
        Make make;
        std::string expected;
    } cases[] = {
        {"value in a right-aligned column, comment kept", [] { return SetValue(rotation, 256, 3.0f); },
         Spliced(7, 1, {"    9:1              3  smooth      # build"})},
        {"longer value takes the spaces before it", [] { return SetValue(rotation, 256, -0.125f); },
         Spliced(7, 1, {"    9:1         -0.125  smooth      # build"})},
        {"value in a left-aligned column", [] { return SetValue("Flash", 100, 2.25f); },
         Spliced(12, 1, {"    100    2.25  step"})},
        {"value too long for its column pushes the rest", [] { return SetValue("Flash", 100, -0.015625f); },
         Spliced(12, 1, {"    100    -0.015625 step"})},
        {"interpolation, comment column kept", [] { return SetInterpolation(rotation, 0, KeyType::Step); },
         Spliced(6, 1, {"    1:1              0  step        # intro"})},
        {"set key on an existing row", [] { return SetKey(rotation, 256, 5.0f, KeyType::Ramp); },
         Spliced(7, 1, {"    9:1              5  ramp        # build"})},
        {"set key between two keys, laid out like the one before",
         [] { return SetKey(rotation, 384, 4.5f, KeyType::Linear); },
         Spliced(8, 0, {"    13:1           4.5  linear"})},
        {"set key after the last", [] { return SetKey(rotation, 1152, 0.0f, KeyType::Step); },
         Spliced(10, 0, {"    37:1             0  step"})},
        {"set key before the first, as a row number", [] { return SetKey(rotation, -8, 1.0f, KeyType::Step); },
         Spliced(6, 0, {"    -8               1  step"})},
        {"set key in a left-aligned track", [] { return SetKey("Flash", 24, 1.0f, KeyType::Step); },
         Spliced(12, 0, {"    1:4    1     step"})},
        {"set key in a track without keys", [] { return SetKey("Empty", 0, 1.0f, KeyType::Linear); },
         Spliced(14, 0, {KeyLine({0, 1.0f, KeyType::Linear, 0})})},
        {"delete a key", [] { return DeleteKey(rotation, 256); }, Spliced(7, 1, {})},
        {"delete the last key of a track", [] { return DeleteKey("Flash", 100); }, Spliced(12, 1, {})},
        {"move a key in row and value, in place",
         [] { return MoveKeys({{rotation, 256}}, 4, 0.5f); },
         Spliced(7, 1, {"    9:1.5            3  smooth      # build"})},
        {"move a key past another: the line travels with its comment",
         [] { return MoveKeys({{rotation, 0}}, 300, 0.0f); },
         Spliced(6, 2, {"    9:1            2.5  smooth      # build", "    10:2.5           0  linear      # intro"})},
        {"move a value: the sum of the decimals, not of the floats",
         [] { return MoveKeys({{"Flash", -8}}, 0, 0.25f); }, Spliced(11, 1, {"    -8     0.251 ramp"})},
        {"move keys of two tracks together",
         [] { return MoveKeys({{rotation, 0}, {"Flash", -8}}, 8, 0.0f); },
         Join([] {
             std::vector<std::string> lines = Lines(fixture);
             lines[5] = "    1:2              0  linear      # intro";
             lines[10] = "    0      1e-3  ramp";
             return lines;
         }())},
        {"add a section, laid out like the one before", [] { return AddSection(512, "drop"); },
         Spliced(4, 0, {"section 17:1    \"drop\""})},
        {"add a section before the first", [] { return AddSection(-32, "count-in"); },
         Spliced(2, 0, {"section -32     \"count-in\""})},
        {"rename a section, comment column kept", [] { return RenameSection(256, "build", "rise"); },
         Spliced(3, 1, {"section 9:1     \"rise\"    # the crash"})},
        {"delete a section", [] { return DeleteSection(0, "intro"); }, Spliced(2, 1, {})},
        {"compound: a paste of two keys",
         [] {
             return Compound("Paste", Parts(SetKey("Flash", 512, 1.0f, KeyType::Step),
                                            SetKey("Flash", 520, 0.0f, KeyType::Step)));
         },
         Spliced(13, 0, {"    17:1   1     step", "    17:2   0     step"})},
    };
    // Each case starts from a fresh history over the unedited fixture, so no case sees another's
    // edit.
    for (const Case& c : cases)
    {
        EditHistory history(ParseClean(fixture));
        std::string why;
        ASSERT_TRUE(history.Do(c.make(), why)) << c.what << ": " << why;
        EXPECT_EQ(history.Current().Text(), c.expected) << c.what;
        EXPECT_FALSE(HasErrors(history.Current().diagnostics)) << c.what;
        ASSERT_TRUE(history.Undo()) << c.what;
        // Undo must restore the fixture exactly, down to the spacing, the comments and the final
        // newline.
        EXPECT_EQ(history.Current().Text(), fixture) << c.what;
        ASSERT_TRUE(history.Redo()) << c.what;
        EXPECT_EQ(history.Current().Text(), c.expected) << c.what;
    }
}

// The model after an edit is what the text says: the new key is found where it was put, at its line.
TEST(ChoreographyEdit, TheDocumentFollowsItsText)
{
    // Row 0 moves to 300, which lies between 256 and 512, and its value moves from 0 to 1.5.
    EditHistory history(ParseClean(fixture));
    std::string why;
    ASSERT_TRUE(history.Do(MoveKeys({{rotation, 0}}, 300, 1.5f), why)) << why;
    const Track* track = history.Current().Find(rotation);
    ASSERT_NE(track, nullptr);
    // The keys stay sorted by row, so the moved key becomes the second one. Its line becomes 7,
    // after the 9:1 line that moves up to 6, and its interpolation is kept.
    ASSERT_EQ(track->keys.size(), 3u);
    EXPECT_EQ(track->keys[1].row, 300);
    EXPECT_EQ(track->keys[1].value, 1.5f);
    EXPECT_EQ(track->keys[1].type, KeyType::Linear);
    EXPECT_EQ(track->keys[1].line, 7);
    // The Flash track's line stays at 10 because the move swaps two lines rather than adding one.
    EXPECT_EQ(history.Current().Find("Flash")->line, 10);
}

// Every case must fail with a reason naming the problem and leave the text, the undo stack and the
// modified flag as they were.
TEST(ChoreographyEdit, RefusedEditsChangeNothing)
{
    struct Case
    {
        const char* what;
        Make make;
        const char* says;
    } cases[] = {
        {"track of another letter case", [] { return SetKey("Rotation time", 0, 1.0f, KeyType::Step); },
         "no track \"Rotation time\""},
        {"delete a key that is not there", [] { return DeleteKey(rotation, 8); }, "no key at row 8 (1:2)"},
        {"value not a number", [] { return SetValue(rotation, 0, NAN); }, "finite"},
        {"unknown interpolation", [] { return SetInterpolation(rotation, 0, KeyType(7)); }, "unknown interpolation"},
        {"move onto a key that stays", [] { return MoveKeys({{rotation, 0}}, 256, 0.0f); },
         "already has a key at row 256 (9:1)"},
        {"move beyond the rows a track holds", [] { return MoveKeys({{rotation, 512}}, 2147483647, 0.0f); },
         "beyond the rows"},
        {"move a key that is not there", [] { return MoveKeys({{rotation, 0}, {"Flash", 1}}, 1, 0.0f); },
         "no key at row 1"},
        {"rename a section that is not there", [] { return RenameSection(0, "build", "x"); }, "no section"},
        {"section name across lines", [] { return AddSection(0, "two\nlines"); }, "control character"},
        {"section without a name", [] { return RenameSection(0, "intro", ""); }, "needs a name"},
        {"compound whose second part fails",
         [] {
             // The first part would succeed on its own, but the whole compound must be refused and
             // its first part must leave no trace.
             return Compound("Paste", Parts(SetKey("Flash", 512, 1.0f, KeyType::Step), DeleteKey("Flash", 1)));
         },
         "no key at row 1"},
    };
    for (const Case& c : cases)
    {
        EditHistory history(ParseClean(fixture));
        std::string why;
        EXPECT_FALSE(history.Do(c.make(), why)) << c.what;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
        EXPECT_EQ(history.Current().Text(), fixture) << c.what;
        EXPECT_FALSE(history.CanUndo()) << c.what;
        EXPECT_FALSE(history.Modified()) << c.what;
    }

    // A source with an error is edited once it parses, not before: its model is missing keys.
    std::vector<Diagnostic> diagnostics;
    // "x" is not a number, so the parsed model lacks that key. Do refuses any edit and reports the
    // first error with its line.
    EditHistory broken(Parse("track \"A\"\n  1:1 x step\n", diagnostics));
    std::string why;
    EXPECT_FALSE(broken.Do(SetKey("A", 8, 1.0f, KeyType::Step), why));
    EXPECT_NE(why.find("line 2: bad number 'x'"), std::string::npos) << why;
}

// A run of edits on the shipped source, taken back step by step and made again: every state's bytes
// come back, and the source taken back compiles to the committed track files.
TEST(ChoreographyEdit, UndoAndRedoReturnToTheSameBytes)
{
    // The shipped choreography is compiled into Data/_<track>.track files, which is what the
    // comparison after the undos relies on.
    const std::string shipped = ReadWholeFile(KELVO_SOURCE_DIR "/content/kelvorandum.tracks");
    EditHistory history(ParseClean(shipped));
    std::vector<Make> edits = {
        [] { return SetValue(DemoTracks::eyeYaw, 256, 61.5f); },
        [] { return SetKey(DemoTracks::flash, 330, 0.5f, KeyType::Ramp); },
        [] { return DeleteKey(DemoTracks::rotationTime, 256); },
        [] { return MoveKeys({{DemoTracks::eyePitch, 256}, {DemoTracks::eyePitch, 288}, {DemoTracks::color, 0}}, 2, 0.25f); },
        [] { return MoveKeys({{DemoTracks::cutouts, 256}}, 300, 0.0f); },
        [] { return SetInterpolation(DemoTracks::skyboxMix, 0, KeyType::Smooth); },
        [] { return AddSection(1088, "fill"); },
        [] { return RenameSection(0, "intro", "opening"); },
        [] { return DeleteSection(768, "breakdown"); },
    };
    // states[0] is the original text and states[i] is the text after edit i.
    std::vector<std::string> states = {shipped};
    for (const Make& edit : edits)
    {
        std::string why;
        ASSERT_TRUE(history.Do(edit(), why)) << states.size() << ": " << why;
        // Each edit must change the text, because an unchanged text is not an undo step.
        EXPECT_NE(history.Current().Text(), states.back()) << "edit " << states.size();
        states.push_back(history.Current().Text());
    }
    // Nine edits make nine steps, and the label is the label of the last one, the section
    // deletion.
    EXPECT_EQ(history.UndoSteps(), edits.size());
    EXPECT_EQ(history.UndoLabel(), "Delete section");
    for (std::size_t i = states.size() - 1; i > 0; --i)
    {
        ASSERT_TRUE(history.Undo());
        EXPECT_EQ(history.Current().Text(), states[i - 1]) << "undo to " << i - 1;
    }
    EXPECT_FALSE(history.Undo());
    EXPECT_FALSE(history.Modified());
    // Once every edit is undone, compiling each track must give exactly the committed track file's
    // bytes.
    for (const Track& track : history.Current().tracks)
        EXPECT_EQ(TrackFileBytes(track), ReadWholeFile(KELVO_SOURCE_DIR "/Data/_" + track.name + ".track"))
            << track.name;

    for (std::size_t i = 1; i < states.size(); ++i)
    {
        ASSERT_TRUE(history.Redo());
        EXPECT_EQ(history.Current().Text(), states[i]) << "redo to " << i;
    }
    EXPECT_FALSE(history.Redo());

    // An edit that changes nothing is no step; a new edit after taking some back drops what could
    // have been redone.
    history.Undo();
    history.Undo();
    std::string why;
    // This value leaves the text unchanged, so Do succeeds without adding a step and without
    // dropping the two redoable steps: 9 − 2 = 7 steps.
    ASSERT_TRUE(history.Do(SetValue(DemoTracks::part, 0, 0.0f), why)) << why;
    EXPECT_TRUE(history.CanRedo());
    EXPECT_EQ(history.UndoSteps(), edits.size() - 2);
    // A real change after undoing drops the redo steps and adds one: 7 + 1 = 8.
    ASSERT_TRUE(history.Do(SetValue(DemoTracks::bloomWet, 0, 0.5f), why)) << why;
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.UndoSteps(), edits.size() - 1);
}

TEST(ChoreographyEdit, SavingIsAtomicAndAFailedSaveKeepsTheEdits)
{
    ScratchFolder dir("choreography_edit");
    std::string path = dir.Write("show.tracks", fixture);
    // An unusual mode is set so that the test can check that saving keeps it.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // The link target is relative, so it resolves to show.tracks in the same folder.
    std::filesystem::create_symlink("show.tracks", dir / "link.tracks");

    EditHistory history(ParseClean(fixture));
    std::string why;
    ASSERT_TRUE(history.Do(SetValue(rotation, 256, 3.0f), why)) << why;
    EXPECT_TRUE(history.Modified());

    // Saving over a folder fails: the edit stays, still unsaved, and no stray file is left.
    std::filesystem::create_directory(dir / "folder.tracks");
    // A failed save names the target path, ending in its closing quote, so the error is not
    // reported about a temporary file instead.
    EXPECT_FALSE(history.Save((dir / "folder.tracks").string(), why));
    EXPECT_NE(why.find("folder.tracks\""), std::string::npos) << why;
    EXPECT_FALSE(history.Save((dir / "absent" / "show.tracks").string(), why));
    EXPECT_NE(why.find("absent/show.tracks\""), std::string::npos) << why;
    EXPECT_TRUE(history.Modified());
    EXPECT_EQ(history.Current().lines[6], "    9:1              3  smooth      # build");

    // Through the link: the file it names is replaced, the link stays, the permissions too.
    ASSERT_TRUE(history.Save((dir / "link.tracks").string(), why)) << why;
    EXPECT_FALSE(history.Modified());
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.tracks"));
    EXPECT_EQ(ReadWholeFile(path), history.Current().Text());
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The 07777 mask also compares the setuid, setgid and sticky bits, not only rwx.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        files += std::filesystem::is_regular_file(entry.symlink_status());
    EXPECT_EQ(files, 1u) << "no temporary file left beside the source";

    // Undoing past the save is a change again; redoing back to it is not.
    history.Undo();
    EXPECT_TRUE(history.Modified());
    history.Redo();
    EXPECT_FALSE(history.Modified());
}
