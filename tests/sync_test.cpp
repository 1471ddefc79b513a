// Tests of the sync-track player: evaluation rules, key search, track files (whole and damaged) and
// the device's lazy, name-exact track loading. Fixture files live in a fresh temporary directory per
// test, removed afterwards; no window or sound device is needed.
#include "ScratchFolder.h"
#include "SyncDevice.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
    using Bytes = std::vector<unsigned char>;

    // Appends the value least significant byte first, eight bits per step, so 0x7FFFFFFF becomes
    // FF FF FF 7F: the byte order the loader reads.
    void PutInt32(Bytes& bytes, std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>(value >> shift));
    }

    // One key as the file stores it; the type is a plain int so that bytes such as 0x80 or 0xFF,
    // which the loader must sign-extend, can be written.
    struct RawKey
    {
        std::int32_t row;
        float value;
        int type;  // written as one byte
    };

    // A track file as the authoring tools write it; count defaults to the number of keys.
    Bytes TrackFile(const std::vector<RawKey>& keys, std::int64_t count = -1)
    {
        Bytes bytes;
        // A negative count means "as many as there are keys"; any other count is written as given,
        // cut to 32 bits, so the damaged cases can disagree with the keys that follow. Because -1
        // itself is the default, a count of -1 in the file is passed as -1 & 0xFFFFFFFF.
        PutInt32(bytes, std::uint32_t(count < 0 ? std::int64_t(keys.size()) : count));
        for (const RawKey& key : keys)
        {
            std::uint32_t bits;
            // Copies the float's bit pattern into an integer, so the value goes out in the same
            // little-endian order as the row.
            std::memcpy(&bits, &key.value, sizeof bits);
            // The cast keeps a negative row's two's-complement bits, so it reads back as the same
            // int32.
            PutInt32(bytes, std::uint32_t(key.row));
            PutInt32(bytes, bits);
            // Each key takes 9 bytes, 4 row, 4 value and 1 type, so a whole file of n keys is 4 +
            // 9n bytes long.
            bytes.push_back(static_cast<unsigned char>(key.type));
        }
        return bytes;
    }

    void WriteFile(const fs::path& path, const Bytes& bytes)
    {
        // Truncates, so writing the same name again, as the damaged cases do with "case", replaces
        // the earlier file instead of extending it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // A fatal failure here ends only this helper; the calling test goes on with whatever was
        // written.
        ASSERT_TRUE(out.good()) << path;
    }

    // Keys held by the test, not by the track: the track only borrows them.
    struct Track
    {
        // The vector is moved into the member before the pointer is taken, so track.keys points
        // into storage this object owns for its whole life; a copy of a Track would still point at
        // the original's keys, so each one is used where it was built.
        explicit Track(std::vector<TrackKey> list) : keys(std::move(list))
        {
            // An empty list gives a null pointer, which is how a loaded track with no keys looks
            // too.
            track.keys = keys.empty() ? nullptr : keys.data();
            track.keyCount = std::int32_t(keys.size());
        }
        std::vector<TrackKey> keys;
        SyncTrack track{};
    };

    // The type is converted without a range check, so unknown types such as 4, 7, -1 and -128 can
    // be built for the evaluation cases.
    TrackKey Key(std::int32_t row, float value, int type)
    {
        return TrackKey{row, value, KeyType(type)};
    }

    // By the file tests below, a type byte of 0 reads as Step and 1 as Linear, and the cut-file
    // keys of types 1, 2 and 3 are linear, smooth and ramp.
    const int step = int(KeyType::Step), linear = int(KeyType::Linear), smooth = int(KeyType::Smooth),
              ramp = int(KeyType::Ramp);

    // Releases a loaded track's keys after a test.
    struct LoadedTrack
    {
        // Value-initialized, so keys is null until Load sets it; the destructor frees with
        // std::free, which is a no-op on null, so failed and empty loads need no special case.
        SyncTrack track{};
        ~LoadedTrack() { std::free(track.keys); }
    };

    // With glibc, uordblks counts bytes in allocated chunks and hblkhd bytes in separately mapped
    // blocks; large requests go to the latter, so the sum sees a huge reservation either way.
    std::size_t HeapInUse()
    {
        struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    }
}

// The two-key example: row 0 value 0, row 8 value 1, with the first key's type varied.
TEST(SyncTrackValue, WorkedValuesOfTheTwoKeyExample)
{
    // Worked: linear at row 4 is 0 + 1 × 4/8 = 0.5; smooth at row 2 has t = 0.25 and t²(3 − 2t) =
    // 0.0625 × 2.5 = 0.15625; ramp at row 2 is t² = 0.0625; step holds 0 until row 8.
    struct Case
    {
        int firstType;
        double row;
        float expected;
    } cases[] = {
        {linear, 4.0, 0.5f},     {linear, 7.9, 0.9875f}, {linear, 8.0, 1.0f},  {linear, 1000.0, 1.0f},
        {linear, -1.0, 0.0f},    {linear, 0.0, 0.0f},    {smooth, 2.0, 0.15625f}, {ramp, 2.0, 0.0625f},
        {step, 2.0, 0.0f},       {step, 7.999, 0.0f},    {step, 8.0, 1.0f},    {smooth, 8.0, 1.0f},
        {ramp, 8.0, 1.0f},
    };
    for (const Case& c : cases)
    {
        // The second key is the last one, so its type only matters at and after row 8, where every
        // case reads its value 1.
        Track t({Key(0, 0.0f, c.firstType), Key(8, 1.0f, step)});
        // Exact equality is used because each expected value is what the arithmetic yields exactly
        // in single precision.
        EXPECT_EQ(t.track.GetValueAt(c.row), c.expected) << "type " << c.firstType << " row " << c.row;
    }
}

TEST(SyncTrackValue, EdgesOfEvaluation)
{
    struct Case
    {
        const char* what;
        std::vector<TrackKey> keys;
        double row;
        float expected;
    } cases[] = {
        {"no keys", {}, 5.0, 0.0f},
        {"no keys, negative row", {}, -3.5, 0.0f},
        {"single key before it", {Key(10, 3.0f, linear)}, -100.0, 3.0f},
        {"single key at it", {Key(10, 3.0f, linear)}, 10.0, 3.0f},
        {"single key after it", {Key(10, 3.0f, linear)}, 1e6, 3.0f},
        {"before first key, step", {Key(4, 2.0f, step), Key(8, 6.0f, step)}, 1.0, 2.0f},
        {"before first key, unknown type", {Key(4, 2.0f, 4), Key(8, 6.0f, step)}, 3.99, 2.0f},
        {"at a linear key", {Key(4, 2.0f, linear), Key(8, 6.0f, step)}, 4.0, 2.0f},
        {"at a smooth key", {Key(4, 2.0f, smooth), Key(8, 6.0f, step)}, 4.0, 2.0f},
        {"at a ramp key", {Key(4, 2.0f, ramp), Key(8, 6.0f, step)}, 4.0, 2.0f},
        {"at the middle key", {Key(0, 1.0f, linear), Key(4, 2.0f, linear), Key(8, 6.0f, step)}, 4.0, 2.0f},
        {"between later keys", {Key(0, 1.0f, linear), Key(4, 2.0f, linear), Key(8, 6.0f, step)}, 6.0, 4.0f},
        {"step just before the next key", {Key(0, 1.0f, step), Key(8, 6.0f, step)}, 7.999999, 1.0f},
        {"type 4 between keys", {Key(0, 1.0f, 4), Key(8, 6.0f, step)}, 4.0, 0.0f},
        {"type 4 at its own row", {Key(0, 1.0f, 4), Key(8, 6.0f, step)}, 0.0, 0.0f},
        {"negative type between keys", {Key(0, 1.0f, -128), Key(8, 6.0f, step)}, 4.0, 0.0f},
        {"unknown type, at the last key", {Key(0, 1.0f, 4), Key(8, 6.0f, -1)}, 8.0, 6.0f},
        {"unknown type, after the last key", {Key(0, 1.0f, -128), Key(8, 6.0f, 7)}, 50.0, 6.0f},
        // -0.5 floors to row -1, so the search lands on the step key at -1, not on the key at 0.
        {"negative fractional row floors", {Key(-1, 5.0f, step), Key(0, 9.0f, step)}, -0.5, 5.0f},
        {"negative rows interpolate", {Key(-8, 0.0f, linear), Key(0, 8.0f, step)}, -2.5, 5.5f},
        {"row beyond 32 bits", {Key(0, 1.0f, linear), Key(8, 2.0f, step)}, 1e12, 2.0f},
        {"row below 32 bits", {Key(0, 1.0f, linear), Key(8, 2.0f, step)}, -1e12, 1.0f},
        {"not a number", {Key(0, 1.0f, linear), Key(8, 2.0f, step)}, std::nan(""), 1.0f},
        {"keys at the ends of the row range", {Key(INT32_MIN, 0.0f, linear), Key(INT32_MAX, 1.0f, step)},
         -0.5, 0.5f},
    };
    // Taken together the cases give the rules: no keys read 0; before the first key the first
    // value, whatever its type; at or after the last key its value, whatever its type; an unknown
    // type between keys reads 0, even at its own row; NaN and rows past ±2^31 fall back to the
    // first or last value.
    for (const Case& c : cases)
    {
        // Builds from a copy of the case's keys, leaving the table as it was.
        Track t(c.keys);
        EXPECT_EQ(t.track.GetValueAt(c.row), c.expected) << c.what;
    }
}

// The difference of the values is a float; the fraction, the product and the sum are doubles.
TEST(SyncTrackValue, PrecisionOfTheArithmetic)
{
    // 1e-8f - 1.0f rounds to exactly -1 in single precision; in double it would not.
    Track small({Key(0, 1.0f, linear), Key(4, 1e-8f, step)});
    double row = 3.999995;
    // Worked: row/4 is 0.99999875, and with the float difference −1 the value is 1 − 0.99999875 =
    // 1.25e-6.
    float singleDifference = float(1.0 + double(-1.0f) * (row / 4.0));
    // Here the difference keeps the 1e-8, giving about 1.26e-6, a different float.
    float doubleDifference = float(1.0 + (double(1e-8f) - 1.0) * (row / 4.0));
    // Guards that the case can tell the two orders of arithmetic apart at all.
    ASSERT_NE(singleDifference, doubleDifference);
    EXPECT_EQ(small.track.GetValueAt(row), singleDifference);

    // Far from row 0 the fraction of the row must survive: a float row would lose it.
    Track far({Key(100000, 0.0f, linear), Key(100003, 3.0f, step)});
    // Worked: (100000.3 − 100000) / 3 × 3 in double is 0.3 to within far less than a float step,
    // so it rounds to 0.3f.
    EXPECT_EQ(far.track.GetValueAt(100000.3), 0.3f);
    // Between 2^16 and 2^17 floats are 1/128 apart, so 100000.3f is about 100000.297 and the
    // difference misses 0.3f.
    EXPECT_NE(float(100000.3f) - 100000.0f, 0.3f);
}

TEST(SyncTrackSearch, FindsTheLastKeyAtOrBeforeARow)
{
    Track t({Key(0, 0.0f, step), Key(8, 0.0f, step), Key(16, 0.0f, step)});
    struct Case
    {
        // FindKey returns the index of the last key whose row is at or below the given row, and -1
        // before the first key or on an empty track.
        int row, expected;
    } cases[] = {{-1, -1}, {0, 0}, {7, 0}, {8, 1}, {15, 1}, {16, 2}, {1000, 2}, {INT32_MIN, -1}, {INT32_MAX, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(t.track.FindKey(c.row), c.expected) << "row " << c.row;

    Track empty({});
    EXPECT_EQ(empty.track.FindKey(0), -1);
}

// Rows out of order are not the file's promise, but they must not lead the search or the
// evaluation out of the array or into a division by zero.
TEST(SyncTrackSearch, UnsortedRowsStayInsideTheArray)
{
    // Descending rows, three equal rows whose span is zero, and a mixed order with repeats.
    std::vector<std::vector<TrackKey>> layouts = {
        {Key(16, 1.0f, linear), Key(8, 2.0f, linear), Key(0, 3.0f, linear)},
        {Key(0, 1.0f, linear), Key(0, 2.0f, linear), Key(0, 3.0f, linear)},
        {Key(5, 1.0f, smooth), Key(-3, 2.0f, ramp), Key(5, 3.0f, linear), Key(2, 4.0f, linear)},
    };
    for (const std::vector<TrackKey>& keys : layouts)
    {
        Track t(keys);
        for (int row = -20; row <= 20; ++row)
        {
            int i = t.track.FindKey(row);
            EXPECT_GE(i, -1);
            EXPECT_LT(i, t.track.keyCount);
            // Adding 0.5 evaluates between integer rows, where the interpolating types divide by
            // the span.
            float value = t.track.GetValueAt(row + 0.5);
            EXPECT_TRUE(std::isfinite(value)) << "row " << row;
        }
    }
}

// Each test gets its own scratch folder; Write returns the path so it can go straight to Load.
class SyncTrackFile : public ::testing::Test
{
protected:
    fs::path Write(const std::string& name, const Bytes& bytes)
    {
        fs::path path = dir.Path() / name;
        WriteFile(path, bytes);
        return path;
    }
    ScratchFolder dir{"sync_test"};
};

TEST_F(SyncTrackFile, ReadsTheExampleFileByteForByte)
{
    // 22 bytes: the 4-byte count and two 9-byte keys, read as the assertions below say.
    Bytes example = {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00};
    LoadedTrack loaded;
    // Load returns 0 when it read the file, even a damaged one, and 1 when it read nothing.
    ASSERT_EQ(loaded.track.Load(Write("_Example.track", example).c_str()), 0);
    ASSERT_EQ(loaded.track.keyCount, 2);
    EXPECT_EQ(loaded.track.keys[0].row, 0);
    EXPECT_EQ(loaded.track.keys[0].value, 0.0f);
    EXPECT_EQ(loaded.track.keys[0].type, KeyType::Linear);
    EXPECT_EQ(loaded.track.keys[1].row, 8);
    EXPECT_EQ(loaded.track.keys[1].value, 1.0f);
    EXPECT_EQ(loaded.track.keys[1].type, KeyType::Step);
    // The same two-key example as the evaluation table, now from disk.
    EXPECT_EQ(loaded.track.GetValueAt(4.0), 0.5f);
}

TEST_F(SyncTrackFile, TypeBytesAreSignExtended)
{
    LoadedTrack loaded;
    ASSERT_EQ(loaded.track.Load(Write("t", TrackFile({{0, 1.0f, 4}, {4, 2.0f, 0x80}, {8, 3.0f, 0xFF}})).c_str()),
              0);
    ASSERT_EQ(loaded.track.keyCount, 3);
    EXPECT_EQ(int(loaded.track.keys[0].type), 4);
    EXPECT_EQ(int(loaded.track.keys[1].type), -128);
    EXPECT_EQ(int(loaded.track.keys[2].type), -1);
    // Row 2 lies after the type-4 key and row 6 after the type -128 key, so both read 0; row 8 is
    // the last key and reads its value 3 despite type -1.
    EXPECT_EQ(loaded.track.GetValueAt(2.0), 0.0f);
    EXPECT_EQ(loaded.track.GetValueAt(6.0), 0.0f);
    EXPECT_EQ(loaded.track.GetValueAt(8.0), 3.0f);
}

TEST_F(SyncTrackFile, MissingFileLeavesTheTrackUntouched)
{
    // The kept keys live on the stack and the track is not a LoadedTrack, so nothing frees them;
    // the checks show Load did not replace the pointer.
    TrackKey kept[] = {Key(3, 7.0f, linear)};
    SyncTrack track{};
    track.keys = kept;
    track.keyCount = 1;
    EXPECT_EQ(track.Load((dir.Path() / "_Absent.track").c_str()), 1);
    EXPECT_EQ(track.keys, kept);
    EXPECT_EQ(track.keyCount, 1);
    EXPECT_EQ(track.Load(nullptr), 1);
}

// A damaged file keeps exactly the keys that are complete in it; nothing else is believed.
TEST_F(SyncTrackFile, DamagedFilesKeepOnlyCompleteKeys)
{
    Bytes whole = TrackFile({{0, 1.0f, linear}, {8, 2.0f, smooth}, {16, 3.0f, ramp}});
    // The whole file is 4 + 3 × 9 = 31 bytes; every length from 0 to 31 is tried.
    for (std::size_t length = 0; length <= whole.size(); ++length)
    {
        fs::path path = Write("cut" + std::to_string(length), Bytes(whole.begin(), whole.begin() + long(length)));
        LoadedTrack loaded;
        std::string problem;
        ASSERT_EQ(loaded.track.Load(path.c_str(), &problem), 0) << length;
        // Every cut is named as such: an empty file, a short count, or a size its count does not give.
        EXPECT_EQ(problem.empty(), length == whole.size()) << length << ": " << problem;
        // Worked: at length 20 there are 16 key bytes, 16 / 9 = 1 complete key; below 4 bytes
        // there is no count and no key.
        int complete = length < 4 ? 0 : int(length - 4) / 9;
        ASSERT_EQ(loaded.track.keyCount, complete) << length;
        // A track left with no keys holds a null pointer rather than an empty allocation.
        EXPECT_EQ(loaded.track.keys == nullptr, complete == 0) << length;
        for (int k = 0; k < complete; ++k)
        {
            EXPECT_EQ(loaded.track.keys[k].row, 8 * k);
            EXPECT_EQ(loaded.track.keys[k].value, float(k + 1));
            EXPECT_EQ(int(loaded.track.keys[k].type), k + 1);
        }
    }

    struct Case
    {
        const char* what;
        Bytes bytes;
        int expectedKeys;
        const char* problem; // what Load says of the file
    } cases[] = {
        {"count zero, keys follow", TrackFile({{0, 1.0f, linear}}, 0), 0,
         "is 13 bytes long where its key count of 0 takes 4; keys read: 0"},
        {"count -1, keys follow", TrackFile({{0, 1.0f, linear}, {8, 2.0f, step}}, -1 & 0xFFFFFFFF), 0,
         "has a negative key count"},
        {"most negative count", TrackFile({{0, 1.0f, linear}}, 0x80000000), 0, "has a negative key count"},
        {"count beyond two keys", TrackFile({{0, 1.0f, linear}, {8, 2.0f, step}}, 5), 2,
         "is 22 bytes long where its key count of 5 takes 49; keys read: 2"},
        {"count below the keys present", TrackFile({{0, 1.0f, linear}, {8, 2.0f, step}}, 1), 1,
         "is 22 bytes long where its key count of 1 takes 13; keys read: 1"},
        {"largest count, six bytes", Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00}, 0,
         "is 6 bytes long where its key count of 2147483647 takes 19327352827; keys read: 0"},
        {"largest count, one key", TrackFile({{4, 9.0f, step}}, 0x7FFFFFFF), 1,
         "is 13 bytes long where its key count of 2147483647 takes 19327352827; keys read: 1"},
        {"rows out of order", TrackFile({{8, 1.0f, step}, {0, 2.0f, step}}), 2, "has its rows out of order at key 1"},
        {"empty", Bytes{}, 0, "is empty"},
        {"shorter than a count", Bytes{0x01, 0x00}, 0, "is shorter than its key count"},
    };
    for (const Case& c : cases)
    {
        // Measured before the load; the count of 2147483647 would ask for 4 + 9 × 2147483647 =
        // 19327352827 bytes, more than 32 bits can hold, so the message's size is worked out in 64
        // bits.
        std::size_t before = HeapInUse();
        LoadedTrack loaded;
        std::string problem;
        ASSERT_EQ(loaded.track.Load(Write("case", c.bytes).c_str(), &problem), 0) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
        EXPECT_EQ(loaded.track.keyCount, c.expectedKeys) << c.what;
        // A count the file cannot hold must not reserve room for it.
        EXPECT_LT(HeapInUse() - before, std::size_t(1) << 20) << c.what;
        // Rows before, at, between and after the kept keys, so every damaged track evaluates
        // without leaving the array.
        for (double row : {-1.0, 0.0, 4.5, 100.0})
            EXPECT_TRUE(std::isfinite(loaded.track.GetValueAt(row))) << c.what;
    }
}

// What is not a track file reads like a missing one, at once: nothing waits on a FIFO, nothing reads
// /dev/zero for ever, nothing reserves room for a file above the bound.
TEST_F(SyncTrackFile, WhatIsNotATrackFileLeavesTheTrackUntouched)
{
    fs::path fifo = dir.Path() / "_Fifo.track";
    // Opening a FIFO for reading with no writer would block, so the type must be checked without
    // waiting on it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::path huge = Write("_Huge.track", TrackFile({{0, 1.0f, step}}));
    // One byte over the bound is enough to be refused.
    fs::resize_file(huge, maxTrackFileBytes + 1);
    // The link points at itself, so resolving it fails with ELOOP, whose system message is the
    // expected problem text.
    fs::create_symlink("_Loop.track", dir.Path() / "_Loop.track");
    struct Case
    {
        fs::path path;
        std::string problem; // what Load says; nothing for a missing file, a track at 0 by design
    };
    const Case cases[] = {
        {dir.Path(), "is a directory"},
        {fifo, "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {huge, "is larger than " + std::to_string(maxTrackFileBytes) + " bytes"},
        {dir.Path() / "_Loop.track", "Too many levels of symbolic links"},
        {dir.Path() / "_Absent.track", ""},
        {dir.Path() / "_Absent" / "_Below.track", ""},
    };
    for (const Case& c : cases)
    {
        const fs::path& path = c.path;
        TrackKey kept[] = {Key(3, 7.0f, linear)};
        SyncTrack track{};
        track.keys = kept;
        track.keyCount = 1;
        // Preset so the test sees Load clear it to empty for a missing file rather than leave it
        // alone.
        std::string problem = "not set";
        EXPECT_EQ(track.Load(path.c_str(), &problem), 1) << path;
        EXPECT_EQ(problem, c.problem) << path;
        EXPECT_EQ(track.keys, kept) << path;
        EXPECT_EQ(track.keyCount, 1) << path;
    }
}

class SyncDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.Path().empty());
        // The device composes "<base>_<name>.track", so the base needs its trailing slash.
        base = dir.Path().string() + "/";
        // Created afresh for each test and destroyed in TearDown.
        device = SyncDevice::Create(base.c_str());
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override { SyncDevice::Destroy(device); }

    void WriteTrack(const std::string& name, float value)
    {
        // One step key at row 0, so the track reads this value at every row.
        WriteFile(dir.Path() / ("_" + name + ".track"), TrackFile({{0, value, step}}));
    }

    ScratchFolder dir{"sync_test"};
    std::string base;
    SyncDevice* device = nullptr;
};

TEST_F(SyncDeviceTest, CreateKeepsItsOwnCopyOfTheBase)
{
    char text[] = "Data/";
    SyncDevice* own = SyncDevice::Create(text);
    ASSERT_NE(own, nullptr);
    // Changing the caller's text afterwards must not reach the device's base.
    text[0] = 'X';
    EXPECT_STREQ(own->base, "Data/");
    EXPECT_EQ(own->trackCount, 0);
    EXPECT_EQ(own->tracks, nullptr);
    EXPECT_EQ(own->FindTrack("Part"), -1);
    SyncDevice::Destroy(own);
    // Destroying null is accepted and creating from a null base gives null.
    SyncDevice::Destroy(nullptr);
    EXPECT_EQ(SyncDevice::Create(nullptr), nullptr);
}

TEST_F(SyncDeviceTest, LoadsEachTrackFromItsOwnFileInOrderOfRequest)
{
    WriteTrack("Part", 2.0f);
    WriteTrack("Rotation Time", 7.5f);
    // Tracks are requested out of file order to show that the track list follows the order of
    // requests.
    SyncTrack* rotation = device->GetTrack("Rotation Time");
    SyncTrack* part = device->GetTrack("Part");
    // A missing file still yields a track, with no keys, that reads 0 everywhere.
    SyncTrack* absent = device->GetTrack("Absent");
    ASSERT_NE(absent, nullptr);
    EXPECT_EQ(rotation->GetValueAt(3.0), 7.5f);
    EXPECT_EQ(part->GetValueAt(3.0), 2.0f);
    EXPECT_EQ(absent->keyCount, 0);
    for (double row : {-1.0, 0.0, 1e6})
        EXPECT_EQ(absent->GetValueAt(row), 0.0f);

    ASSERT_EQ(device->trackCount, 3);
    EXPECT_EQ(device->tracks[0], rotation);
    EXPECT_EQ(device->tracks[1], part);
    EXPECT_EQ(device->tracks[2], absent);
    EXPECT_EQ(device->FindTrack("Part"), 1);
    EXPECT_EQ(device->FindTrack("Other"), -1);
    EXPECT_STREQ(rotation->name, "Rotation Time");
    // A second request returns the same track and adds none.
    EXPECT_EQ(device->GetTrack("Part"), part);
    EXPECT_EQ(device->trackCount, 3);
}

namespace
{
    // The listener is a plain function pointer with no context, so what it hears is kept in a
    // global that the test clears first.
    std::vector<std::string> reports;
    void Remember(const char* path, const char* problem) { reports.push_back(std::string(path) + ": " + problem); }
}

// A damaged track file is told to the device's listener once, on its first request; a missing one,
// a track at 0 by design, and a whole one are not; without a listener nothing is told.
TEST_F(SyncDeviceTest, DamagedTrackFilesAreToldOnce)
{
    WriteTrack("Whole", 1.0f);
    WriteFile(dir.Path() / "_Empty.track", Bytes{});
    fs::create_directory(dir.Path() / "_Folder.track");
    reports.clear();
    device->report = &Remember;
    // Two rounds: only the first request of each name reads its file, so each damaged file is
    // reported once.
    for (int round = 0; round < 2; ++round)
        for (const char* name : {"Whole", "Empty", "Folder", "Absent"})
            device->GetTrack(name);
    EXPECT_EQ(reports, (std::vector<std::string>{base + "_Empty.track: is empty", base + "_Folder.track: is a directory"}));

    // A second device over the same folder loads the empty file again, but with no listener set
    // nothing is added to the reports.
    SyncDevice* quiet = SyncDevice::Create(base.c_str());
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(quiet->report, nullptr);
    quiet->GetTrack("Empty");
    SyncDevice::Destroy(quiet);
    EXPECT_EQ(reports.size(), 2u);
}

// Files are read on the first request only: later changes on disk are never seen.
TEST_F(SyncDeviceTest, SecondRequestDoesNotTouchTheFileSystem)
{
    WriteTrack("Present", 4.0f);
    SyncTrack* present = device->GetTrack("Present");
    SyncTrack* absent = device->GetTrack("Late");
    // Both changes come after the first requests and must not show in the answers below.
    fs::remove(dir.Path() / "_Present.track");
    WriteTrack("Late", 9.0f);

    EXPECT_EQ(device->GetTrack("Present"), present);
    EXPECT_EQ(present->GetValueAt(0.0), 4.0f);
    EXPECT_EQ(device->GetTrack("Late"), absent);
    EXPECT_EQ(absent->keyCount, 0);
    EXPECT_EQ(absent->GetValueAt(0.0), 0.0f);
}

TEST_F(SyncDeviceTest, NamesAreExactAndMayHoldSpaces)
{
    WriteTrack("Rotation Time", 1.0f);
    WriteTrack("rotation time", 2.0f);
    SyncTrack* upper = device->GetTrack("Rotation Time");
    SyncTrack* lower = device->GetTrack("rotation time");
    SyncTrack* spaced = device->GetTrack("Rotation  Time");
    SyncTrack* trailing = device->GetTrack("Rotation Time ");
    EXPECT_NE(upper, lower);
    EXPECT_EQ(upper->GetValueAt(0.0), 1.0f);
    EXPECT_EQ(lower->GetValueAt(0.0), 2.0f);
    EXPECT_EQ(spaced->keyCount, 0);
    EXPECT_EQ(trailing->keyCount, 0);
    // The exact name, the lower-case one, the doubled space and the trailing space are four
    // separate tracks.
    EXPECT_EQ(device->trackCount, 4);
    EXPECT_EQ(device->FindTrack("ROTATION TIME"), -1);
}

// The composed path shares one buffer of 260 characters, terminator included.
TEST_F(SyncDeviceTest, PathsLongerThanTheBufferAreMissingTracks)
{
    // Pad the base with a directory so that "<base>_<name>.track" reaches the limit.
    std::string fixed = base + "_.track";
    std::size_t nameLength = 200;
    ASSERT_LT(fixed.size() + nameLength, 259u);
    // Worked: with the base as dir plus "/", fixed is dir + 8 characters, so this directory name
    // is 50 − dir characters long and longBase is 52; 52 + 1 + 200 + 6 gives 259, the buffer's 260
    // with the terminator. The assertion above keeps that length positive.
    fs::path padded = dir.Path() / std::string(259 - fixed.size() - nameLength - 1, 'd');
    fs::create_directory(padded);
    std::string longBase = padded.string() + "/";
    std::string fits(nameLength, 'n');
    std::string tooLong = fits + "x";
    ASSERT_EQ(longBase.size() + 1 + fits.size() + 6, 259u);
    WriteFile(padded / ("_" + fits + ".track"), TrackFile({{0, 5.0f, step}}));
    WriteFile(padded / ("_" + tooLong + ".track"), TrackFile({{0, 6.0f, step}}));
    // Where a truncated path would lead: the too-long track must not read this either.
    WriteFile(padded / ("_" + tooLong + ".trac"), TrackFile({{0, 7.0f, step}}));

    SyncDevice* deep = SyncDevice::Create(longBase.c_str());
    ASSERT_NE(deep, nullptr);
    // The 259-character path fits and reads its file.
    EXPECT_EQ(deep->GetTrack(fits.c_str())->GetValueAt(0.0), 5.0f);
    SyncTrack* missing = deep->GetTrack(tooLong.c_str());
    // At 260 characters the path does not fit, so the track is kept under its full name but has no
    // keys; a read of the ".trac" file would show 7 instead.
    EXPECT_EQ(missing->keyCount, 0);
    EXPECT_STREQ(missing->name, tooLong.c_str());
    std::string huge(5000, 'h');
    EXPECT_EQ(deep->GetTrack(huge.c_str())->keyCount, 0);
    // The fitting name, the too-long one and the 5000-character one.
    EXPECT_EQ(deep->trackCount, 3);
    SyncDevice::Destroy(deep);
}

TEST_F(SyncDeviceTest, ANullNameIsAnEmptyTrackThatIsNotKept)
{
    SyncTrack* none = device->GetTrack(nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->keyCount, 0);
    EXPECT_EQ(none->GetValueAt(1.0), 0.0f);
    // A null name yields a keyless track that is not added to the list, and cannot be found by
    // name.
    EXPECT_EQ(device->trackCount, 0);
    EXPECT_EQ(device->FindTrack(nullptr), -1);
}
