// Mixes a score instrument by instrument, each bus added to the mix in the score's order: alone,
// one bus at a time is held beside the mix and the hall send; with workers, the few that are done
// and wait for the ones before them. Deterministic: each instrument's noise comes from its
// own generator seeded from the score's seed and the instrument's place in the score.
#include "Render.h"

#include "Arrangement.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace Synth
{
    namespace
    {
        // Gain after each kick: a quick dip that swells back over 0.6 beat, the pumping of
        // side-chain compression without the compressor.
        std::vector<float> DuckCurve(const Score& score, const std::vector<std::vector<Event>>& events)
        {
            std::vector<float> curve(static_cast<size_t>(score.TotalSamples()), 1.0f);
            int64_t recovery = static_cast<int64_t>(0.6 * score.BeatSeconds() * sampleRate);
            int64_t attack = static_cast<int64_t>(0.003 * sampleRate);
            for (size_t i = 0; i < score.instruments.size(); ++i)
            {
                if (score.instruments[i].kind != Kind::Kick)
                    continue;
                for (const Event& kick : events[i])
                    for (int64_t t = 0; t < recovery && kick.start + t < static_cast<int64_t>(curve.size());
                         ++t)
                    {
                        double rest = 1.0 - static_cast<double>(t) / recovery;
                        double dip =
                            rest * rest * kick.velocity * std::min(1.0, static_cast<double>(t + 1) / attack);
                        float& value = curve[kick.start + t];
                        value = std::min(value, static_cast<float>(1.0 - dip));
                    }
            }
            return curve;
        }

        // The whole mix's gain for the score's silences and fade-out. A silence closes over 4 ms from
        // its start and opens over 4 ms up to its end, so the hit at its end is whole; the fade-out
        // falls evenly in dB to -60 and then to nothing, and the song stays silent after it.
        std::vector<float> CutCurve(const Score& score)
        {
            std::vector<float> curve(static_cast<size_t>(score.TotalSamples()), 1.0f);
            int64_t total = static_cast<int64_t>(curve.size());
            int64_t edge = static_cast<int64_t>(0.004 * sampleRate);
            for (const Cut& silence : score.silences)
            {
                int64_t from = score.SampleAt(score.BarsAt(silence.from));
                int64_t to = std::min(total, score.SampleAt(score.BarsAt(silence.to)));
                for (int64_t n = from; n < to; ++n)
                {
                    double into = std::min(n - from, to - n);
                    double open = into >= edge ? 0.0 : 0.5 + 0.5 * std::cos(pi * into / edge);
                    curve[n] = std::min(curve[n], static_cast<float>(open));
                }
            }
            for (const Cut& fade : score.fadeOuts)
            {
                int64_t from = score.SampleAt(score.BarsAt(fade.from));
                int64_t to = std::min(total, score.SampleAt(score.BarsAt(fade.to)));
                for (int64_t n = from; n < total; ++n)
                {
                    double x = n >= to ? 1.0 : static_cast<double>(n - from) / (to - from);
                    // The last tenth leaves -60 dB for silence in a straight line, so it ends at zero.
                    double gain =
                        DecibelsToGain(-60.0 * std::min(x, 0.9) / 0.9) * std::min(1.0, (1.0 - x) * 10.0);
                    curve[n] = std::min(curve[n], static_cast<float>(gain));
                }
            }
            return curve;
        }

        Level Measure(const std::string& name, const Stereo& bus)
        {
            double peak = 0.0, sum = 0.0;
            size_t sounding = 0;
            // Loudness where it plays: blocks of 50 ms quieter than -70 dB are left out.
            constexpr size_t block = sampleRate / 20;
            for (size_t start = 0; start < bus.Length(); start += block)
            {
                double blockSum = 0.0;
                size_t end = std::min(bus.Length(), start + block);
                for (size_t n = start; n < end; ++n)
                {
                    double left = bus.left[n], right = bus.right[n];
                    peak = std::max({peak, std::fabs(left), std::fabs(right)});
                    blockSum += 0.5 * (left * left + right * right);
                }
                if (blockSum / (end - start) > 1e-7)
                {
                    sum += blockSum;
                    sounding += end - start;
                }
            }
            auto decibels = [](double value) { return value > 0.0 ? 20.0 * std::log10(value) : -200.0; };
            return {name, decibels(peak), decibels(sounding ? std::sqrt(sum / sounding) : 0.0)};
        }

        // One instrument alone: its voices, filter, gain, ducking, pan and echoes. Reads only the
        // score and the shared curves, so instruments can be rendered side by side.
        Stereo RenderBus(const Score& score, int index, const std::vector<Event>& events,
                         const std::vector<float>& duck)
        {
            const Instrument& instrument = score.instruments[index];
            size_t length = static_cast<size_t>(score.TotalSamples());
            Stereo bus(length);
            std::vector<float> cutoff = CutoffCurve(score, index);
            Rng rng(static_cast<uint64_t>(score.seed) * 0x100000001B3ULL + static_cast<uint64_t>(index) + 1);
            for (const Event& event : events)
                RenderVoice(instrument, event, cutoff, rng, bus);
            cutoff = std::vector<float>();

            if (instrument.Get("hp") > 0.0)
                HighPass(bus, instrument.Get("hp"));
            std::vector<float> gain = GainCurve(score, index);
            double level = DecibelsToGain(instrument.Get("gain"));
            double depth = instrument.Get("duck");
            double place = (instrument.Get("pan") + 1.0) * pi / 4.0;
            double panLeft = std::cos(place) * std::sqrt(2.0);
            double panRight = std::sin(place) * std::sqrt(2.0);
            float lastDb = std::nanf(""); // unequal to every value, so the first sample computes its gain
            double lastGain = 0.0;
            for (size_t n = 0; n < length; ++n)
            {
                if (gain[n] != lastDb)
                {
                    lastDb = gain[n];
                    lastGain = level * DecibelsToGain(lastDb);
                }
                double g = lastGain * (1.0 - depth * (1.0 - duck[n]));
                bus.left[n] = static_cast<float>(bus.left[n] * g * panLeft);
                bus.right[n] = static_cast<float>(bus.right[n] * g * panRight);
            }
            if (instrument.Get("delay") > 0.0)
                PingPongDelay(bus, instrument.Get("delay"), instrument.Get("delaytime") * score.BeatSeconds(),
                              instrument.Get("feedback"));
            return bus;
        }

        // FNV-1a over whole words: a fingerprint, not a defence against anyone.
        class Fingerprint
        {
        public:
            void Add(uint64_t word)
            {
                for (int byte = 0; byte < 8; ++byte)
                {
                    hash ^= (word >> (8 * byte)) & 0xFF;
                    hash *= 0x100000001B3ULL;
                }
            }
            void Add(double value)
            {
                uint64_t word = 0;
                std::memcpy(&word, &value, sizeof word);
                Add(word);
            }
            void Add(const std::string& text)
            {
                Add(static_cast<uint64_t>(text.size()));
                for (char c : text)
                    Add(static_cast<uint64_t>(static_cast<unsigned char>(c)));
            }
            uint64_t Value() const { return hash; }

        private:
            uint64_t hash = 0xCBF29CE484222325ULL;
        };

        // Everything RenderBus reads for one instrument.
        uint64_t BusFingerprint(const Score& score, int index, const std::vector<std::vector<Event>>& events)
        {
            const Instrument& instrument = score.instruments[index];
            Fingerprint print;
            print.Add(static_cast<uint64_t>(index));
            print.Add(static_cast<uint64_t>(score.seed));
            print.Add(score.tempo);
            print.Add(static_cast<uint64_t>(score.TotalSamples()));
            print.Add(instrument.name);
            print.Add(static_cast<uint64_t>(instrument.kind));
            for (const auto& [key, value] : instrument.settings)
            {
                print.Add(key);
                print.Add(value);
            }
            for (const Event& event : events[index])
                for (double field : {double(event.start), double(event.gateEnd), double(event.cutAt), double(event.midi),
                                     double(event.glideFrom), event.velocity})
                    print.Add(field);
            // The gain and cutoff curves follow the parts' spans and ramps.
            for (const PartSpan& span : PartSpans(score, index))
                for (double field : {double(span.start), double(span.end), double(span.part->gain.set), span.part->gain.from,
                                     span.part->gain.to, double(span.part->cutoff.set), span.part->cutoff.from,
                                     span.part->cutoff.to})
                    print.Add(field);
            if (instrument.Get("duck") != 0.0)
                for (size_t i = 0; i < score.instruments.size(); ++i)
                    if (score.instruments[i].kind == Kind::Kick)
                        for (const Event& kick : events[i])
                        {
                            print.Add(static_cast<uint64_t>(kick.start));
                            print.Add(kick.velocity);
                        }
            return print.Value();
        }

        // Buses are added in the score's order of instruments, however they were rendered, so the
        // sums and the bytes are the same.
        void AddBus(const Instrument& instrument, const Stereo& bus, Stereo& mix, Stereo& hallSend)
        {
            double send = instrument.Get("reverb");
            for (size_t n = 0; n < bus.Length(); ++n)
            {
                mix.left[n] += bus.left[n];
                mix.right[n] += bus.right[n];
                hallSend.left[n] += static_cast<float>(bus.left[n] * send);
                hallSend.right[n] += static_cast<float>(bus.right[n] * send);
            }
        }
    } // namespace

    Stereo Render(const Score& score, std::vector<Level>* levels, const RenderOptions& options)
    {
        size_t length = static_cast<size_t>(score.TotalSamples());
        std::vector<std::vector<Event>> events = ArrangeEvents(score);
        std::vector<float> duck = DuckCurve(score, events);
        Stereo mix(length);
        Stereo hallSend(length);
        const size_t count = score.instruments.size();
        const int steps = static_cast<int>(count) + 1;
        auto cancelled = [&] { return options.cancel != nullptr && options.cancel->load(); };

        // What the cache holds already; the rest is rendered.
        std::vector<uint64_t> prints(count);
        std::vector<std::shared_ptr<const Stereo>> cached(count);
        std::vector<double> seconds(count, 0.0);
        if (options.cache)
        {
            options.cache->reused = 0;
            for (size_t i = 0; i < count; ++i)
            {
                prints[i] = BusFingerprint(score, static_cast<int>(i), events);
                for (const BusCache::Entry& entry : options.cache->entries)
                    if (entry.fingerprint == prints[i])
                        cached[i] = entry.bus;
                options.cache->reused += cached[i] != nullptr;
            }
        }
        auto renderBus = [&](size_t i) -> std::shared_ptr<const Stereo> {
            if (cached[i])
                return cached[i];
            auto start = std::chrono::steady_clock::now();
            auto bus = std::make_shared<const Stereo>(RenderBus(score, static_cast<int>(i), events[i], duck));
            seconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            return bus;
        };

        // Workers take the instruments in order; this thread adds each bus as soon as it and all
        // before it are done, so at most a few are held at once.
        std::vector<std::shared_ptr<const Stereo>> ready(count);
        std::vector<BusCache::Entry> keep;
        std::mutex lock;
        std::condition_variable done;
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t i; (i = next++) < count;)
            {
                std::shared_ptr<const Stereo> bus = renderBus(i);
                std::lock_guard<std::mutex> hold(lock);
                ready[i] = std::move(bus);
                done.notify_all();
            }
        };
        std::vector<std::thread> workers;
        for (int t = 0; options.threads > 1 && t < options.threads && static_cast<size_t>(t) < count; ++t)
            workers.emplace_back(work);
        bool stopped = false;
        for (size_t i = 0; i < count && !stopped; ++i)
        {
            std::shared_ptr<const Stereo> bus;
            if (workers.empty())
                bus = renderBus(i);
            else
            {
                std::unique_lock<std::mutex> hold(lock);
                done.wait(hold, [&] { return ready[i] != nullptr; });
                bus = std::move(ready[i]);
            }
            if (levels)
                levels->push_back(Measure(score.instruments[i].name, *bus));
            AddBus(score.instruments[i], *bus, mix, hallSend);
            if (options.cache && (cached[i] || seconds[i] >= options.cache->keepSeconds))
                keep.push_back({prints[i], bus});
            if (options.progress)
                options.progress(static_cast<int>(i) + 1, steps);
            // Workers finish the instrument they hold and take no other.
            stopped = cancelled();
            if (stopped)
                next = count;
        }
        for (std::thread& worker : workers)
            worker.join();
        if (stopped)
            return Stereo(0);
        if (options.cache)
            options.cache->entries = std::move(keep);
        Hall(hallSend, score.reverb, mix);
        if (score.master.highPass > 0.0)
            HighPass(mix, score.master.highPass);
        // Nothing is left near the Nyquist frequency, where the MP3 encoder cuts anyway and where
        // peaks between samples grow far above the samples (a kick's click is mostly up there).
        LowPass(mix, 18000.0);
        if (score.master.air != 0.0)
            HighShelf(mix, 3000.0, score.master.air);
        if (score.master.width != 1.0)
            Widen(mix, score.master.width);
        if (levels)
            levels->push_back(Measure("master", mix));
        SoftClip(mix, score.master.clip);
        Master(mix, score.master.peak, score.master.limit);
        // After the limiter, so its gain is not thrown by the silence and the drop that follows.
        std::vector<float> cuts = CutCurve(score);
        for (size_t n = 0; n < length; ++n)
        {
            mix.left[n] *= cuts[n];
            mix.right[n] *= cuts[n];
        }
        // Whatever still rings when the file ends is faded over 20 ms, so the end never clicks.
        size_t fade = std::min<size_t>(length, static_cast<size_t>(0.02 * sampleRate));
        for (size_t n = length - fade; n < length; ++n)
        {
            float gain = static_cast<float>(length - n) / static_cast<float>(fade + 1);
            mix.left[n] *= gain;
            mix.right[n] *= gain;
        }
        if (options.progress)
            options.progress(steps, steps);
        return mix;
    }
} // namespace Synth
