// Shuttle: J, K and L as video editors have them, on top of the transport: back, stop and
// forward, a repeated press twice as fast, from half to twice the speed. At 1x forward the
// transport plays the music and its clock is the music's. Other speeds cannot come from the
// music player, which plays its stream forward at the device's rate only: there the music
// stands paused and the shuttle moves the playhead itself, by the wall clock times its speed,
// through Transport::Seek, so the picture still reads its moment from the player. Owns nothing.
#pragma once

#include "MusicTime.h"
#include "Transport.h"

class Shuttle
{
public:
    static constexpr double slowest = 0.5;
    static constexpr double fastest = 2.0;

    Shuttle(Transport& transport, const MusicTime& time);

    // L and J: 1x that way from a standstill or the other way, else twice as fast up to 2x;
    // slow (Shift) starts or goes on at 0.5x.
    void Forward(bool slow);
    void Backward(bool slow);
    // K, and Space while shuttling: the playhead stops where it is.
    void Stop();
    // Space: play or pause; a shuttle in motion stops.
    void TogglePlay();

    // Playhead rows per music row: negative backward, 0 standing, 1 while the music plays.
    double Speed() const;
    // True while the shuttle, not the music, moves the playhead.
    bool Moving() const { return speed != 0.0; }

    // Moves the playhead on by the time since the last call (seconds on a monotonic clock);
    // within the loop when it is on, else stopping at either end. A seek made meanwhile holds.
    void Update(double nowSeconds);

private:
    void Go(double newSpeed);

    Transport& transport;
    const MusicTime& time;
    double speed;       // 0 while the transport alone is in charge
    double position;    // in rows, unrounded: seeks keep whole milliseconds only
    double placedRows;  // the playhead as the shuttle last left it
    double lastSeconds; // negative until the first Update after a start
};
