// Parser of the kelvorandum-synth score text into a Score. Holds nothing after it returns;
// every mistake in the text throws a Zemb::Exception carrying the score's path and line.
#include "Score.h"

#include "RegularFile.h"
#include "Zemb/Exception.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace Synth
{
    namespace
    {
        // A line that still holds words once its comment is cut off, kept with its 1-based number
        // in the file so that messages point at the right line.
        struct Line
        {
            int number;
            std::vector<std::string> tokens;
        };

        // One setting's default and its inclusive bounds, which CheckRange enforces when a score
        // sets the value.
        struct SettingSpec
        {
            const char* name;
            double value; // default
            double min;
            double max;
        };

        // Every instrument has these: level, place and sends.
        const SettingSpec commonSettings[] = {
            {"gain", 0.0, -96.0, 24.0},     // dB
            {"pan", 0.0, -1.0, 1.0},        // -1 left, 1 right
            {"duck", 0.0, 0.0, 1.0},        // depth of the dip after each kick
            {"delay", 0.0, 0.0, 1.0},       // send to its own ping-pong echo
            {"delaytime", 0.75, 0.05, 4.0}, // beats
            {"feedback", 0.35, 0.0, 0.9},   // share of each echo fed back
            {"reverb", 0.0, 0.0, 1.0},      // send to the shared hall
            {"hp", 0.0, 0.0, 2000.0},       // high-pass on the instrument's output, Hz; 0 is off
        };

        // Settings that only this kind takes. An instrument gets these after commonSettings.
        const SettingSpec kickSettings[] = {
            {"tune", 48.0, 30.0, 120.0},   // Hz where the pitch settles
            {"punch", 170.0, 60.0, 400.0}, // Hz where the pitch starts
            {"decay", 0.45, 0.05, 2.0},    // seconds
            {"click", 0.4, 0.0, 1.0},      // noise at the attack
            {"drive", 1.5, 1.0, 8.0},      // soft clipping
        };

        const SettingSpec snareSettings[] = {
            {"tone", 185.0, 80.0, 400.0},       // Hz of the drum head
            {"decay", 0.16, 0.02, 2.0},         // seconds of the noise
            {"noise", 0.7, 0.0, 1.0},           // noise against tone
            {"cutoff", 1500.0, 200.0, 12000.0}, // high-pass on the noise
        };

        const SettingSpec clapSettings[] = {
            {"decay", 0.18, 0.02, 2.0},        // seconds of the tail
            {"cutoff", 1200.0, 200.0, 8000.0}, // band-pass centre
        };

        const SettingSpec hatSettings[] = {
            {"decay", 0.05, 0.01, 4.0},          // seconds: short closed, long open or crash
            {"cutoff", 7500.0, 1000.0, 16000.0}, // high-pass
            {"metal", 0.3, 0.0, 1.0},            // square-wave partials against noise
        };

        const SettingSpec noiseSettings[] = {
            {"cutoff", 2000.0, 20.0, 18000.0}, // low-pass
            {"reso", 0.2, 0.0, 1.0},           // resonance
            {"attack", 0.01, 0.001, 16.0},     // seconds
            {"decay", 0.3, 0.001, 16.0},       // seconds
            {"sustain", 1.0, 0.0, 1.0},        // level
            {"release", 0.2, 0.003, 8.0},      // seconds
        };

        // The osc entry is written by name, as saw, square, triangle or sine, and stored as its
        // shape number, so its bounds are the first and last shape constants rather than a range
        // anyone types.
        const SettingSpec synthSettings[] = {
            {"osc", ShapeSaw, ShapeSaw, ShapeSine}, // saw, square, triangle or sine
            {"unison", 1.0, 1.0, 9.0},              // oscillators per note
            {"detune", 0.0, 0.0, 100.0},            // cents between the outermost unison voices
            {"width", 0.5, 0.0, 1.0},               // stereo spread of the unison voices
            {"sub", 0.0, 0.0, 1.0},                 // sine an octave below
            {"cutoff", 2000.0, 20.0, 18000.0},      // low-pass, Hz
            {"reso", 0.2, 0.0, 1.0},                // resonance
            {"envmod", 0.0, 0.0, 12000.0},          // Hz the filter opens at the start of a note
            {"fdecay", 0.2, 0.005, 8.0},            // seconds for the filter to close again
            {"attack", 0.005, 0.001, 8.0},          // seconds
            {"decay", 0.3, 0.001, 8.0},             // seconds
            {"sustain", 0.7, 0.0, 1.0},             // level
            {"release", 0.1, 0.003, 8.0},           // seconds
            {"vibrato", 0.0, 0.0, 100.0},           // cents
            {"mono", 0.0, 0.0, 1.0},                // 1: one note at a time
            {"glide", 0.0, 0.0, 1.0},               // seconds between notes that touch, mono only
        };

        // Ties a kind's name in the score text to its Kind value and to its settings table.
        struct KindSpec
        {
            const char* name;
            Kind kind;
            const SettingSpec* settings;
            size_t count;
        };

        // Deduces count from the array's own length, so a table and its count cannot drift apart.
        template <size_t count>
        constexpr KindSpec MakeKind(const char* name, Kind kind, const SettingSpec (&settings)[count])
        {
            return {name, kind, settings, count};
        }

        // The table FindKind and SpecOf search, in this order. The kind names in the error
        // messages are spelled out separately and must be kept in step with it.
        const KindSpec kinds[] = {
            MakeKind("kick", Kind::Kick, kickSettings),    MakeKind("snare", Kind::Snare, snareSettings),
            MakeKind("clap", Kind::Clap, clapSettings),    MakeKind("hat", Kind::Hat, hatSettings),
            MakeKind("noise", Kind::Noise, noiseSettings), MakeKind("synth", Kind::Synth, synthSettings),
        };

        // Indexed by the shape value itself (shapeNames[shape] for shape from ShapeSaw to
        // ShapeSine), so its order must follow the shape constants.
        const char* const shapeNames[] = {"saw", "square", "triangle", "sine"};

        // Linear search by name. It returns nullptr for an unknown kind, and InstrumentBlock turns
        // that into an error.
        const KindSpec* FindKind(const std::string& name)
        {
            for (const KindSpec& kind : kinds)
                if (name == kind.name)
                    return &kind;
            return nullptr;
        }

        // Returns the first table entry (kick) when the kind is not in the table.
        const KindSpec& SpecOf(Kind kind)
        {
            for (const KindSpec& spec : kinds)
                if (spec.kind == kind)
                    return spec;
            return kinds[0];
        }

        // Wraps a name or token in single quotes for error messages.
        std::string Quote(const std::string& text)
        {
            return "'" + text + "'";
        }

        // Uses the default stream format of six significant digits, so bounds read as "0.05" or
        // "600" in messages.
        std::string FormatNumber(double value)
        {
            std::ostringstream text;
            text << value;
            return text.str();
        }

        // Turns the whole text into one Score. It holds the split lines, the chords defined so far
        // and the score being built. Statements are read in file order, so chords, instruments and
        // patterns must come before the lines that use them.
        class Parser
        {
        public:
            // Splits at construction, so the lines are ready before Parse walks them.
            Parser(const std::string& text, const std::string& path) : path(path)
            {
                score.path = path;
                Split(text);
            }

            // Each Statement call returns the index of the next line to read: one past a simple
            // statement, or one past the 'end' of a block.
            Score Parse()
            {
                size_t index = 0;
                while (index < lines.size())
                    index = Statement(index);
                if (score.sections.empty())
                    Fail(lines.empty() ? 1 : lines.back().number,
                         "the score has no section, so nothing plays");
                // Section offsets are cumulative: sections of 8 and 16 bars get firstBar 0 and 8.
                int bar = 0;
                for (Section& section : score.sections)
                {
                    section.firstBar = bar;
                    bar += section.bars;
                }
                // Checked only after every line is read, because tempo, beats, tail and sections
                // may come in any order and all of them bear on the length.
                if (score.TotalSamples() > 600LL * sampleRate)
                    Fail(score.sections.back().line, "the song is longer than 600 seconds");
                // Cuts are checked here rather than where they are read, because a 'beats' or
                // 'tail' line, or more sections, may follow them in the text.
                for (const Cut& cut : score.silences)
                    CheckCut(cut, "silence");
                for (const Cut& cut : score.fadeOuts)
                    CheckCut(cut, "fadeout");
                return score;
            }

        private:
            // Never returns. It always throws, with the score's path and the given 1-based line.
            [[noreturn]] void Fail(int line, const std::string& message) const
            {
                throw Zemb::Exception(Zemb::String(message.c_str()), Zemb::String(path.c_str()), line);
            }

            // Reads the text line by line and splits each on whitespace.
            void Split(const std::string& text)
            {
                std::istringstream stream(text);
                std::string raw;
                int number = 0;
                while (std::getline(stream, raw))
                {
                    // Every line is counted, blank and comment-only ones too, so numbers match the
                    // file.
                    ++number;
                    Line line{number, {}};
                    std::istringstream words(raw);
                    std::string word;
                    // A comment starts at a word that begins with '#', so sharps like c#4 stay notes.
                    while (words >> word && word[0] != '#')
                        line.tokens.push_back(word);
                    // Lines left without words are dropped, so every stored line has a tokens[0]
                    // for later code.
                    if (!line.tokens.empty())
                        lines.push_back(line);
                }
            }

            // Dispatches on the first word. Simple statements fall through to the token count
            // check below, and block statements return their own next index.
            size_t Statement(size_t index)
            {
                const Line& line = lines[index];
                const std::string& word = line.tokens[0];
                if (word == "tempo")
                    score.tempo = Number(line, 1, 40.0, 300.0);
                else if (word == "beats")
                    score.beatsPerBar = Integer(line, 1, 1, 16);
                else if (word == "steps")
                    score.stepsPerBar = Integer(line, 1, 1, 64);
                else if (word == "seed")
                {
                    // Bounded to the range of uint32_t, and checked to be whole before the cast,
                    // so the cast cannot wrap or truncate.
                    double seed = Number(line, 1, 0.0, 4294967295.0);
                    if (seed != std::floor(seed))
                        Fail(line.number, "'seed' needs a whole number");
                    score.seed = static_cast<uint32_t>(seed);
                }
                else if (word == "tail")
                    score.tailBars = Number(line, 1, 0.0, 16.0);
                else if (word == "master")
                    MasterSettings(line);
                else if (word == "reverb")
                    ReverbSettings(line);
                else if (word == "chord")
                    Chord(line);
                else if (word == "silence")
                    score.silences.push_back(ParseCut(line));
                else if (word == "fadeout")
                {
                    // A score has at most one fade-out. A second one fails and names the line of
                    // the first.
                    if (!score.fadeOuts.empty())
                        Fail(line.number,
                             "the score already fades out on line " + std::to_string(score.fadeOuts[0].line));
                    score.fadeOuts.push_back(ParseCut(line));
                }
                else if (word == "instrument")
                    return InstrumentBlock(index);
                else if (word == "pattern")
                    return PatternBlock(index);
                else if (word == "section")
                    return SectionBlock(index);
                else if (word == "end")
                    Fail(line.number, "'end' without a block to close");
                else
                    Fail(line.number,
                         "unknown statement " + Quote(word) +
                             " (expected tempo, beats, steps, seed, tail, master, reverb, chord, silence, "
                             "fadeout, instrument, pattern or section)");
                // tempo, beats, steps, seed and tail take exactly one value. Their value was
                // already parsed above, so extra tokens are caught only here. 'end' and unknown
                // words have thrown before this point.
                if (word != "master" && word != "reverb" && word != "chord" && word != "silence" &&
                    word != "fadeout" && line.tokens.size() != 2)
                    Fail(line.number, Quote(word) + " takes exactly one value");
                return index + 1;
            }

            // strtod must consume the whole token, so "1.5x" fails. Infinities and NaN are
            // rejected by the finiteness check.
            double ParseNumber(int line, const std::string& text) const
            {
                const char* begin = text.c_str();
                char* end = nullptr;
                double value = std::strtod(begin, &end);
                if (text.empty() || end != begin + text.size() || !std::isfinite(value))
                    Fail(line, Quote(text) + " is not a number");
                return value;
            }

            // Both bounds are inclusive. The message shows the setting as name=value with the
            // allowed range.
            double CheckRange(int line, const std::string& name, double value, double min, double max) const
            {
                if (value < min || value > max)
                    Fail(line, name + "=" + FormatNumber(value) + " is out of range (" + FormatNumber(min) +
                                   " to " + FormatNumber(max) + ")");
                return value;
            }

            // at is the token index of the value. tokens[0], the statement word, names the setting
            // in messages.
            double Number(const Line& line, size_t at, double min, double max) const
            {
                const std::string& name = line.tokens[0];
                if (line.tokens.size() <= at)
                    Fail(line.number, Quote(name) + " needs a value");
                return CheckRange(line.number, name, ParseNumber(line.number, line.tokens[at]), min, max);
            }

            // The range is checked before wholeness, so "beats 4.5" passes 1 to 16 and then fails
            // as not whole.
            int Integer(const Line& line, size_t at, int min, int max) const
            {
                double value = Number(line, at, min, max);
                if (value != std::floor(value))
                    Fail(line.number, Quote(line.tokens[0]) + " needs a whole number");
                return static_cast<int>(value);
            }

            // Splits "key=value"; both sides must be present.
            void KeyValue(int line, const std::string& token, std::string& key, std::string& value) const
            {
                // Splits at the first '=', so "gain=1=2" has the value "1=2", which then fails as
                // a number.
                size_t equals = token.find('=');
                // "=5", "gain=" and "gain" all fail: both sides must hold at least one character.
                if (equals == std::string::npos || equals == 0 || equals + 1 == token.size())
                    Fail(line, "expected setting=value, found " + Quote(token));
                key = token.substr(0, equals);
                value = token.substr(equals + 1);
            }

            // Each value is parsed as a number before its key is checked, so a bad value is
            // reported even under an unknown key. A key given twice keeps its last value.
            void MasterSettings(const Line& line)
            {
                for (size_t i = 1; i < line.tokens.size(); ++i)
                {
                    std::string key, value;
                    KeyValue(line.number, line.tokens[i], key, value);
                    double number = ParseNumber(line.number, value);
                    if (key == "peak")
                        score.master.peak = CheckRange(line.number, key, number, -24.0, -0.1);
                    else if (key == "limit")
                        score.master.limit = CheckRange(line.number, key, number, 0.0, 12.0);
                    else if (key == "hp")
                        score.master.highPass = CheckRange(line.number, key, number, 0.0, 200.0);
                    else if (key == "clip")
                        score.master.clip = CheckRange(line.number, key, number, 0.0, 12.0);
                    else if (key == "width")
                        score.master.width = CheckRange(line.number, key, number, 0.0, 3.0);
                    else if (key == "air")
                        score.master.air = CheckRange(line.number, key, number, -12.0, 12.0);
                    else
                        Fail(line.number,
                             "unknown master setting " + Quote(key) + " (peak, limit, hp, clip, width, air)");
                }
            }

            // BAR:BEAT, as in 16:4.5; the beat may be fractional.
            Position ParsePosition(int line, const std::string& text) const
            {
                // Splits at the first colon. In "16:4:1" the beat text "4:1" then fails as a
                // number.
                size_t colon = text.find(':');
                if (colon == std::string::npos)
                    Fail(line, Quote(text) + " is not a place in the song (BAR:BEAT, like 16:4.5)");
                Position position;
                position.bar = ParseNumber(line, text.substr(0, colon));
                position.beat = ParseNumber(line, text.substr(colon + 1));
                // The bar must be whole and both parts at least 1. The beat's upper bound depends
                // on the metre and waits for CheckCut.
                if (position.bar != std::floor(position.bar) || position.bar < 1.0 || position.beat < 1.0)
                    Fail(line, Quote(text) + " is not a place in the song (bars and beats count from 1)");
                return position;
            }

            // Exactly two positions, start then end. The line is kept so CheckCut can report
            // against it later.
            Cut ParseCut(const Line& line)
            {
                if (line.tokens.size() != 3)
                    Fail(line.number, Quote(line.tokens[0]) + " takes where it starts and where it ends, "
                                                              "as BAR:BEAT BAR:BEAT");
                return {ParsePosition(line.number, line.tokens[1]),
                        ParsePosition(line.number, line.tokens[2]), line.number};
            }

            // Checked once the metre and the song's length are known.
            void CheckCut(const Cut& cut, const char* what) const
            {
                // A beat must lie inside its bar: with 4 beats a bar, 4.99 passes and 5 fails.
                for (const Position& position : {cut.from, cut.to})
                    if (position.beat >= score.beatsPerBar + 1.0)
                        Fail(cut.line, std::string(what) + ": a bar has " +
                                           std::to_string(score.beatsPerBar) + " beats, so beat " +
                                           FormatNumber(position.beat) + " is not in it");
                // The end must lie strictly after the start once both are converted to bars.
                double from = score.BarsAt(cut.from), to = score.BarsAt(cut.to);
                if (to <= from)
                    Fail(cut.line, std::string(what) + " ends before it starts");
                // A cut may reach into the tail but not past it.
                if (to > score.SongBars() + score.tailBars)
                    Fail(cut.line, std::string(what) + " ends after the song");
            }

            // Same shape as MasterSettings: numbers are checked before keys, and a repeated key
            // keeps its last value.
            void ReverbSettings(const Line& line)
            {
                for (size_t i = 1; i < line.tokens.size(); ++i)
                {
                    std::string key, value;
                    KeyValue(line.number, line.tokens[i], key, value);
                    double number = ParseNumber(line.number, value);
                    if (key == "size")
                        score.reverb.size = CheckRange(line.number, key, number, 0.0, 1.0);
                    else if (key == "damp")
                        score.reverb.damp = CheckRange(line.number, key, number, 0.0, 1.0);
                    else if (key == "gain")
                        score.reverb.gain = CheckRange(line.number, key, number, -96.0, 24.0);
                    else if (key == "predelay")
                        score.reverb.preDelay = CheckRange(line.number, key, number, 0.0, 0.5);
                    else
                        Fail(line.number,
                             "unknown reverb setting " + Quote(key) + " (size, damp, gain, predelay)");
                }
            }

            // name is never empty, because it comes from a token. The first character must be a
            // letter and the rest letters, digits, '_' or '-'.
            void CheckNewName(int line, const std::string& name, const char* what) const
            {
                if (!std::isalpha(static_cast<unsigned char>(name[0])))
                    Fail(line, std::string(what) + " name " + Quote(name) + " must start with a letter");
                for (char c : name)
                    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
                        Fail(line, std::string(what) + " name " + Quote(name) +
                                       " may hold only letters, digits, '_' and '-'");
            }

            // Note names: a letter a-g, an optional '#' or 'b', an octave 0-8 (a4 is 440 Hz).
            bool ParseNote(const std::string& text, int& midi) const
            {
                // Indexed from 'a'. For example, "c#4" is (4 + 1) * 12 + 0 + 1 = 61, "a4" is 69
                // and "bb4" is 70. Even "cb0" gives 11, so every note is above 0, the value hits
                // use.
                static const int semitones[] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
                if (text.size() < 2 || text.size() > 3 || text[0] < 'a' || text[0] > 'g')
                    return false;
                int note = semitones[text[0] - 'a'];
                size_t at = 1;
                if (text.size() == 3)
                {
                    if (text[1] == '#')
                        ++note;
                    else if (text[1] == 'b')
                        --note;
                    else
                        return false;
                    at = 2;
                }
                if (text[at] < '0' || text[at] > '8')
                    return false;
                midi = (text[at] - '0' + 1) * 12 + note;
                return true;
            }

            // Chord names must start with a capital letter, while notes start with a lowercase a
            // to g. A name can therefore never be both, even though ParseStep looks chords up
            // before notes.
            void Chord(const Line& line)
            {
                if (line.tokens.size() < 3)
                    Fail(line.number, "'chord' needs a name and at least one note");
                const std::string& name = line.tokens[1];
                CheckNewName(line.number, name, "chord");
                if (!std::isupper(static_cast<unsigned char>(name[0])))
                    Fail(line.number, "chord name " + Quote(name) + " must start with a capital letter");
                if (chords.count(name))
                    Fail(line.number, "chord " + Quote(name) + " is already defined");
                std::vector<int> notes;
                for (size_t i = 2; i < line.tokens.size(); ++i)
                {
                    int midi = 0;
                    if (!ParseNote(line.tokens[i], midi))
                        Fail(line.number, Quote(line.tokens[i]) + " is not a note (like a4, c#3, bb2)");
                    notes.push_back(midi);
                }
                // Only patterns read after this line can use the chord.
                chords[name] = notes;
            }

            // Lines of a block up to its 'end'; returns the index of the 'end' line.
            size_t BlockEnd(size_t header) const
            {
                // Scans forward without consuming lines. Another block header before 'end' fails,
                // so blocks cannot nest, and the caller resumes at the returned index plus one.
                for (size_t i = header + 1; i < lines.size(); ++i)
                {
                    const std::string& word = lines[i].tokens[0];
                    if (word == "end")
                    {
                        if (lines[i].tokens.size() != 1)
                            Fail(lines[i].number, "'end' stands alone on its line");
                        return i;
                    }
                    if (word == "instrument" || word == "pattern" || word == "section")
                        Fail(lines[header].number, Quote(lines[header].tokens[0]) +
                                                       " block has no 'end' before line " +
                                                       std::to_string(lines[i].number));
                }
                // Fail never returns, so running off the end of the lines needs no return value.
                Fail(lines[header].number,
                     Quote(lines[header].tokens[0]) + " block has no 'end' line after it");
            }

            // Linear search by name, returning -1 when the name is not found.
            int FindInstrument(const std::string& name) const
            {
                for (size_t i = 0; i < score.instruments.size(); ++i)
                    if (score.instruments[i].name == name)
                        return static_cast<int>(i);
                return -1;
            }

            int FindPattern(const std::string& name) const
            {
                for (size_t i = 0; i < score.patterns.size(); ++i)
                    if (score.patterns[i].name == name)
                        return static_cast<int>(i);
                return -1;
            }

            // Reads one key=value token of an instrument. The key must already be among the
            // instrument's settings, which InstrumentBlock has filled with defaults. The error
            // lists the common settings and then the kind's own.
            void InstrumentSetting(Instrument& instrument, int line, const std::string& token) const
            {
                std::string key, value;
                KeyValue(line, token, key, value);
                const KindSpec& kind = SpecOf(instrument.kind);
                if (!instrument.Has(key))
                {
                    std::string known;
                    for (const SettingSpec& spec : commonSettings)
                        known += std::string(known.empty() ? "" : ", ") + spec.name;
                    for (size_t i = 0; i < kind.count; ++i)
                        known += std::string(", ") + kind.settings[i].name;
                    Fail(line, "a " + std::string(kind.name) + " has no setting " + Quote(key) + " (" +
                                   known + ")");
                }
                // osc is matched by name and stored as its shape number. Any other word fails, and
                // the numeric path below is never reached.
                if (key == "osc")
                {
                    for (int shape = ShapeSaw; shape <= ShapeSine; ++shape)
                        if (value == shapeNames[shape])
                        {
                            instrument.settings[key] = shape;
                            return;
                        }
                    Fail(line, "osc=" + value + " is not a shape (saw, square, triangle, sine)");
                }
                // The value is range-checked against whichever table, common or kind, declares the
                // key.
                double number = ParseNumber(line, value);
                for (const SettingSpec& spec : commonSettings)
                    if (key == spec.name)
                        number = CheckRange(line, key, number, spec.min, spec.max);
                for (size_t i = 0; i < kind.count; ++i)
                    if (key == kind.settings[i].name)
                        number = CheckRange(line, key, number, kind.settings[i].min, kind.settings[i].max);
                // unison and mono count oscillators or act as a switch, so fractions are refused.
                if ((key == "unison" || key == "mono") && number != std::floor(number))
                    Fail(line, Quote(key) + " needs a whole number");
                instrument.settings[key] = number;
            }

            // Defaults go in first, then settings from the header after the kind, then every token
            // of the block's lines, so a later value overwrites an earlier one. BlockEnd runs
            // before any setting is read, so a missing 'end' is reported first.
            size_t InstrumentBlock(size_t index)
            {
                const Line& header = lines[index];
                // Needs at least the name and the kind.
                if (header.tokens.size() < 3)
                    Fail(header.number,
                         "'instrument' needs a name and a kind (kick, snare, clap, hat, noise, synth)");
                Instrument instrument;
                instrument.name = header.tokens[1];
                instrument.line = header.number;
                CheckNewName(header.number, instrument.name, "instrument");
                if (FindInstrument(instrument.name) >= 0)
                    Fail(header.number, "instrument " + Quote(instrument.name) + " is already defined");
                const KindSpec* kind = FindKind(header.tokens[2]);
                if (kind == nullptr)
                    Fail(header.number, "unknown instrument kind " + Quote(header.tokens[2]) +
                                            " (kick, snare, clap, hat, noise, synth)");
                instrument.kind = kind->kind;
                for (const SettingSpec& spec : commonSettings)
                    instrument.settings[spec.name] = spec.value;
                for (size_t i = 0; i < kind->count; ++i)
                    instrument.settings[kind->settings[i].name] = kind->settings[i].value;
                size_t end = BlockEnd(index);
                for (size_t t = 3; t < header.tokens.size(); ++t)
                    InstrumentSetting(instrument, header.number, header.tokens[t]);
                for (size_t i = index + 1; i < end; ++i)
                    for (const std::string& token : lines[i].tokens)
                        InstrumentSetting(instrument, lines[i].number, token);
                score.instruments.push_back(instrument);
                // Resumes after the block's 'end'.
                return end + 1;
            }

            // "." is a rest (the default step) and "-" holds. Hits have velocity 1.0 for X, 0.8
            // for x and 0.5 for o. Anything else is notes at 0.8, or 1.0 with a trailing '!'.
            Step ParseStep(int line, const std::string& token) const
            {
                Step step;
                step.line = line;
                if (token == ".")
                    return step;
                if (token == "-")
                {
                    step.type = Step::Hold;
                    return step;
                }
                if (token == "x" || token == "X" || token == "o")
                {
                    step.type = Step::Hit;
                    step.velocity = token == "X" ? 1.0 : token == "x" ? 0.8 : 0.5;
                    return step;
                }
                std::string body = token;
                step.type = Step::Notes;
                step.velocity = 0.8;
                if (body.back() == '!')
                {
                    step.velocity = 1.0;
                    body.pop_back();
                }
                size_t start = 0;
                // Splits the body on '+'. An empty piece, as in "c4+", "+e4" or a bare "!",
                // matches neither a chord nor a note and fails.
                while (start <= body.size())
                {
                    size_t plus = body.find('+', start);
                    std::string part =
                        body.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
                    int midi = 0;
                    // Chords come first, and a chord adds all its notes, so "Am+e5" adds the
                    // chord's notes and then 76.
                    auto chord = chords.find(part);
                    if (chord != chords.end())
                        step.notes.insert(step.notes.end(), chord->second.begin(), chord->second.end());
                    else if (ParseNote(part, midi))
                        step.notes.push_back(midi);
                    else
                        Fail(line, Quote(token) +
                                       " is not a step (. rest, - hold, x X o hits, a note like c#4, "
                                       "a chord name, notes joined with +, ! for an accent)");
                    if (plus == std::string::npos)
                        break;
                    start = plus + 1;
                }
                return step;
            }

            // A pattern takes steps per bar from the 'steps' line in effect when the pattern is
            // read, so a later 'steps' line does not change it. steps=N in the header overrides
            // it.
            size_t PatternBlock(size_t index)
            {
                const Line& header = lines[index];
                if (header.tokens.size() < 2)
                    Fail(header.number, "'pattern' needs a name");
                Pattern pattern;
                pattern.name = header.tokens[1];
                pattern.line = header.number;
                pattern.stepsPerBar = score.stepsPerBar;
                CheckNewName(header.number, pattern.name, "pattern");
                if (FindPattern(pattern.name) >= 0)
                    Fail(header.number, "pattern " + Quote(pattern.name) + " is already defined");
                for (size_t t = 2; t < header.tokens.size(); ++t)
                {
                    std::string key, value;
                    KeyValue(header.number, header.tokens[t], key, value);
                    if (key != "steps")
                        Fail(header.number, "a pattern has one setting, steps=N (steps per bar)");
                    // Range 1 to 64, the same as the score-wide 'steps'.
                    double steps = CheckRange(header.number, key, ParseNumber(header.number, value), 1, 64);
                    if (steps != std::floor(steps))
                        Fail(header.number, "'steps' needs a whole number");
                    pattern.stepsPerBar = static_cast<int>(steps);
                }
                size_t end = BlockEnd(index);
                for (size_t i = index + 1; i < end; ++i)
                    for (const std::string& token : lines[i].tokens)
                        if (token != "|") // bar lines are only for the reader
                            pattern.steps.push_back(ParseStep(lines[i].number, token));
                // A pattern needs at least one step, with bar lines not counted.
                if (pattern.steps.empty())
                    Fail(header.number, "pattern " + Quote(pattern.name) + " has no steps");
                score.patterns.push_back(pattern);
                return end + 1;
            }

            // "A..B" moves from A to B, and a single value sets both ends. Each end is
            // range-checked, and "-12..-3" works because the split is at "..". set marks the ramp
            // as given.
            Ramp ParseRamp(int line, const std::string& key, const std::string& value, double min,
                           double max) const
            {
                Ramp ramp;
                ramp.set = true;
                size_t dots = value.find("..");
                if (dots == std::string::npos)
                {
                    ramp.from = ramp.to = CheckRange(line, key, ParseNumber(line, value), min, max);
                    return ramp;
                }
                ramp.from = CheckRange(line, key, ParseNumber(line, value.substr(0, dots)), min, max);
                ramp.to = CheckRange(line, key, ParseNumber(line, value.substr(dots + 2)), min, max);
                return ramp;
            }

            // By default a part spans the whole section, with firstBar 0 and endBar equal to the
            // section's bars. bars=A-B counts from 1 and includes both ends: bars=3-4 gives
            // firstBar 2 and endBar 4.
            Part ParsePart(const Line& line, const Section& section) const
            {
                Part part;
                part.line = line.number;
                if (line.tokens.size() < 2)
                    Fail(line.number,
                         "a section line is: instrument pattern [bars=A-B] [gain=dB..dB] [cutoff=Hz..Hz]");
                part.instrument = FindInstrument(line.tokens[0]);
                if (part.instrument < 0)
                    Fail(line.number, "unknown instrument " + Quote(line.tokens[0]));
                part.pattern = FindPattern(line.tokens[1]);
                if (part.pattern < 0)
                    Fail(line.number, "unknown pattern " + Quote(line.tokens[1]));
                part.firstBar = 0;
                part.endBar = section.bars;
                const Instrument& instrument = score.instruments[part.instrument];
                for (size_t t = 2; t < line.tokens.size(); ++t)
                {
                    std::string key, value;
                    KeyValue(line.number, line.tokens[t], key, value);
                    if (key == "bars")
                    {
                        // The search for '-' starts at index 1, so a leading minus sign is read as
                        // part of the number, and the bound check then refuses it.
                        size_t dash = value.find('-', 1);
                        double first = ParseNumber(line.number, value.substr(0, dash));
                        double last = dash == std::string::npos
                                          ? first
                                          : ParseNumber(line.number, value.substr(dash + 1));
                        if (first != std::floor(first) || last != std::floor(last) || first < 1 ||
                            last < first || last > section.bars)
                            Fail(line.number, "bars=" + value + " is not a range of bars 1 to " +
                                                  std::to_string(section.bars) + " of the section");
                        part.firstBar = static_cast<int>(first) - 1;
                        part.endBar = static_cast<int>(last);
                    }
                    else if (key == "gain")
                        part.gain = ParseRamp(line.number, key, value, -96.0, 24.0);
                    else if (key == "cutoff")
                    {
                        // Only instruments that have a cutoff setting can move one. Kicks have
                        // none.
                        if (!instrument.Has("cutoff"))
                            Fail(line.number,
                                 "instrument " + Quote(instrument.name) + " has no cutoff to move");
                        part.cutoff = ParseRamp(line.number, key, value, 20.0, 18000.0);
                    }
                    else
                        Fail(line.number, "unknown section setting " + Quote(key) + " (bars, gain, cutoff)");
                }
                // Checked each time a pattern is used, because the same pattern may meet different
                // instruments.
                CheckSteps(line.number, instrument, score.patterns[part.pattern]);
                return part;
            }

            // Drums and noise take hits; synths take notes: a mismatch is caught where they meet.
            void CheckSteps(int line, const Instrument& instrument, const Pattern& pattern) const
            {
                // Only synths want notes. Rests and holds suit every kind.
                bool wantsNotes = instrument.kind == Kind::Synth;
                bool mono = wantsNotes && instrument.Get("mono") != 0.0;
                for (const Step& step : pattern.steps)
                {
                    if (step.type == Step::Hit && wantsNotes)
                        Fail(line, "instrument " + Quote(instrument.name) + " plays notes, but pattern " +
                                       Quote(pattern.name) + " has a hit on line " +
                                       std::to_string(step.line));
                    if (step.type == Step::Notes && !wantsNotes)
                        Fail(line, "instrument " + Quote(instrument.name) +
                                       " plays hits (x X o), but pattern " + Quote(pattern.name) +
                                       " has notes on line " + std::to_string(step.line));
                    // A mono synth refuses a step that holds two or more notes, whether they come
                    // from '+' or from a chord name. A one-note chord passes.
                    if (step.type == Step::Notes && mono && step.notes.size() > 1)
                        Fail(line, "instrument " + Quote(instrument.name) + " is mono, but pattern " +
                                       Quote(pattern.name) + " has a chord on line " +
                                       std::to_string(step.line));
                }
            }

            // The header is exactly 'section NAME BARS', with 1 to 512 whole bars. Each line
            // inside the block is one part.
            size_t SectionBlock(size_t index)
            {
                const Line& header = lines[index];
                if (header.tokens.size() != 3)
                    Fail(header.number, "a section header is: section NAME BARS");
                Section section;
                section.name = header.tokens[1];
                section.line = header.number;
                CheckNewName(header.number, section.name, "section");
                double bars = ParseNumber(header.number, header.tokens[2]);
                if (bars != std::floor(bars) || bars < 1 || bars > 512)
                    Fail(header.number, "a section lasts a whole number of bars, 1 to 512");
                section.bars = static_cast<int>(bars);
                size_t end = BlockEnd(index);
                for (size_t i = index + 1; i < end; ++i)
                    section.parts.push_back(ParsePart(lines[i], section));
                score.sections.push_back(section);
                return end + 1;
            }

            // The path goes into every exception. The chord map is filled only by 'chord' lines
            // and read by ParseStep.
            std::string path;
            std::vector<Line> lines;
            std::map<std::string, std::vector<int>> chords;
            Score score;
        };
    } // namespace

    // A key the instrument does not have reads as 0.0, so Get("cutoff") on a kick is 0.
    double Instrument::Get(const std::string& key) const
    {
        auto found = settings.find(key);
        return found == settings.end() ? 0.0 : found->second;
    }

    // The bars of all sections. The tail is not included.
    int Score::SongBars() const
    {
        int bars = 0;
        for (const Section& section : sections)
            bars += section.bars;
        return bars;
    }

    // Rounds to the nearest sample rather than truncating.
    int64_t Score::SampleAt(double bars) const
    {
        return static_cast<int64_t>(std::llround(bars * BarSeconds() * sampleRate));
    }

    // A fresh Parser for each call, so nothing carries over from one score to the next.
    Score ParseScore(const std::string& text, const std::string& path)
    {
        Parser parser(text, path);
        return parser.Parse();
    }

    Score LoadScore(const std::string& path)
    {
        std::string text;
        RegularFile::Result read = RegularFile::Read(path.c_str(), maxScoreBytes, text);
        if (!read.Ok())
            throw Zemb::Exception(Zemb::String("cannot read the score: ") + read.Reason(maxScoreBytes).c_str(),
                                  Zemb::String(path.c_str()), 0);
        return ParseScore(text, path);
    }
} // namespace Synth
