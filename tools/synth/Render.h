// Renders a whole score to a stereo buffer: every instrument's voices, its own effects and
// sends, the hall, and the master limiter. The buffer is the caller's; rendering cannot fail
// on a score that ParseScore accepted.
#pragma once

#include "Effects.h"

#include <atomic>
#include <functional>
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
    };

    // `levels`, when given, receives one entry per instrument and a last one, "master", for the mix
    // before it is scaled and limited.
    Stereo Render(const Score& score, std::vector<Level>* levels = nullptr, const RenderOptions& options = {});
} // namespace Synth
