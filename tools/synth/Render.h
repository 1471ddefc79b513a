// Renders a whole score to a stereo buffer: every instrument's voices, its own effects and
// sends, the hall, and the master limiter. The buffer is the caller's; rendering cannot fail
// on a score that ParseScore accepted.
#pragma once

#include "Effects.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Synth
{
    // How loud an instrument came out in the mix, before the master stage: for balancing a score.
    struct Level
    {
        std::string name;
        double peakDb;
        double rmsDb; // over the bars where it sounds
    };

    class BusCache;

    struct RenderOptions
    {
        // Instruments rendered side by side; they are mixed in the score's order all the same,
        // so every count gives the same samples.
        int threads = 1;
        // Called on the calling thread as the work goes: steps done of all (each instrument, then
        // the hall and the master stage).
        std::function<void(int done, int total)> progress;
        // Set from another thread to stop early: the render then returns an empty buffer.
        const std::atomic<bool>* cancel = nullptr;
        // Buses of the last render to reuse, and to keep for the next.
        BusCache* cache = nullptr;
    };

    // `levels`, when given, receives one entry per instrument and a last one, "master", for the mix
    // before it is scaled and limited.
    Stereo Render(const Score& score, std::vector<Level>* levels = nullptr, const RenderOptions& options = {});

    // Instruments' buses kept from one render to the next, each under a fingerprint of all it is
    // made from (the instrument, its events, its parts' ramps, the kicks that duck it, the song's
    // length, tempo and seed): a render with a cache renders again only the instruments whose
    // fingerprint changed, and its samples are the same as without one. Keeps the buses that took
    // at least keepSeconds to render (for the production, its pad and arpeggio: some 50 MB).
    // One render at a time.
    class BusCache
    {
    public:
        explicit BusCache(double keepSeconds = 0.2) : keepSeconds(keepSeconds) {}
        // Instruments the last render took from the cache.
        int Reused() const { return reused; }

    private:
        friend Stereo Render(const Score&, std::vector<Level>*, const RenderOptions&);
        struct Entry
        {
            uint64_t fingerprint;
            std::shared_ptr<const Stereo> bus;
        };
        double keepSeconds;
        std::vector<Entry> entries;
        int reused = 0;
    };
} // namespace Synth
