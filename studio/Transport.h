// Transport: the playhead, and the one way the studio moves the demo's clock. The clock is
// the music player's own position, so every seek, pause and loop goes through Audio and the
// picture and the sound agree. The playhead is kept in rows; seeks land on the next whole
// millisecond the player can hold, so a seek to a beat never lands before that beat.
// Owns nothing: the player belongs to the demo.
#pragma once

#include "Audio.h"
#include "MusicTime.h"

class Transport
{
public:
    // endSeconds: where the production stops (it draws nothing there and after).
    Transport(Audio& audio, const MusicTime& time, double endSeconds);

    double Rows() const { return rows; }
    bool IsPlaying() const { return playing; }
    // The last moment with a picture: one 60 fps frame before the end.
    double LastRow() const { return lastRow; }

    void Play();
    void Pause();
    void TogglePlay();

    // Moves to rows, held inside [0, LastRow]; playing or paused stays as it was.
    void Seek(double toRows);
    // Whole beats, bars or 60 fps frames from the playhead; a beat or bar step from inside a
    // beat or bar first lands on its boundary.
    void StepBeats(int count);
    void StepBars(int count);
    void StepFrames(int count);
    void Home() { Seek(0.0); }
    void End() { Seek(lastRow); }

    // The loop region; with no region set it spans the whole production.
    void SetLoopIn();
    void SetLoopOut();
    void ToggleLoop();
    bool IsLooping() const { return looping; }
    double LoopIn() const { return loopIn; }
    double LoopOut() const { return loopOut; }

    // Follows the music while playing: the music itself wraps at the loop's end, on its sample,
    // and the playhead with it (a playhead sought past the loop's end goes back to its start);
    // stops on the last frame at the end of the production. True when the playhead moved.
    bool Update();

private:
    void Step(double unitRows, int count);
    double ReadRows() const;
    // The seconds to hand the player for the first whole millisecond at or after the row.
    double Landing(double atRows) const;
    // Hands the loop region, or none, to the music player.
    void ApplyLoop();

    Audio& audio;
    const MusicTime& time;
    double lastRow;
    double rows;
    double shownRows; // the playhead as the last Update reported it
    bool playing;
    bool looping;
    double loopIn;
    double loopOut;
};
