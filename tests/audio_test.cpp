// The music player on SDL's disk and dummy audio drivers, against the fixture's own
// decoding: what reaches the device, the position, pause and seek, the version check and
// the silent cases.
#include <gtest/gtest.h>

#include <mpg123.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FmodAudio.h"
#include "MusicChannel.h"
#include "ScratchFolder.h"
#include "SoundSystem.h"
#include "Zemb/Exception.h"

namespace
{
    const std::string tones = std::string(KELVO_SOURCE_DIR) + "/tests/fixtures/tones.mp3";

    struct Decoded
    {
        std::vector<unsigned char> bytes;
        long rate = 0;
        int channels = 0;
        double BytesPerSecond() const { return rate * channels * 2.0; }
        double Seconds() const { return bytes.size() / BytesPerSecond(); }
    };

    // The whole file decoded in one go, as the reference for what the device must receive.
    Decoded DecodeWhole(const std::string& path)
    {
        Decoded decoded;
        mpg123_handle* handle = mpg123_new(nullptr, nullptr);
        if (handle == nullptr)
            return decoded;
        int encoding = 0;
        if (mpg123_open(handle, path.c_str()) == MPG123_OK &&
            mpg123_getformat(handle, &decoded.rate, &decoded.channels, &encoding) == MPG123_OK)
        {
            mpg123_format_none(handle);
            mpg123_format(handle, decoded.rate, decoded.channels, MPG123_ENC_SIGNED_16);
            unsigned char chunk[8192];
            for (;;)
            {
                size_t done = 0;
                int result = mpg123_read(handle, chunk, sizeof chunk, &done);
                decoded.bytes.insert(decoded.bytes.end(), chunk, chunk + done);
                if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                    break;
            }
        }
        mpg123_delete(handle);
        return decoded;
    }

    std::vector<unsigned char> ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }

    long FileSize(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : 0;
    }

    void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    // SDL's disk driver: the device writes what it is given to a file, paced by delayMs per
    // buffer (real time when delayMs is negative). The tests' default driver comes back after.
    struct DiskDevice
    {
        ScratchFolder dir{"kelvo-audio"};
        std::string file = (dir / "device.raw").string();
        explicit DiskDevice(int delayMs = -1)
        {
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
            if (delayMs >= 0)
                setenv("SDL_DISKAUDIODELAY", std::to_string(delayMs).c_str(), 1);
        }
        ~DiskDevice()
        {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            unsetenv("SDL_DISKAUDIOFILE");
            unsetenv("SDL_DISKAUDIODELAY");
        }
    };

    // Index of the first byte where output differs from expected, or -1 when output holds all
    // of expected from outputFrom on.
    long FirstDifference(const std::vector<unsigned char>& output, const std::vector<unsigned char>& expected,
                         size_t outputFrom = 0, size_t expectedFrom = 0)
    {
        for (size_t i = 0; expectedFrom + i < expected.size(); ++i)
            if (outputFrom + i >= output.size() || output[outputFrom + i] != expected[expectedFrom + i])
                return static_cast<long>(i);
        return -1;
    }

    bool AllZero(const std::vector<unsigned char>& bytes, size_t from, size_t to)
    {
        return std::all_of(bytes.begin() + std::min(from, bytes.size()), bytes.begin() + std::min(to, bytes.size()),
                           [](unsigned char b) { return b == 0; });
    }

    // Where the music from byte `from` on begins in the output, or npos. The sweeps never repeat,
    // so a stretch of them has one place. (A paused device, and SDL's device before its first
    // callback, write silence ahead of it.)
    size_t FindMusic(const std::vector<unsigned char>& output, const std::vector<unsigned char>& expected,
                     size_t from)
    {
        const size_t probe = std::min<size_t>(4096, expected.size() - from);
        auto found = std::search(output.begin(), output.end(), expected.begin() + from,
                                 expected.begin() + from + probe);
        return found == output.end() ? std::string::npos : static_cast<size_t>(found - output.begin());
    }

    // The stretches of sound in the output, [begin, end) in bytes, split by runs of silence
    // longer than the music ever holds.
    std::vector<std::pair<size_t, size_t>> SoundStretches(const std::vector<unsigned char>& bytes)
    {
        const size_t gap = 4096;
        std::vector<std::pair<size_t, size_t>> stretches;
        size_t i = 0;
        while (i < bytes.size())
        {
            while (i < bytes.size() && bytes[i] == 0)
                ++i;
            if (i == bytes.size())
                break;
            size_t begin = i;
            size_t lastSound = i;
            while (i < bytes.size() && i - lastSound < gap)
            {
                if (bytes[i] != 0)
                    lastSound = i;
                ++i;
            }
            stretches.emplace_back(begin, lastSound + 1);
            i = lastSound + 1;
        }
        return stretches;
    }

    void PlayUntil(FmodAudio& audio, double seconds, int frameMs)
    {
        // A guard, not a timing: a stuck position ends the wait after a generous while.
        for (int frame = 0; frame < 60000 / frameMs && audio.GetPosition() < seconds; ++frame)
        {
            audio.Update();
            Sleep(frameMs);
        }
    }
}

TEST(AudioStreamTest, DeviceReceivesTheWholeMusicAndThePositionFollowsIt)
{
    Decoded expected = DecodeWhole(tones);
    ASSERT_EQ(expected.rate, 44100);
    ASSERT_EQ(expected.channels, 2);
    DiskDevice disk;
    {
        FmodAudio audio;
        audio.PlayStream(tones.c_str());
        ASSERT_TRUE(audio.HasChannel());
        EXPECT_EQ(audio.GetChannel()->GetDeviceRate(), 44100);
        // Frames of 300 ms, far longer than one device buffer: playback must not wait for them.
        for (int frame = 0; frame < 200 && audio.GetPosition() < expected.Seconds() + 0.5; ++frame)
        {
            audio.Update();
            Sleep(300);
            double position = audio.GetPosition();
            double written = FileSize(disk.file) / expected.BytesPerSecond();
            EXPECT_NEAR(position, written, 0.1) << "frame " << frame;
        }
    }
    std::vector<unsigned char> output = ReadBytes(disk.file);
    size_t at = FindMusic(output, expected.bytes, 0);
    ASSERT_NE(at, std::string::npos) << "the start of the music never reached the device";
    EXPECT_TRUE(AllZero(output, 0, at));
    EXPECT_EQ(FirstDifference(output, expected.bytes, at), -1);
    EXPECT_TRUE(AllZero(output, at + expected.bytes.size(), output.size()));
}

TEST(AudioStreamTest, PositionCountsAtTheRateTheDeviceGave)
{
    Decoded decoded = DecodeWhole(tones);
    MusicChannel::requestedRate = 48000;
    DiskDevice disk;
    double paused = 0.0;
    int held = 0;
    {
        FmodAudio audio;
        audio.PlayStream(tones.c_str());
        MusicChannel::requestedRate = 0;
        ASSERT_TRUE(audio.HasChannel());
        ASSERT_EQ(audio.GetChannel()->GetDeviceRate(), 48000);
        held = audio.GetChannel()->GetDeviceBufferFrames();
        PlayUntil(audio, 1.0, 5);
        audio.Pause();
        paused = audio.GetPosition();
        // The paused device writes silence: the pause shows in the output as a gap.
        Sleep(100);
        EXPECT_EQ(audio.GetPosition(), paused);
        audio.Resume();
        PlayUntil(audio, decoded.Seconds() + 0.3, 5);
    }
    std::vector<unsigned char> output = ReadBytes(disk.file);
    auto stretches = SoundStretches(output);
    ASSERT_EQ(stretches.size(), 2u);
    const double deviceBytesPerSecond = 48000 * 2 * 2.0;
    double before = (stretches[0].second - stretches[0].first) / deviceBytesPerSecond;
    double after = (stretches[1].second - stretches[1].first) / deviceBytesPerSecond;
    // Paused, the position is what the device had been given, give or take what it holds (a
    // buffer or two, under 45 ms here), counted at the device's rate: counted at the file's,
    // it would be 88 ms off after a second.
    EXPECT_NEAR(paused, before, 2.0 * held / 48000 + 0.015);
    // Converted to the device's rate, the music lasts as long as it did at the file's.
    EXPECT_NEAR(before + after, decoded.Seconds(), 0.01);
}

TEST(AudioStreamTest, SeekContinuesPlaybackFromThere)
{
    Decoded expected = DecodeWhole(tones);
    DiskDevice disk(2);
    {
        FmodAudio audio;
        audio.PlayStream(tones.c_str());
        ASSERT_TRUE(audio.HasChannel());
        audio.SetPosition(1.0);
        PlayUntil(audio, expected.Seconds() + 0.5, 10);
    }
    std::vector<unsigned char> output = ReadBytes(disk.file);
    size_t from = static_cast<size_t>(expected.rate) * expected.channels * 2;
    size_t at = FindMusic(output, expected.bytes, from);
    ASSERT_NE(at, std::string::npos) << "the music from 1.0 s never reached the device";
    EXPECT_EQ(FirstDifference(output, expected.bytes, at, from), -1);
    EXPECT_TRUE(AllZero(output, at + expected.bytes.size() - from, output.size()));
}

// The studio's seam: samples handed over while the music plays go on from the very frame the
// decoder had reached, so the old music runs into the new without a gap or a repeat, and the
// position does not move. Samples of another format are refused.
TEST(AudioStreamTest, SamplesFromMemoryGoOnFromTheSameFrame)
{
    Decoded expected = DecodeWhole(tones);
    const size_t frameBytes = static_cast<size_t>(expected.channels) * 2;
    // The new music: the old one upside down, so every sample of it tells which one it is.
    auto upsideDown = std::make_shared<std::vector<short>>(expected.bytes.size() / 2);
    for (size_t i = 0; i < upsideDown->size(); ++i)
    {
        short sample = 0;
        std::memcpy(&sample, expected.bytes.data() + 2 * i, 2);
        (*upsideDown)[i] = static_cast<short>(std::max(-32767, -static_cast<int>(sample)));
    }
    std::vector<unsigned char> newBytes(expected.bytes.size());
    std::memcpy(newBytes.data(), upsideDown->data(), newBytes.size());
    double before = 0.0, after = 0.0;
    DiskDevice disk(2);
    {
        FmodAudio audio;
        audio.PlayStream(tones.c_str());
        ASSERT_TRUE(audio.HasChannel());
        PlayUntil(audio, 0.6, 10);
        EXPECT_FALSE(audio.UseSamples(upsideDown, static_cast<int>(expected.rate) + 1, expected.channels));
        before = audio.GetPosition();
        ASSERT_TRUE(audio.UseSamples(upsideDown, static_cast<int>(expected.rate), expected.channels));
        after = audio.GetPosition();
        PlayUntil(audio, expected.Seconds() + 0.5, 10);
    }
    EXPECT_LT(after - before, 0.002) << "the position runs on as it was";
    std::vector<unsigned char> output = ReadBytes(disk.file);
    size_t at = FindMusic(output, expected.bytes, 0);
    ASSERT_NE(at, std::string::npos);
    long swapped = FirstDifference(output, expected.bytes, at, 0);
    ASSERT_GT(swapped, static_cast<long>(0.5 * expected.BytesPerSecond())) << "the old music up to the swap";
    ASSERT_EQ(swapped % static_cast<long>(frameBytes), 0) << "on a frame";
    EXPECT_EQ(FirstDifference(output, newBytes, at + static_cast<size_t>(swapped), static_cast<size_t>(swapped)), -1)
        << "then the new music from that frame to its end";
}

// The sound wraps on the loop's own samples (the last samples before its end are followed at
// once by its first ones), and the position wraps with it: never at or past the end, however
// seldom it is read.
TEST(AudioStreamTest, ALoopWrapsTheSoundOnItsSampleAndThePositionWithIt)
{
    Decoded expected = DecodeWhole(tones);
    const double loopIn = 0.5;
    const double loopOut = 1.25;
    std::vector<double> positions;
    DiskDevice disk(2);
    {
        FmodAudio audio;
        audio.PlayStream(tones.c_str());
        ASSERT_TRUE(audio.HasChannel());
        audio.SetLoop(loopIn, loopOut);
        int wraps = 0;
        // A guard, not a timing: three wraps come long before it.
        for (int frame = 0; frame < 2000 && wraps < 3; ++frame)
        {
            positions.push_back(audio.GetPosition());
            if (positions.size() > 1 && positions.back() < positions[positions.size() - 2])
                ++wraps;
            Sleep(frame % 7 == 0 ? 60 : 5); // now and then a slow frame
        }
        EXPECT_EQ(wraps, 3);
    }
    for (double position : positions)
        EXPECT_LT(position, loopOut);

    const size_t frameBytes = static_cast<size_t>(expected.channels) * 2;
    const size_t inByte = static_cast<size_t>(loopIn * 1000) * static_cast<size_t>(expected.rate) / 1000 * frameBytes;
    const size_t outByte = static_cast<size_t>(loopOut * 1000) * static_cast<size_t>(expected.rate) / 1000 * frameBytes;
    const size_t probe = 2048;
    std::vector<unsigned char> seam(expected.bytes.begin() + long(outByte - probe), expected.bytes.begin() + long(outByte));
    seam.insert(seam.end(), expected.bytes.begin() + long(inByte), expected.bytes.begin() + long(inByte + probe));
    std::vector<unsigned char> output = ReadBytes(disk.file);
    int seams = 0;
    for (auto at = output.begin(); (at = std::search(at, output.end(), seam.begin(), seam.end())) != output.end(); ++at)
        ++seams;
    EXPECT_GE(seams, 3) << "each wrap joins the loop's last sample to its first";
}

TEST(AudioStreamTest, PauseFreezesThePositionAndSeekSetsIt)
{
    FmodAudio audio;
    audio.PlayStream(tones.c_str());
    ASSERT_TRUE(audio.HasChannel());
    Sleep(200);
    audio.Pause();
    EXPECT_FALSE(audio.IsPlaying());
    double frozen = audio.GetPosition();
    EXPECT_GT(frozen, 0.0);
    Sleep(200);
    EXPECT_EQ(audio.GetPosition(), frozen);

    struct
    {
        double seconds;
        double position;
    } seeks[] = {
        {1.5, 1.5},
        {0.0015, 0.001},         // truncated to whole milliseconds
        {65.0, 65.0},            // past the end of the music
        {3000000.0, 3000000.0},  // above 2^31 ms: still a positive time
        {4294967.5, 0.204},      // only the low 32 bits of the milliseconds count
    };
    for (const auto& seek : seeks)
    {
        audio.SetPosition(seek.seconds);
        EXPECT_DOUBLE_EQ(audio.GetPosition(), seek.position) << seek.seconds;
        EXPECT_EQ(audio.GetChannel()->GetPosition(), static_cast<uint32_t>(seek.position * 1000 + 0.5));
    }

    audio.SetPosition(1.0);
    audio.Resume();
    EXPECT_TRUE(audio.IsPlaying());
    Sleep(200);
    EXPECT_GT(audio.GetPosition(), 1.0);
    audio.Stop();
    EXPECT_TRUE(audio.HasChannel());
    EXPECT_TRUE(audio.IsPlaying());
}

// Paused, the studio's scrubbing grains are heard sample for sample while the music waits where
// it stood: the position does not move, and playing again goes on from there.
TEST(AudioStreamTest, GrainsPlayWhilePausedAndTheMusicWaitsWhereItStood)
{
    Decoded expected = DecodeWhole(tones);
    const size_t frameBytes = static_cast<size_t>(expected.channels) * 2;
    // A tenth of a second of the music from 2 s on: it has one place in the output.
    const size_t grainFrom = static_cast<size_t>(2 * expected.rate) * frameBytes;
    std::vector<short> grain(static_cast<size_t>(expected.rate / 10) * static_cast<size_t>(expected.channels));
    std::memcpy(grain.data(), expected.bytes.data() + grainFrom, grain.size() * sizeof(short));
    const std::vector<unsigned char> grainBytes(expected.bytes.begin() + long(grainFrom),
                                                expected.bytes.begin() + long(grainFrom + grain.size() * sizeof(short)));
    DiskDevice disk(2);
    double frozen = 0.0;
    {
        FmodAudio audio;
        audio.PlayStream(tones.c_str());
        ASSERT_TRUE(audio.HasChannel());
        EXPECT_FALSE(audio.PlayGrain(grain)) << "playing, the music is heard, not grains";
        PlayUntil(audio, 0.5, 5);
        audio.Pause();
        frozen = audio.GetPosition();
        auto silence = [&disk] {
            // The paused device writes silence: a gap of a few buffers. A guard, not a timing.
            long from = FileSize(disk.file);
            for (int frame = 0; frame < 2000 && FileSize(disk.file) < from + 16384; ++frame)
                Sleep(5);
        };
        silence();
        EXPECT_FALSE(audio.PlayGrain(std::vector<short>(static_cast<size_t>(expected.channels) + 1)))
            << "whole frames only";
        ASSERT_TRUE(audio.PlayGrain(grain));
        EXPECT_GT(audio.QueuedGrainSeconds(), 0.0);
        // A guard, not a timing: the device takes the grain long before it.
        for (int frame = 0; frame < 2000 && audio.QueuedGrainSeconds() > 0.0; ++frame)
            Sleep(5);
        EXPECT_EQ(audio.QueuedGrainSeconds(), 0.0);
        silence();
        EXPECT_EQ(audio.GetPosition(), frozen);
        audio.Resume();
        PlayUntil(audio, frozen + 0.5, 5);
    }
    std::vector<unsigned char> output = ReadBytes(disk.file);
    // Music, the grain alone between silences, then the music again, joined as if never paused.
    auto stretches = SoundStretches(output);
    ASSERT_EQ(stretches.size(), 3u);
    EXPECT_TRUE(std::equal(grainBytes.begin(), grainBytes.end(), output.begin() + long(stretches[1].first),
                           output.begin() + long(stretches[1].second)))
        << "the grain reached the device whole, and alone";
    const size_t probe = 4096;
    std::vector<unsigned char> join(output.begin() + long(stretches[0].second - probe),
                                    output.begin() + long(stretches[0].second));
    join.insert(join.end(), output.begin() + long(stretches[2].first), output.begin() + long(stretches[2].first + probe));
    EXPECT_NE(std::search(expected.bytes.begin(), expected.bytes.end(), join.begin(), join.end()), expected.bytes.end())
        << "the music went on where it stopped";
}

TEST(AudioStreamTest, PositionRunsOnPastTheEndOfTheMusic)
{
    double duration = DecodeWhole(tones).Seconds();
    FmodAudio audio;
    audio.PlayStream(tones.c_str());
    ASSERT_TRUE(audio.HasChannel());
    audio.SetPosition(duration - 0.1);
    // PlayUntil returns once the position has reached its target, which it may equal exactly.
    PlayUntil(audio, duration + 0.3, 20);
    double after = audio.GetPosition();
    EXPECT_GE(after, duration + 0.3);
    PlayUntil(audio, after + 0.2, 20);
    EXPECT_GE(audio.GetPosition(), after + 0.2);

    // Stopping ends the music, not the clock.
    audio.Stop();
    double stopped = audio.GetPosition();
    PlayUntil(audio, stopped + 0.2, 20);
    EXPECT_GE(audio.GetPosition(), stopped + 0.2);
}

TEST(AudioVersionTest, OnlyTheLibrariesBuiltAgainstAreAccepted)
{
    EXPECT_EQ(SoundSystem::LoadedVersion(), SoundSystem::requiredVersion);

    const uint64_t required = SoundSystem::requiredVersion;
    static uint64_t reported;
    uint64_t others[] = {
        required + 1,             // newer libmpg123
        required - 1,             // older libmpg123
        required + (1ull << 32),  // newer SDL patch level
        required - (1ull << 40),  // older SDL minor version
        0,                        // a library that cannot tell
    };
    uint64_t (*original)() = SoundSystem::versionSource;
    SoundSystem::versionSource = [] { return reported; };
    for (uint64_t other : others)
    {
        reported = other;
        try
        {
            FmodAudio audio;
            ADD_FAILURE() << std::hex << "version " << other << " was accepted";
        }
        catch (const Zemb::Exception& exception)
        {
            EXPECT_STREQ(exception.GetMessage().CStr(), "Incorrect version of FMOD");
            EXPECT_STREQ(exception.GetFile().CStr(), "src/FmodAudio.cpp");
        }
    }
    reported = required;
    EXPECT_NO_THROW(FmodAudio());
    SoundSystem::versionSource = original;
}

TEST(AudioSilentTest, MusicThatCannotPlayLeavesNoChannel)
{
    ScratchFolder dir{"kelvo-audio"};
    std::ofstream(dir / "empty.mp3").close();
    std::ofstream(dir / "text.mp3") << "This is a list of things to do, not a piece of music.\n";
    struct Case
    {
        std::string path;
        const char* reason; // what the one line on stderr says after the path
    };
    const Case cases[] = {
        {(dir / "missing.mp3").string(), "No such file or directory"},
        {(dir / "empty.mp3").string(), "holds no MPEG audio that can be decoded"},
        {(dir / "text.mp3").string(), "holds no MPEG audio that can be decoded"},
        {dir.Path().string(), "is a directory"},
        {"/dev/zero", "is not a regular file"},
    };
    for (const Case& c : cases)
    {
        const std::string& path = c.path;
        SCOPED_TRACE(path);
        FmodAudio audio;
        EXPECT_FALSE(audio.IsPlaying());
        testing::internal::CaptureStderr();
        audio.PlayStream(path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": " + c.reason + "; playing without music\n");
        EXPECT_FALSE(audio.HasChannel());
        EXPECT_EQ(audio.GetChannel(), nullptr);
        EXPECT_TRUE(audio.IsPlaying());
        audio.Update();
        audio.Pause();
        EXPECT_TRUE(audio.IsPlaying());
        audio.SetPosition(2.0);
        audio.Stop();
        audio.Resume();
        EXPECT_EQ(audio.GetPosition(), 0.0);
        EXPECT_TRUE(audio.IsPlaying());
    }
}

// Without a sound card the music plays on SDL's silent driver: the channel exists and the
// clock runs in real time, and one line says so.
TEST(AudioSilentTest, NoSoundDevicePlaysSilentlyInRealTime)
{
    setenv("SDL_AUDIODRIVER", "nonexistent", 1);
    {
        FmodAudio audio;
        testing::internal::CaptureStderr();
        audio.PlayStream(tones.c_str());
        std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(audio.HasChannel());
        EXPECT_EQ(said, "no sound device: playing silently\n");
        EXPECT_TRUE(audio.IsPlaying());
        PlayUntil(audio, 0.3, 10);
        EXPECT_GE(audio.GetPosition(), 0.3);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        // A real device (here the tests' own dummy driver) says nothing.
        FmodAudio audio;
        testing::internal::CaptureStderr();
        audio.PlayStream(tones.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(audio.HasChannel());
    }
}
