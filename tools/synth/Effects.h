// Effects on whole stereo buffers: high-pass, ping-pong echo, the shared hall reverb, and the
// master's filters, widener, clipper and limiter. Each works in place or into a caller's buffer,
// holds its state only during the call, and cannot fail.
#pragma once

#include "Voices.h"

namespace Synth
{
    // Two-pole Butterworth high-pass on both channels.
    void HighPass(Stereo& buffer, double cutoff);

    // Feeds `send` of the buffer into an echo that bounces between left and right, and adds the echoes.
    void PingPongDelay(Stereo& buffer, double send, double delaySeconds, double feedback);

    // A Schroeder-Moorer hall (eight damped combs and four all-passes per side); adds its wet output
    // of `input` to `output`.
    void Hall(const Stereo& input, const Reverb& settings, Stereo& output);

    // Fourth-order Butterworth low-pass on both channels.
    void LowPass(Stereo& buffer, double cutoff);

    // First-order high shelf: `decibels` above about `corner` Hz, unchanged well below it.
    void HighShelf(Stereo& buffer, double corner, double decibels);

    // Scales the side (left minus right) by `width` above about 150 Hz and drops it below, so the
    // bass and kick sit in the middle however wide the rest is.
    void Widen(Stereo& buffer, double width);

    // Rounds off the loudest `decibels` of the buffer's peaks (relative to its loudest peak) with a
    // smooth curve that is straight below its knee: transients lose their tips instead of pulling the
    // whole mix down in the limiter.
    void SoftClip(Stereo& buffer, double decibels);

    // Scales the buffer so its loudest peak would reach ceilingDb + pushDb, then holds every peak at
    // ceilingDb with a look-ahead limiter. Peaks between samples count (see TruePeak), so the result
    // stays under the ceiling once played back through a reconstruction filter as well.
    void Master(Stereo& buffer, double ceilingDb, double pushDb);

    // Largest absolute sample of either channel.
    double Peak(const Stereo& buffer);
    // Largest absolute value of either channel at four times the sample rate: the peak a
    // playback filter reconstructs, up to a few hundredths of a dB.
    double TruePeak(const Stereo& buffer);
} // namespace Synth
