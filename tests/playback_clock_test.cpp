// The music clock's arithmetic with the times given: exact after a seek and through a
// pause, steady between buffers, never backwards, and steered onto what the device played.
#include <gtest/gtest.h>

#include "PlaybackClock.h"

namespace
{
    constexpr int rate = 48000;
    constexpr int buffer = 1024; // frames per callback, and what the device holds
    constexpr double period = double(buffer) / rate;

    // A device that takes `count` buffers, one every period from `from` on; returns the time
    // of the next one.
    double Play(PlaybackClock& clock, double from, int count)
    {
        for (int i = 0; i < count; ++i)
            clock.Handed(buffer, from + i * period);
        return from + count * period;
    }
}

TEST(PlaybackClock, SeekAndPauseAreExact)
{
    PlaybackClock clock(rate, buffer);
    clock.Seek(1500.0, 10.0);
    EXPECT_EQ(clock.PositionMs(10.0), 1500.0);
    // Before the device takes its first buffer the clock runs on, for a buffer's time at most.
    EXPECT_NEAR(clock.PositionMs(10.01), 1510.0, 1e-6);
    EXPECT_NEAR(clock.PositionMs(10.5), 1500.0 + period * 1000.0, 1e-6);

    double now = Play(clock, 10.0, 50);
    clock.Pause(now);
    double frozen = clock.PositionMs(now);
    EXPECT_EQ(clock.PositionMs(now + 5.0), frozen);
    clock.Handed(buffer, now + 5.0); // a callback racing the pause changes nothing
    EXPECT_EQ(clock.PositionMs(now + 6.0), frozen);

    // Resumed, it moves on from exactly there.
    clock.Resume(now + 10.0);
    EXPECT_EQ(clock.PositionMs(now + 10.0), frozen);
    EXPECT_GT(clock.PositionMs(now + 10.01), frozen);

    // A seek while paused reads exactly the new place and stays there.
    clock.Pause(now + 11.0);
    clock.Seek(200.0, now + 12.0);
    EXPECT_EQ(clock.PositionMs(now + 12.0), 200.0);
    EXPECT_EQ(clock.PositionMs(now + 13.0), 200.0);
}

TEST(PlaybackClock, SettlesOnWhatTheListenerHearsAndRunsSmoothly)
{
    PlaybackClock clock(rate, buffer);
    clock.Seek(0.0, 0.0);
    const int count = 100;
    double lastCallback = Play(clock, 0.0, count) - period;
    // Heard at the last callback: everything handed before it, less the device's buffer.
    double heard = (count - 2) * period * 1000.0;
    EXPECT_NEAR(clock.PositionMs(lastCallback), heard, 1.0);

    // Between callbacks it runs at the wall clock's pace, in steps of any size.
    double previous = clock.PositionMs(lastCallback);
    for (double t = lastCallback + 0.001; t < lastCallback + period; t += 0.001)
    {
        double position = clock.PositionMs(t);
        EXPECT_NEAR(position - previous, 1.0, 0.05);
        previous = position;
    }
}

TEST(PlaybackClock, NeverRunsBackwardsAndJumpsAfterAFastDevice)
{
    PlaybackClock clock(rate, buffer);
    clock.Seek(0.0, 0.0);
    // A device that takes buffers ten times faster than real time (SDL's disk driver with a
    // short delay): the clock jumps forward to it instead of lagging further and further.
    double last = 0.0;
    double now = 0.0;
    for (int i = 0; i < 200; ++i, now += period / 10)
    {
        clock.Handed(buffer, now);
        double position = clock.PositionMs(now);
        EXPECT_GE(position, last);
        last = position;
    }
    EXPECT_GT(last, 0.8 * 199 * period * 1000.0 - 150.0);

    // A device that stalls: the clock stops at what it was given, and never steps back when
    // the device comes back late.
    double given = 200.0 * buffer / rate * 1000.0;
    double stalled = clock.PositionMs(now + 0.3);
    EXPECT_LE(stalled, given + 1e-9);
    clock.Handed(buffer, now + 0.3);
    EXPECT_GE(clock.PositionMs(now + 0.3), stalled);
}

// A loop wraps the position as the decoder wraps the sound: from its start on every pass, the
// same after a pause, and not at all for playback that started past its end.
TEST(PlaybackClock, ALoopWrapsThePositionOnEveryPassAndThroughAPause)
{
    PlaybackClock clock(rate, buffer);
    clock.SetLoop(1000.0, 2000.0);
    clock.Seek(1500.0, 0.0);
    // 4.27 s of sound from 1.5 s: the end is passed at 0.5, 1.5, 2.5 and 3.5 s.
    int wraps = 0;
    double previous = clock.PositionMs(0.0);
    double now = 0.0;
    for (int i = 0; i < 200; ++i)
    {
        now = Play(clock, now, 1);
        double position = clock.PositionMs(now);
        EXPECT_GE(position, 1000.0);
        EXPECT_LT(position, 2000.0);
        wraps += position < previous ? 1 : 0;
        previous = position;
    }
    EXPECT_EQ(wraps, 4);

    clock.Pause(now);
    EXPECT_EQ(clock.PositionMs(now + 1.0), previous);
    clock.Resume(now + 1.0);
    EXPECT_EQ(clock.PositionMs(now + 1.0), previous);
    double later = Play(clock, now + 1.0, 100); // another 2.1 s: still inside
    EXPECT_GE(clock.PositionMs(later), 1000.0);
    EXPECT_LT(clock.PositionMs(later), 2000.0);

    // A new loop takes over from where the position reads now.
    double before = clock.PositionMs(later);
    clock.SetLoop(0.0, 500.0);
    EXPECT_EQ(clock.PositionMs(later), before) << "past the new end: plays on until a seek";
    clock.Seek(100.0, later);
    double end = Play(clock, later, 30); // 640 ms from 100: past 500, back to 240
    EXPECT_LT(clock.PositionMs(end), 500.0);
}
