// Sync::GetValue with the program's forty tracks loaded (synthetic files of 64 keys each in a
// scratch Data/), following a channel that plays on SDL's dummy device, or with no channel.
// Prints a table; asserts nothing.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "DemoTracks.h"
#include "FmodAudio.h"
#include "MusicChannel.h"
#include "Sync.h"
#include "SyncDevice.h"

namespace
{
    // The forty tracks in the order a frame first asks for them.
    const auto& trackNames = DemoTracks::all;
    // sizeof on the reference gives the whole array's size, so the count follows the length of
    // DemoTracks::all; forty entries give 40.
    constexpr int trackCount = sizeof trackNames / sizeof trackNames[0];
    constexpr int keysPerTrack = 64;

    // 64 keys spread over the 65 seconds (about 1213 rows), cycling through the four key types.
    void WriteTrack(const std::filesystem::path& path, int seed)
    {
        std::ofstream out(path, std::ios::binary);
        // The file is a 4-byte key count, then 9 bytes a key (4-byte row, 4-byte float value,
        // 1-byte type), all in host byte order; 64 keys make 4 + 576 = 580 bytes.
        int32_t count = keysPerTrack;
        out.write(reinterpret_cast<const char*>(&count), 4);
        for (int k = 0; k < keysPerTrack; ++k)
        {
            int32_t row = k * 20;
            // The seed shifts the values per track; for example, k = 1 with seed 0 gives 7 % 13 /
            // 13, about 0.538.
            float value = static_cast<float>((k * 7 + seed) % 13) / 13.0f;
            int8_t type = static_cast<int8_t>(k % 4);
            out.write(reinterpret_cast<const char*>(&row), 4);
            out.write(reinterpret_cast<const char*>(&value), 4);
            out.write(reinterpret_cast<const char*>(&type), 1);
        }
    }

    // These are set in main before any benchmark runs, and read by Player.
    FmodAudio* playing = nullptr;
    FmodAudio* silent = nullptr;

    // range(0) is the "channel" argument: 1 follows the playing music, 0 the silent player.
    FmodAudio* Player(const benchmark::State& state) { return state.range(0) != 0 ? playing : silent; }

    void BM_GetValue(benchmark::State& state)
    {
        Sync::Instance().audio = Player(state);
        int next = 0;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(Sync::GetValue(trackNames[next]));
            // This steps round-robin through the tracks in frame order, wrapping after the last,
            // so consecutive calls never ask the same track.
            next = next + 1 == trackCount ? 0 : next + 1;
        }
        state.SetItemsProcessed(state.iterations());
    }

    void BM_FrameOfFortyValues(benchmark::State& state)
    {
        Sync::Instance().audio = Player(state);
        for (auto _ : state)
            for (const char* name : trackNames)
                benchmark::DoNotOptimize(Sync::GetValue(name));
        // Each iteration makes one GetValue call per track, so items count calls, not frames.
        state.SetItemsProcessed(state.iterations() * trackCount);
    }

    void BM_ChannelPosition(benchmark::State& state)
    {
        MusicChannel* channel = playing->GetChannel();
        for (auto _ : state)
            benchmark::DoNotOptimize(channel->GetPosition());
    }
}

BENCHMARK(BM_GetValue)->ArgName("channel")->Arg(1)->Arg(0);
BENCHMARK(BM_FrameOfFortyValues)->ArgName("channel")->Arg(1)->Arg(0);
BENCHMARK(BM_ChannelPosition);

int main(int argc, char** argv)
{
    // With overwrite 0, an SDL_AUDIODRIVER already set in the environment is kept.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string name = (std::filesystem::temp_directory_path() / "kelvo-bench-sync-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place inside name's buffer.
    if (mkdtemp(name.data()) == nullptr)
    {
        std::perror("bench_sync: scratch folder");
        return 1;
    }
    std::filesystem::path dir = name;
    std::filesystem::create_directory(dir / "Data");
    for (int i = 0; i < trackCount; ++i)
        WriteTrack(dir / "Data" / (std::string("_") + trackNames[i] + ".track"), i);
    std::filesystem::path previous = std::filesystem::current_path();
    // GetValue then finds the synthetic tracks through the relative Data/ path.
    std::filesystem::current_path(dir);

    int result = 0;
    {
        FmodAudio music;
        music.PlayStream((std::string(KELVO_SOURCE_DIR) + "/tests/fixtures/tones.mp3").c_str());
        FmodAudio none;
        // Only .track files are written to the scratch Data/, so this file is absent there; none
        // stands in for the silent player.
        none.PlayStream("Data/no-music.mp3");
        if (!music.HasChannel())
        {
            std::fprintf(stderr, "bench_sync: no audio device for the music\n");
            result = 1;
        }
        else
        {
            playing = &music;
            silent = &none;
            Sync& sync = Sync::Instance();
            sync.audio = &music;
            sync.rowRate = DemoTracks::rowsPerSecond;
            // Every track loaded before measuring, as after the demo's first frame.
            for (const char* track : trackNames)
                Sync::GetValue(track);
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            // This is cleared before music and none are destroyed at the end of the block, so the
            // singleton keeps no pointer to them.
            sync.audio = nullptr;
        }
    }
    std::filesystem::current_path(previous);
    std::error_code ignored;
    // The error_code overload means a failed removal neither throws nor changes the result.
    std::filesystem::remove_all(dir, ignored);
    return result;
}
