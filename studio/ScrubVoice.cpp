// ScrubVoice: at most half a grain waits behind the one being heard, so the sound never lags
// the hand by more than a grain.
#include "ScrubVoice.h"

#include <algorithm>
#include <cmath>

#include "FmodAudio.h"

namespace
{
    constexpr double fadeSeconds = 0.012;
}

ScrubVoice::ScrubVoice(FmodAudio* player) : player(player) {}

void ScrubVoice::Follow(const DecodedMusic& music, double seconds)
{
    // Nothing is played while the player still holds more than half a grain (0.0375 seconds), or
    // while the playhead stands where the last grain was taken.
    if (player == nullptr || !music.samples || seconds == lastGrainSeconds ||
        player->QueuedGrainSeconds() > grainSeconds / 2.0)
        return;
    // A grain the player refuses leaves lastGrainSeconds as it was, so the next frame tries again.
    if (!player->PlayGrain(Grain(music, seconds)))
        return;
    ++grains;
    lastGrainSeconds = seconds;
}

std::vector<short> ScrubVoice::Grain(const DecodedMusic& music, double seconds)
{
    if (!music.samples || music.rate <= 0 || music.channels <= 0)
        return {};
    // At 44100 Hz a grain is lround(3307.5) = 3308 frames and a fade lround(529.2) = 529 frames;
    // the fade is at least one frame, so the gain's division never divides by zero.
    const long frames = std::lround(grainSeconds * music.rate);
    const long fade = std::max(1L, std::lround(fadeSeconds * music.rate));
    const long first = std::lround(seconds * music.rate);
    const long total = static_cast<long>(music.Frames());
    const std::size_t channels = static_cast<std::size_t>(music.channels);
    std::vector<short> grain(static_cast<std::size_t>(frames) * channels, 0);
    const double pi = 3.14159265358979323846;
    for (long i = 0; i < frames; ++i)
    {
        long at = first + i;
        if (at < 0 || at >= total)
            continue;
        long edge = std::min(i, frames - 1 - i);
        // edge counts frames from the nearer end, so the gain rises from 0 at either end to 1 at
        // fade frames in.
        double gain = edge >= fade ? 1.0 : 0.5 - 0.5 * std::cos(pi * static_cast<double>(edge) / static_cast<double>(fade));
        for (std::size_t c = 0; c < channels; ++c)
            grain[static_cast<std::size_t>(i) * channels + c] = static_cast<short>(
                std::lround((*music.samples)[static_cast<std::size_t>(at) * channels + c] * gain));
    }
    return grain;
}
