// The notes of a score as a listener meets them: every onset of every voice, in time order,
// with where the score puts it (seconds and bar:beat), its pitch and its velocity. For the
// synthesiser's --events listing and the studio's score lanes. Plain values from a parsed
// score; nothing here fails.
#pragma once

#include "Score.h"

#include <string>
#include <vector>

namespace Synth
{
    struct Onset
    {
        double seconds = 0.0;    // where the note starts, as rendered (its first sample)
        double endSeconds = 0.0; // where its key is let go
        double bars = 0.0;       // the score's position, in bars from the start of the song
        int voice = 0;           // the instrument's index in the score
        int midi = 0;            // 0 for a hit (drums and noise)
        double velocity = 0.0;
    };

    // Every onset of every instrument, ordered by time, then by the instruments' order in the
    // score, then by pitch; a chord is one onset per note.
    std::vector<Onset> ListOnsets(const Score& score);

    // A MIDI note as the score writes one, in sharps: "a4", "c#5" ("bb4" reads "a#4"); "hit" for 0.
    std::string PitchName(int midi);
    // BAR:BEAT counted from 1, as the score writes positions: "17:1", "16:4.5".
    std::string BarBeatName(const Score& score, double bars);

    // One tab-separated line an onset: seconds, bar:beat, voice, pitch or "hit", velocity.
    std::string FormatOnsets(const Score& score, const std::vector<Onset>& onsets);
} // namespace Synth
