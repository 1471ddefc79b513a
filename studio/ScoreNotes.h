// ScoreNotes: the score's notes as the studio's lanes show them, on the tracks' rows: one voice
// per instrument of the score, its onsets in time order. Also the one voice that keys snap to
// and the playhead jumps between. Plain data built from a parsed score (nothing here fails);
// replaced whole when the score changes on disk, the voices' choices kept by name.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Synth
{
    struct Score;
}

struct ScoreNote
{
    double row;    // where it sounds
    double endRow; // where its key is let go
    int midi;      // 0 for a hit
    float velocity;
};

struct ScoreVoice
{
    std::string name;
    bool pitched = false; // a piano roll; otherwise hits
    bool shown = false;
    std::vector<ScoreNote> notes; // by row
    int lowest = 0, highest = 0;  // the notes' span of pitches, for a piano roll
};

class ScoreNotes
{
public:
    ScoreNotes() = default;
    // rowsPerSecond: the demo's clock, which the score's seconds are laid on.
    ScoreNotes(const Synth::Score& score, double rowsPerSecond);

    const std::vector<ScoreVoice>& Voices() const { return voices; }
    bool Empty() const { return voices.empty(); }
    void Show(std::size_t voice, bool shown);

    // The voice keys snap to and the playhead jumps between; -1 for none.
    int Chosen() const { return chosen; }
    void Choose(int voice);
    bool Snapping() const { return snapping && chosen >= 0; }
    void SetSnapping(bool on) { snapping = on; }

    // The chosen voice's next onset after row (direction 1) or last one before it (-1); none at
    // either end or without a voice.
    std::optional<double> NextOnset(double row, int direction) const;
    // A key dragged to target lands on the chosen voice's nearest onset when one is within
    // reach rows of it; nothing otherwise (the grid decides).
    std::optional<double> SnapRow(double target, double reach) const;

    // The notes of a new version of the score, keeping which voices are shown and chosen by their names.
    void TakeChoicesFrom(const ScoreNotes& before);

private:
    std::vector<ScoreVoice> voices;
    int chosen = -1;
    bool snapping = false;
};
