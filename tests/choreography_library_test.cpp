// Tests of the choreography library in process, as the studio and an editor use it: the document
// gives its source back byte for byte and knows the line of every key, section and track; key
// lines and positions written by the library read back as the same keys.
#include "Choreography.h"
#include "RunProgram.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using namespace Choreography;

namespace
{
    const char source[] = "# A show.\n"
                          "#\n"
                          "#   bars 1-8 intro\n"
                          "\n"
                          "# not the header any more\n"
                          "section 1:1  \"intro\"\n"
                          "section 9:1  \"build\"   # the crash\n"
                          "track \"Rotation Time\"\n"
                          "    1:1     0     linear\n"
                          "    9:3.5   2.5   smooth  # row 276\n"
                          "\n"
                          "track \"Flash\"\n"
                          "    -8      1e-3  ramp\n";

    Document ParseClean(const std::string& text)
    {
        std::vector<Diagnostic> diagnostics;
        Document document = Parse(text, diagnostics);
        EXPECT_FALSE(HasErrors(diagnostics)) << (diagnostics.empty() ? "" : Format("text", diagnostics[0]));
        return document;
    }
}

TEST(ChoreographyDocument, GivesItsSourceBackByteForByte)
{
    const std::string texts[] = {
        source,
        "",
        "\n",
        "track \"Part\"\n    0 0 step",               // no final newline
        "track \"Part\"\r\n    0 0 step\r\n",         // CRLF lines
        "track \"Part\"\n  1:1 zero step\n\n\n",      // with an error
        ReadWholeFile(KELVO_SOURCE_DIR "/content/kelvorandum.tracks"),
    };
    for (const std::string& text : texts)
    {
        std::vector<Diagnostic> diagnostics;
        Document document = Parse(text, diagnostics);
        EXPECT_EQ(document.Text(), text);
    }
}

TEST(ChoreographyDocument, KnowsTheLineOfEverything)
{
    Document document = ParseClean(source);
    EXPECT_EQ(document.header, "A show.\n\n  bars 1-8 intro\n");

    ASSERT_EQ(document.sections.size(), 2u);
    EXPECT_EQ(document.sections[1].row, 256);
    EXPECT_EQ(document.sections[1].name, "build");
    EXPECT_EQ(document.sections[1].line, 7);

    ASSERT_EQ(document.tracks.size(), 2u);
    const Track* rotation = document.Find("Rotation Time");
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(rotation->line, 8);
    ASSERT_EQ(rotation->keys.size(), 2u);
    const Key& second = rotation->keys[1];
    EXPECT_EQ(second.row, 276);
    EXPECT_EQ(second.value, 2.5f);
    EXPECT_EQ(second.type, KeyType::Smooth);
    EXPECT_EQ(second.line, 10);
    EXPECT_EQ(document.lines[second.line - 1], "    9:3.5   2.5   smooth  # row 276");
    EXPECT_EQ(document.Find("rotation time"), nullptr);
    EXPECT_EQ(document.KeyCount(), 3u);
}

// An editor changes a key by replacing its one line: the rest of the source stays as written.
TEST(ChoreographyDocument, AKeyLineWrittenBackReadsAsThatKey)
{
    Document document = ParseClean(source);
    const Key keys[] = {
        {364, 0.1f, KeyType::Linear, 0},   {-8, -3.25e-7f, KeyType::Step, 0},
        {95, 123456.7f, KeyType::Ramp, 0}, {2147483647, 3.4e38f, KeyType::Smooth, 0},
        // The extremes of a float: the largest once failed to read back from its own text.
        {0, std::numeric_limits<float>::max(), KeyType::Step, 0},
        {0, -std::numeric_limits<float>::max(), KeyType::Step, 0},
        {0, std::numeric_limits<float>::denorm_min(), KeyType::Step, 0},
    };
    for (const Key& key : keys)
    {
        Document edited = document;
        int line = edited.tracks[1].keys[0].line;
        edited.lines[line - 1] = KeyLine(key);
        Document again = ParseClean(edited.Text());
        ASSERT_EQ(again.tracks.size(), 2u);
        ASSERT_EQ(again.tracks[1].keys.size(), 1u) << KeyLine(key);
        const Key& read = again.tracks[1].keys[0];
        EXPECT_EQ(read.row, key.row) << KeyLine(key);
        EXPECT_EQ(read.value, key.value) << KeyLine(key);
        EXPECT_EQ(read.type, key.type) << KeyLine(key);
        EXPECT_EQ(read.line, line);
        EXPECT_EQ(again.tracks[0].keys[1].line, 10);
    }
}

TEST(ChoreographyPositions, BarBeatReadsBackAsItsRow)
{
    for (std::int32_t row = -40; row <= 2000; ++row)
    {
        std::int32_t read = 0;
        std::string why;
        ASSERT_TRUE(ParsePosition(BarBeat(row), read, why)) << row << ": " << why;
        EXPECT_EQ(read, row) << BarBeat(row);
    }
    EXPECT_EQ(BarBeat(364), "12:2.5");
    EXPECT_EQ(BarBeat(95), "3:4.875");
    EXPECT_EQ(DescribeRow(-8), "row -8");
}

// The studio puts recompiled keys straight into the player; they must be what the file would give.
TEST(ChoreographyTrackFiles, PlayerKeysAreWhatThePlayerReadsFromTheFile)
{
    ScratchFolder dir("choreography_library");
    Document document = ParseClean(ReadWholeFile(KELVO_SOURCE_DIR "/content/kelvorandum.tracks"));
    ASSERT_EQ(document.tracks.size(), 40u);
    for (const Track& track : document.tracks)
    {
        SyncTrack loaded{};
        ASSERT_EQ(loaded.Load(dir.Write("t.track", TrackFileBytes(track)).c_str()), 0) << track.name;
        std::vector<TrackKey> keys = PlayerKeys(track);
        ASSERT_EQ(std::size_t(loaded.keyCount), keys.size()) << track.name;
        for (std::size_t k = 0; k < keys.size(); ++k)
        {
            EXPECT_EQ(loaded.keys[k].row, keys[k].row) << track.name << " key " << k;
            EXPECT_EQ(loaded.keys[k].value, keys[k].value) << track.name << " key " << k;
            EXPECT_EQ(loaded.keys[k].type, keys[k].type) << track.name << " key " << k;
        }
        std::free(loaded.keys);
    }
}
