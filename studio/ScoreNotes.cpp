// ScoreNotes: the synthesiser's onset listing, sorted into voices.
#include "ScoreNotes.h"

#include <algorithm>
#include <cmath>

#include "Onsets.h"
#include "Score.h"

// Voices are built one per instrument, in the score's order, so an onset's voice number and an
// instrument's index name the same voice; the voice chosen at the start is worked out last, from
// that same order.
ScoreNotes::ScoreNotes(const Synth::Score& score, double rowsPerSecond)
{
    for (const Synth::Instrument& instrument : score.instruments)
    {
        ScoreVoice voice;
        voice.name = instrument.name;
        voice.pitched = instrument.kind == Synth::Kind::Synth;
        // Shown to begin with, so a few lanes fit under the waveform: the kick, the clap and the
        // snare, and the one-note-at-a-time lines (the bass, the lead).
        voice.shown = instrument.kind == Synth::Kind::Kick || instrument.kind == Synth::Kind::Clap ||
                      instrument.kind == Synth::Kind::Snare || (voice.pitched && instrument.Get("mono") != 0.0);
        voices.push_back(voice);
    }
    // NextOnset and SnapRow search each voice's notes by binary search, so they rely on ListOnsets
    // giving them in rising order; seconds times rowsPerSecond puts them on the tracks' rows.
    for (const Synth::Onset& onset : Synth::ListOnsets(score))
        voices[onset.voice].notes.push_back(ScoreNote{onset.seconds * rowsPerSecond, onset.endSeconds * rowsPerSecond,
                                                      onset.midi, static_cast<float>(onset.velocity)});
    for (ScoreVoice& voice : voices)
        for (const ScoreNote& note : voice.notes)
            if (note.midi > 0)
            {
                // Zero stands for no pitch seen yet, and hits (midi 0) are passed over, so a voice
                // of hits only keeps a span of 0 to 0.
                voice.lowest = voice.lowest == 0 ? note.midi : std::min(voice.lowest, note.midi);
                voice.highest = std::max(voice.highest, note.midi);
            }
    // The kick leads a dance score's grid: the first one is the voice chosen to begin with.
    for (std::size_t i = 0; i < score.instruments.size() && chosen < 0; ++i)
        if (score.instruments[i].kind == Synth::Kind::Kick)
            chosen = static_cast<int>(i);
}

void ScoreNotes::Show(std::size_t voice, bool shown)
{
    if (voice < voices.size())
        voices[voice].shown = shown;
}

void ScoreNotes::Choose(int voice)
{
    // Any index outside the voices, negative ones included, means none.
    chosen = voice >= 0 && voice < static_cast<int>(voices.size()) ? voice : -1;
}

std::optional<double> ScoreNotes::NextOnset(double row, int direction) const
{
    if (chosen < 0)
        return std::nullopt;
    const std::vector<ScoreNote>& notes = voices[chosen].notes;
    // A seek lands within a millisecond after its row: a playhead standing on an onset moves on from it.
    constexpr double epsilon = 0.05;
    // Forward takes the first note strictly past row plus epsilon: with notes at rows 4 and 8, a
    // playhead at 4.02 goes to 8. Any direction not above 0 looks back.
    if (direction > 0)
    {
        auto next = std::upper_bound(notes.begin(), notes.end(), row + epsilon,
                                     [](double at, const ScoreNote& note) { return at < note.row; });
        return next == notes.end() ? std::nullopt : std::optional<double>(next->row);
    }
    // Back takes the last note before row minus epsilon: a playhead at 8.01 searches from 7.96 and
    // lands on 4.
    auto after = std::lower_bound(notes.begin(), notes.end(), row - epsilon,
                                  [](const ScoreNote& note, double at) { return note.row < at; });
    return after == notes.begin() ? std::nullopt : std::optional<double>(std::prev(after)->row);
}

std::optional<double> ScoreNotes::SnapRow(double target, double reach) const
{
    if (!Snapping())
        return std::nullopt;
    const std::vector<ScoreNote>& notes = voices[chosen].notes;
    auto after = std::lower_bound(notes.begin(), notes.end(), target,
                                  [](const ScoreNote& note, double at) { return note.row < at; });
    std::optional<double> best;
    auto consider = [&](double row) {
        if (std::fabs(row - target) <= reach && (!best || std::fabs(row - target) < std::fabs(*best - target)))
            best = row;
    };
    // Only the notes either side of target can be the nearest. On a tie the one at or after
    // target, considered first, stays: target 10, reach 1, notes at 9.4 and 10.6 give 10.6.
    if (after != notes.end())
        consider(after->row);
    if (after != notes.begin())
        consider(std::prev(after)->row);
    return best;
}

void ScoreNotes::TakeChoicesFrom(const ScoreNotes& before)
{
    snapping = before.snapping;
    // A voice chosen before is found again by name below, or none is chosen; when none was chosen
    // before, the kick the constructor chose stays.
    if (before.chosen >= 0)
        chosen = -1;
    for (std::size_t i = 0; i < voices.size(); ++i)
        for (std::size_t j = 0; j < before.voices.size(); ++j)
            if (voices[i].name == before.voices[j].name)
            {
                voices[i].shown = before.voices[j].shown;
                if (static_cast<int>(j) == before.chosen)
                    chosen = static_cast<int>(i);
            }
}
