// Onsets: the arrangement's events of all instruments merged on one time line.
#include "Onsets.h"

#include "Arrangement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace Synth
{
    // Flattens ArrangeEvents' per-instrument lists into one list; an onset's voice is the index of
    // the list its event came from, and times in samples become seconds by dividing by sampleRate.
    std::vector<Onset> ListOnsets(const Score& score)
    {
        std::vector<Onset> onsets;
        const std::vector<std::vector<Event>> events = ArrangeEvents(score);
        for (size_t voice = 0; voice < events.size(); ++voice)
            for (const Event& event : events[voice])
            {
                Onset onset;
                onset.seconds = static_cast<double>(event.start) / sampleRate;
                // The end is clamped to the start, so an event whose gate ends before it starts
                // still gets endSeconds no smaller than seconds.
                onset.endSeconds = static_cast<double>(std::max(event.start, event.gateEnd)) / sampleRate;
                onset.bars = event.bars;
                onset.voice = static_cast<int>(voice);
                onset.midi = event.midi;
                onset.velocity = event.velocity;
                onsets.push_back(onset);
            }
        // Orders by the score position in bars rather than by seconds. The sort is stable, so
        // onsets with the same bar position, voice and pitch keep ArrangeEvents' order.
        std::stable_sort(onsets.begin(), onsets.end(), [](const Onset& a, const Onset& b) {
            return std::tie(a.bars, a.voice, a.midi) < std::tie(b.bars, b.voice, b.midi);
        });
        return onsets;
    }

    std::string PitchName(int midi)
    {
        // Hits carry midi 0. Every note ParseNote accepts is above 0, so no played note reads as
        // "hit".
        if (midi <= 0)
            return "hit";
        static const char* const names[] = {"c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b"};
        // The pitch class is midi modulo 12 and the octave is midi / 12 - 1, so 69 gives "a4" and
        // 61 gives "c#4".
        return names[midi % 12] + std::to_string(midi / 12 - 1);
    }

    std::string BarBeatName(const Score& score, double bars)
    {
        // Steps are whole fractions of a bar; rounding to a millionth keeps 16:4.5 from reading 16:4.4999999.
        double whole = std::floor(bars + 1e-9);
        // For example, with 4 beats a bar, 15.875 bars gives whole 15 and beat 0.875 * 4 + 1 =
        // 4.5, printed "16:4.5". The 1e-9 stops a position a hair below a whole bar from flooring
        // one bar short.
        double beat = std::round(((bars - whole) * score.beatsPerBar + 1.0) * 1e6) / 1e6;
        char text[48];
        std::snprintf(text, sizeof text, "%d:%g", static_cast<int>(whole) + 1, beat);
        return text;
    }

    std::string FormatOnsets(const Score& score, const std::vector<Onset>& onsets)
    {
        std::string text;
        char number[32];
        for (const Onset& onset : onsets)
        {
            // Seconds are printed with six decimals, that is, to the microsecond.
            std::snprintf(number, sizeof number, "%.6f\t", onset.seconds);
            text += number + BarBeatName(score, onset.bars) + '\t' + score.instruments[onset.voice].name + '\t' +
                    PitchName(onset.midi) + '\t';
            std::snprintf(number, sizeof number, "%g\n", onset.velocity);
            text += number;
        }
        return text;
    }
} // namespace Synth
