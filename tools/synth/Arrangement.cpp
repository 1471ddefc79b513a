// Events and automation curves from a parsed score. Owns nothing beyond its return values;
// cannot fail on a score that ParseScore accepted.
#include "Arrangement.h"

#include <algorithm>
#include <cmath>

namespace Synth
{
    namespace
    {
        // Inside a part the curve follows the part's ramp, or the instrument's own value when the
        // part sets none; between parts and after the last it holds where it stopped, so that
        // release tails and the song's ending keep the level they faded to.
        std::vector<float> BuildCurve(const Score& score, int instrument, double normal, Ramp Part::*member,
                                      bool exponential)
        {
            // The curve has one value per sample of the song and starts at `normal`, so an
            // instrument with no parts stays neutral throughout.
            std::vector<float> curve(static_cast<size_t>(score.TotalSamples()), static_cast<float>(normal));
            int64_t total = score.TotalSamples();
            int64_t cursor = 0;
            double last = normal;
            // Spans arrive sorted by start; where spans overlap, the later one overwrites the
            // earlier one's samples.
            for (const PartSpan& span : PartSpans(score, instrument))
            {
                // Fills the gap since the previous span with that span's end value, so a fade-out
                // holds through the silence.
                for (int64_t n = cursor; n < span.start; ++n)
                    curve[n] = static_cast<float>(last);
                const Ramp& ramp = span.part->*member;
                double from = ramp.set ? ramp.from : normal;
                double to = ramp.set ? ramp.to : normal;
                // Clamping to at least one sample keeps the division below defined when a part
                // starts and ends on the same sample.
                int64_t length = std::max<int64_t>(1, span.end - span.start);
                for (int64_t n = span.start; n < span.end && n < total; ++n)
                {
                    // x runs from 0 to just under 1. For example, a span from sample 100 to 200
                    // ramping gain from 0 to -6 dB gives -3 dB at sample 150.
                    double x = static_cast<double>(n - span.start) / length;
                    // The exponential branch changes by equal ratios in equal times. For example,
                    // a sweep from 200 to 3200 Hz is at 800 Hz halfway.
                    double value = exponential ? from * std::pow(to / from, x) : from + (to - from) * x;
                    curve[n] = static_cast<float>(value);
                }
                // The held value is the ramp's target, although the span's last sample stops just
                // short of it.
                last = to;
                // Taking the maximum stops the cursor moving back when a shorter span sits inside
                // an earlier one.
                cursor = std::max(cursor, span.end);
            }
            for (int64_t n = cursor; n < total; ++n)
                curve[n] = static_cast<float>(last);
            return curve;
        }

        void PlacePart(const Score& score, const Section& section, const Part& part,
                       std::vector<Event>& events)
        {
            const Pattern& pattern = score.patterns[part.pattern];
            // For example, a part covering bars 2 to 4 of a 4-steps-per-bar pattern has 8 steps.
            int steps = (part.endBar - part.firstBar) * pattern.stepsPerBar;
            double firstBar = section.firstBar + part.firstBar;
            int64_t spanEnd = score.SampleAt(section.firstBar + part.endBar);
            // These are indices rather than pointers, because `push_back` below may reallocate
            // `events`.
            std::vector<size_t> sounding; // indices into events of the notes still held
            for (int i = 0; i < steps; ++i)
            {
                // The modulo repeats the pattern when the part runs longer than the pattern's
                // steps.
                const Step& step = pattern.steps[i % pattern.steps.size()];
                // A hold step adds no onset and releases nothing, so the notes already sounding
                // stay down.
                if (step.type == Step::Hold)
                    continue;
                // For example, with section bar 8, part bar 2, 4 steps per bar and step 5, this
                // gives 10 + 1.25 = 11.25 bars.
                double bars = firstBar + static_cast<double>(i) / pattern.stepsPerBar;
                int64_t at = score.SampleAt(bars);
                // Every rest or new note releases the notes that were held, at this step's sample.
                for (size_t index : sounding)
                    events[index].gateEnd = at;
                sounding.clear();
                if (step.type == Step::Rest)
                    continue;
                // A hit is a single event with MIDI note 0; other steps sound every note they
                // list.
                std::vector<int> notes = step.type == Step::Hit ? std::vector<int>{0} : step.notes;
                for (int midi : notes)
                {
                    Event event;
                    event.start = at;
                    event.bars = bars;
                    // This is provisional: a later non-hold step shortens it, and notes still held
                    // at the part's end release at the part's end.
                    event.gateEnd = spanEnd;
                    event.midi = midi;
                    event.velocity = step.velocity;
                    sounding.push_back(events.size());
                    events.push_back(event);
                }
            }
        }

        // One note at a time: each note silences the one before, and notes that touch glide.
        void MakeMono(const Instrument& instrument, std::vector<Event>& events)
        {
            bool glide = instrument.Get("glide") > 0.0;
            for (size_t i = 1; i < events.size(); ++i)
            {
                Event& before = events[i - 1];
                Event& now = events[i];
                // Events must already be sorted by start, because each note is cut by the one that
                // follows it in the list.
                before.cutAt = now.start;
                // The glide applies only when the earlier key is still down as the new note starts
                // and the pitch actually changes.
                if (glide && before.gateEnd >= now.start && before.midi != now.midi)
                    now.glideFrom = before.midi;
                before.gateEnd = std::min(before.gateEnd, now.start);
            }
        }
    } // namespace

    std::vector<PartSpan> PartSpans(const Score& score, int instrument)
    {
        std::vector<PartSpan> spans;
        for (const Section& section : score.sections)
            for (const Part& part : section.parts)
                if (part.instrument == instrument)
                    spans.push_back({score.SampleAt(section.firstBar + part.firstBar),
                                     score.SampleAt(section.firstBar + part.endBar), &part});
        // A stable sort keeps parts that start on the same sample in section order, then part
        // order.
        std::stable_sort(spans.begin(), spans.end(),
                         [](const PartSpan& a, const PartSpan& b) { return a.start < b.start; });
        return spans;
    }

    std::vector<std::vector<Event>> ArrangeEvents(const Score& score)
    {
        // There is one list per instrument, indexed like `score.instruments`.
        std::vector<std::vector<Event>> events(score.instruments.size());
        for (const Section& section : score.sections)
            for (const Part& part : section.parts)
                PlacePart(score, section, part, events[part.instrument]);
        for (size_t i = 0; i < events.size(); ++i)
        {
            // Events are placed in score order rather than time order, and `MakeMono` relies on
            // time order.
            std::stable_sort(events[i].begin(), events[i].end(),
                             [](const Event& a, const Event& b) { return a.start < b.start; });
            const Instrument& instrument = score.instruments[i];
            if (instrument.kind == Kind::Synth && instrument.Get("mono") != 0.0)
                MakeMono(instrument, events[i]);
        }
        return events;
    }

    std::vector<float> GainCurve(const Score& score, int instrument)
    {
        // The neutral value is 0 dB, and gain ramps are linear in dB.
        return BuildCurve(score, instrument, 0.0, &Part::gain, false);
    }

    std::vector<float> CutoffCurve(const Score& score, int instrument)
    {
        const Instrument& which = score.instruments[instrument];
        // The cutoff is 1000 Hz when the instrument sets none.
        return BuildCurve(score, instrument, which.Has("cutoff") ? which.Get("cutoff") : 1000.0,
                          &Part::cutoff, true);
    }
} // namespace Synth
