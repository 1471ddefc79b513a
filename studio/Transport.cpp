// Transport: seeks through Audio::SetPosition, pauses through Audio::Pause and Resume; the
// playhead is always read back from the player, so it shows what the picture shows.
#include "Transport.h"

#include <algorithm>
#include <cmath>

namespace
{
    // A beat boundary reached by a seek sits up to one millisecond after the exact row.
    constexpr double landingSeconds = 0.001;
}

Transport::Transport(Audio& audio, const MusicTime& time, double endSeconds)
    : audio(audio), time(time), lastRow(time.Rows(endSeconds - 1.0 / MusicTime::framesPerSecond)), rows(0.0),
      shownRows(-1.0), playing(audio.IsPlaying()), looping(false), loopIn(0.0), loopOut(lastRow)
{
    rows = ReadRows();
}

double Transport::ReadRows() const { return time.Rows(audio.GetPosition()); }

void Transport::Play()
{
    if (rows >= lastRow)
        Seek(looping ? loopIn : 0.0);
    audio.Resume();
    playing = true;
}

void Transport::Pause()
{
    audio.Pause();
    playing = false;
    rows = ReadRows();
}

void Transport::TogglePlay()
{
    if (playing)
        Pause();
    else
        Play();
}

double Transport::Landing(double atRows) const
{
    // The player keeps whole milliseconds: take the first one at or after the row, and hand it
    // over half a millisecond in so that its truncation keeps that one.
    double ms = std::ceil(time.Seconds(atRows) * 1000.0 - 1e-6);
    return (ms + 0.5) / 1000.0;
}

void Transport::Seek(double toRows)
{
    audio.SetPosition(Landing(std::clamp(toRows, 0.0, lastRow)));
    rows = ReadRows();
}

void Transport::Step(double unitRows, int count)
{
    double units = rows / unitRows;
    double tolerance = time.Rows(landingSeconds) / unitRows;
    double boundary = count > 0 ? std::floor(units + tolerance) + count : std::ceil(units - tolerance) + count;
    Seek(boundary * unitRows);
}

void Transport::StepBeats(int count) { Step(MusicTime::rowsPerBeat, count); }

void Transport::StepBars(int count) { Step(MusicTime::RowsPerBar(), count); }

void Transport::StepFrames(int count)
{
    // From the nearest frame, so a step on and a step back return to the same millisecond.
    double frame = std::round(time.Seconds(rows) * MusicTime::framesPerSecond) + count;
    Seek(time.Rows(frame / MusicTime::framesPerSecond));
}

void Transport::SetLoopIn()
{
    loopIn = rows;
    if (loopOut <= loopIn)
        loopOut = lastRow;
    ApplyLoop();
}

void Transport::SetLoopOut()
{
    loopOut = rows;
    if (loopIn >= loopOut)
        loopIn = 0.0;
    ApplyLoop();
}

void Transport::ToggleLoop()
{
    looping = !looping;
    ApplyLoop();
}

void Transport::ApplyLoop()
{
    if (looping)
        audio.SetLoop(Landing(loopIn), time.Seconds(loopOut)); // the end's millisecond is not reached
    else
        audio.SetLoop(0.0, 0.0);
}

bool Transport::Update()
{
    if (playing)
    {
        rows = ReadRows();
        if (looping && rows >= loopOut)
            Seek(loopIn);
        else if (rows >= lastRow)
        {
            // Never past the end: the demo draws nothing there.
            Pause();
            Seek(lastRow);
        }
    }
    bool moved = rows != shownRows;
    shownRows = rows;
    return moved;
}
