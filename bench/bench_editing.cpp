// The choreography editor on the shipped source (1216 lines, 40 tracks): every edit parses the
// whole source again, so an edit costs about a parse, and a move that reorders keys one parse per
// key it puts back. Each edit is made and undone per iteration, so the document stays the same.
// Prints a table; asserts nothing.
#include <benchmark/benchmark.h>

#include "Editing.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace Choreography;

namespace
{
    std::string Shipped()
    {
        std::ifstream file(KELVO_SOURCE_DIR "/content/kelvorandum.tracks", std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    void BM_Parse(benchmark::State& state)
    {
        std::string text = Shipped();
        for (auto _ : state)
        {
            std::vector<Diagnostic> diagnostics;
            benchmark::DoNotOptimize(Parse(text, diagnostics));
        }
    }
    BENCHMARK(BM_Parse)->Unit(benchmark::kMicrosecond);

    // The first n keys of Flash (187 keys), rows 0 .. about 220.
    std::vector<KeyRef> FlashKeys(const Document& document, std::size_t n)
    {
        std::vector<KeyRef> keys;
        for (const Key& key : document.Find("Flash")->keys)
            if (keys.size() < n)
                keys.push_back({"Flash", key.row});
        return keys;
    }

    void Edit(benchmark::State& state, const std::function<std::unique_ptr<Operation>(const Document&)>& make)
    {
        std::vector<Diagnostic> diagnostics;
        EditHistory history(Parse(Shipped(), diagnostics));
        std::string why;
        for (auto _ : state)
        {
            if (!history.Do(make(history.Current()), why))
                state.SkipWithError(why.c_str());
            history.Undo();
        }
    }

    void BM_SetValueAndUndo(benchmark::State& state)
    {
        Edit(state, [](const Document&) { return SetValue("EyeYaw", 256, 61.5f); });
    }
    BENCHMARK(BM_SetValueAndUndo)->Unit(benchmark::kMicrosecond);

    void BM_AddKeyAndUndo(benchmark::State& state)
    {
        Edit(state, [](const Document&) { return SetKey("Flash", 330, 0.5f, KeyType::Ramp); });
    }
    BENCHMARK(BM_AddKeyAndUndo)->Unit(benchmark::kMicrosecond);

    // Keys moved a row later stay in order: rewritten in place.
    void BM_MoveKeysInPlaceAndUndo(benchmark::State& state)
    {
        Edit(state, [&](const Document& document) {
            return MoveKeys(FlashKeys(document, std::size_t(state.range(0))), 1, 0.0f);
        });
    }
    BENCHMARK(BM_MoveKeysInPlaceAndUndo)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

    // Keys moved past others travel: taken out and put back one by one.
    void BM_MoveKeysAcrossAndUndo(benchmark::State& state)
    {
        Edit(state, [&](const Document& document) {
            return MoveKeys(FlashKeys(document, std::size_t(state.range(0))), 2000, 0.0f);
        });
    }
    BENCHMARK(BM_MoveKeysAcrossAndUndo)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

    // Ctrl+S and --set --out: the source and its 40 track files as one change, each flushed to the
    // disk before the renames; against the track files alone, and the source alone.
    void BM_Save(benchmark::State& state)
    {
        std::vector<Diagnostic> diagnostics;
        Document document = Parse(Shipped(), diagnostics);
        char folder[] = "/tmp/bench-editing-XXXXXX";
        if (mkdtemp(folder) == nullptr)
        {
            state.SkipWithError("no temporary folder");
            return;
        }
        std::string source = std::string(folder) + "/show.tracks";
        std::string tracks = std::string(folder) + "/Data";
        std::string why;
        for (auto _ : state)
            if (!WriteSourceAndTracks(document, state.range(0) != 1 ? source : "", state.range(0) != 2 ? tracks : "",
                                      why))
                state.SkipWithError(why.c_str());
        std::filesystem::remove_all(folder);
    }
    BENCHMARK(BM_Save)->ArgName("0both_1tracks_2source")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
