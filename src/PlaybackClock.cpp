// PlaybackClock: a wall clock that follows the device. At each buffer hand-over the clock
// compares itself with what the device has played out (frames handed before this buffer,
// less what the device still holds) and sets its speed to close the gap over a quarter of
// a second; a gap too large to glide over (a device running faster than real time, a
// stalled thread) is closed by a jump forward. It never runs backwards.
#include "PlaybackClock.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Long enough that callback jitter (a millisecond or two) changes the speed by under 1%,
    // short enough that the start-up latency is absorbed within a few frames.
    constexpr double glideMs = 250.0;
    // A gap larger than this is not jitter: jump to the device's position.
    constexpr double jumpMs = 100.0;
    // The speed never falls below this while steering, so the picture never visibly stops.
    constexpr double slowest = 0.5;
    constexpr double fastest = 1.5;
}

PlaybackClock::PlaybackClock(int rate, int heldFrames)
    : rate(rate > 0 ? rate : 1), heldFrames(heldFrames > 0 ? heldFrames : 0), originMs(0.0), handedFrames(0),
      anchorMs(0.0), anchorTime(0.0), speed(1.0), highestMs(0.0), paused(false), loopInMs(0.0), loopOutMs(0.0), loopArmed(false)
{
}

double PlaybackClock::Wrapped(double ms) const
{
    if (!loopArmed || loopOutMs <= loopInMs || ms < loopOutMs)
        return ms;
    return loopInMs + std::fmod(ms - loopOutMs, loopOutMs - loopInMs);
}

void PlaybackClock::Rebase()
{
    // Every unwrapped figure moves by the same amount, so the position reads what it read, and
    // playback counts on from inside the loop.
    double shift = highestMs - Wrapped(highestMs);
    originMs -= shift;
    anchorMs -= shift;
    highestMs -= shift;
}

void PlaybackClock::SetLoop(double inMs, double outMs)
{
    Rebase();
    loopInMs = inMs;
    loopOutMs = outMs;
    loopArmed = highestMs < outMs;
}

double PlaybackClock::Running(double now) const
{
    if (paused)
        return anchorMs;
    // Never past what the device was given: when the audio thread stalls, the sound stops, and
    // so does the clock. Right after a seek or a resume, before the first buffer is handed
    // over, it may run on for one buffer's time rather than stand still.
    double given = originMs + std::max(static_cast<double>(handedFrames), heldFrames) * 1000.0 / rate;
    return std::min(anchorMs + std::max(0.0, now - anchorTime) * 1000.0 * speed, std::max(given, anchorMs));
}

void PlaybackClock::Seek(double ms, double now)
{
    originMs = ms;
    handedFrames = 0;
    anchorMs = ms;
    anchorTime = now;
    speed = 1.0;
    highestMs = ms;
    loopArmed = ms < loopOutMs;
}

void PlaybackClock::Pause(double now)
{
    if (paused)
        return;
    highestMs = std::max(highestMs, Running(now));
    anchorMs = highestMs;
    anchorTime = now;
    paused = true;
    Rebase();
}

void PlaybackClock::Resume(double now)
{
    if (!paused)
        return;
    // What the device held at the pause has played out into the pause's silence; playback
    // starts over from the frozen position.
    originMs = anchorMs;
    handedFrames = 0;
    anchorTime = now;
    speed = 1.0;
    paused = false;
}

void PlaybackClock::Handed(uint64_t frames, double now)
{
    if (!paused)
    {
        double heard = originMs + std::max(0.0, static_cast<double>(handedFrames) - heldFrames) * 1000.0 / rate;
        double position = std::max(Running(now), highestMs);
        double gap = heard - position;
        anchorTime = now;
        if (gap > jumpMs)
        {
            anchorMs = heard;
            speed = 1.0;
        }
        else
        {
            anchorMs = position;
            speed = std::clamp(1.0 + gap / glideMs, slowest, fastest);
        }
    }
    handedFrames += frames;
}

double PlaybackClock::PositionMs(double now)
{
    highestMs = std::max(highestMs, Running(now));
    return Wrapped(highestMs);
}
