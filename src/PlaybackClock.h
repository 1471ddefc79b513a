// PlaybackClock: the music position a listener hears, in milliseconds. The audio thread
// reports each buffer it hands to the device; between reports the position runs on a
// monotonic clock, steered gently toward what the device has played out. Pure arithmetic
// with the times passed in (seconds on one monotonic clock), so it tests without a device.
// Not thread-safe: its owner locks.
#pragma once

#include <cstdint>

class PlaybackClock
{
public:
    // rate: device frames per second. heldFrames: what the device still holds, unheard, when it
    // asks for the next buffer (SDL's obtained buffer size).
    PlaybackClock(int rate, int heldFrames);

    // Playback goes on from ms: the position reads exactly ms now.
    void Seek(double ms, double now);
    // The position stops where it is now and reads exactly that until Resume.
    void Pause(double now);
    // The position moves on from where Pause left it.
    void Resume(double now);
    // The device has just taken `frames` more frames (a callback ran at `now`).
    void Handed(uint64_t frames, double now);
    // Playback that reaches outMs from before goes on at inMs, as the decoder wraps the sound;
    // outMs <= inMs plays straight on. The position reads the same right after as right before.
    void SetLoop(double inMs, double outMs);

    // Never smaller than a position given out before, unless a Seek or a loop's wrap came between.
    double PositionMs(double now);

    bool IsPaused() const { return paused; }

private:
    double Running(double now) const;
    double Wrapped(double ms) const;
    void Rebase();

    double rate;
    double heldFrames;
    double originMs;        // where playback started: the last seek, or the position at resume
    uint64_t handedFrames;  // frames handed to the device since then
    double anchorMs;        // the position at anchorTime
    double anchorTime;
    double speed;           // position milliseconds per wall millisecond, near 1
    double highestMs;       // the largest position given out since the last seek
    bool paused;
    // The loop, on the unwrapped position: it wraps only when playback was before its end when
    // the loop was set or the last seek landed (armed), as the decoder does.
    double loopInMs;
    double loopOutMs;
    bool loopArmed;
};
