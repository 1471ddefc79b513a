// kelvorandum-tracks: compiles one choreography source (all sync tracks of the demo, on the musical
// beat grid) into the binary track files the demo reads, dumps a track file back as text, sets or
// deletes one key of the source in place, and plots tracks (and the score's voices) as a PNG.
// Bad input is reported as FILE:LINE and writes nothing; output files appear only after a clean parse.
// The source format is described in choreography/Choreography.h and in the usage text below.
#include "Choreography.h"
#include "CommandLine.h"
#include "DemoTracks.h"
#include "Editing.h"
#include "Onsets.h"
#include "RegularFile.h"
#include "SyncDevice.h"
#include "TrackPlot.h"

#include "Zemb/Exception.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    // The program name. It prefixes usage errors, and it names the source of a --plot error when
    // the inputs are track files.
    const char tool[] = "kelvorandum-tracks";
    // The score read for --voices when no --score is given. main also compares --score against it
    // to tell whether --score was given without --plot.
    const char defaultScore[] = "content/pell00r-wirlow.score";

    // The template for the help text. Each braced name, such as {tempo} or {endRow}, is replaced
    // in UsageText by a DemoTracks value, so the grid numbers shown come from the same constants
    // the tool uses.
    const char usageText[] =
        "Usage: kelvorandum-tracks [--out DIR] [--check] SOURCE\n"
        "       kelvorandum-tracks --set SOURCE TRACK POSITION VALUE INTERP [--out DIR]\n"
        "       kelvorandum-tracks --delete SOURCE TRACK POSITION [--out DIR]\n"
        "       kelvorandum-tracks --plot SOURCE|FILE.track... --out FILE.png [--tracks NAME,...]\n"
        "                          [--voices NAME,... [--score SCORE]]\n"
        "       kelvorandum-tracks --dump FILE.track...\n"
        "       kelvorandum-tracks --help | --version\n"
        "\n"
        "Compiles the choreography SOURCE into one binary track file per track, DIR/_NAME.track\n"
        "(DIR is Data by default and is created if missing). Nothing is written unless the whole\n"
        "source is correct; every error is reported as SOURCE:LINE.\n"
        "\n"
        "  --out DIR     write the track files into DIR (with --plot: the PNG file)\n"
        "  --check       parse and report only; write nothing\n"
        "  --set         add the key of TRACK at POSITION, or change the one there, in SOURCE itself;\n"
        "                the five words after it are taken as they stand (VALUE may be negative).\n"
        "                The changed line keeps its columns and comment, a new one goes in row\n"
        "                order; with --out the edited source is compiled as well\n"
        "  --delete      delete the key of TRACK at POSITION from SOURCE, likewise\n"
        "  --plot        draw tracks as a PNG: one lane per track, the curve as the demo evaluates\n"
        "                it, the bars, the sections and the music's waveform\n"
        "  --tracks LIST with --plot: only these tracks, in this order (comma-separated names)\n"
        "  --music FILE  with --plot: the music whose waveform is drawn ({music})\n"
        "  --voices LIST with --plot: lanes of the score's notes for these voices (comma-separated\n"
        "                instruments of the score: drums as hits, the others as a piano roll)\n"
        "  --score FILE  with --voices: the score (content/pell00r-wirlow.score)\n"
        "  --dump        print track files as source text (rows and bar:beat shown)\n"
        "  --help        show this text\n"
        "  --version     show the version\n"
        "\n"
        "Source format. The music runs at {tempo} BPM: a beat is {beat} rows, a bar is {bar} beats\n"
        "({barRows} rows), a second is {second} rows. '#' starts a comment; blank lines and\n"
        "indentation are free.\n"
        "\n"
        "  track \"NAME\"            starts a track; NAME is the exact name the demo asks for (case\n"
        "                          and spaces count; write \\\" and \\\\ for a quote or a backslash)\n"
        "  POSITION VALUE INTERP   a key of the current track; rows strictly increase in a track\n"
        "    POSITION  a row number (0, 276, -8) or BAR:BEAT counted from 1: 1:1 is row 0,\n"
        "              12:2 is row 360; BEAT may hold eighths: 12:2.5 is row 364, 3:4.875 row 95\n"
        "    VALUE     a decimal number: 1, -0.25, 2.5e-3\n"
        "    INTERP    how the value moves on to the next key: step (hold), linear,\n"
        "              smooth (eased at both ends), ramp (eased in); the last key's has no effect\n"
        "  section POSITION \"NAME\" a named mark on the timeline; compiles to nothing\n"
        "\n"
        "A track the demo does not read, a key after its end ({end} s, row {endRow}) or a source\n"
        "without any of the demo's tracks is reported as a warning and compiled all the same.\n"
        "A \"Part\" value the demo reaches that selects no effect (the demo has one, number 0:\n"
        "a value above -1 and below 1) is a warning for --check and an error with --out.\n"
        "The source and its track files are written together or not at all; --set and --delete\n"
        "refuse a read-only source.\n"
        "\n"
        "Example:\n"
        "  track \"Part\"\n"
        "      1:1     0     step\n"
        "      17:1    1     step      # second scene part from bar 17\n"
        "  track \"Rotation Time\"\n"
        "      1:1     0.0   linear\n"
        "      9:3.5   2.5   smooth\n"
        "      320     4.0   step      # a plain row number\n"
        "\n"
        "Edit and plot:\n"
        "  kelvorandum-tracks --set content/kelvorandum.tracks EyeYaw 9:1 -12.5 linear --out Data\n"
        "  kelvorandum-tracks --plot content/kelvorandum.tracks --out camera.png \\\n"
        "      --tracks EyeYaw,EyePitch,EyeRoll\n"
        "\n"
        "Exit status: 0 done, 1 a file could not be read or written (a directory, a FIFO, a device\n"
        "or a file over 16 MiB is not read), 2 bad options, bad source or a key that is not there.\n";

    // The usage text with the music's file and grid and the demo's end as DemoTracks.h has them.
    std::string UsageText()
    {
        // Formats one number with a printf format. snprintf truncates at the 32-character buffer
        // and never writes past it.
        auto number = [](const char* format, double value) {
            char text[32];
            std::snprintf(text, sizeof text, format, value);
            return std::string(text);
        };
        // Replaces each {key} in usageText with the text paired with it. Tempo and end use %g, so
        // a whole number prints with no decimals, while rows per second and the end row always
        // show two.
        return CommandLine::Filled(usageText, {{"music", DemoTracks::musicFile},
                                               {"tempo", number("%g", DemoTracks::beatsPerMinute)},
                                               {"beat", std::to_string(DemoTracks::rowsPerBeat)},
                                               {"bar", std::to_string(DemoTracks::beatsPerBar)},
                                               {"barRows", std::to_string(DemoTracks::rowsPerBar)},
                                               {"second", number("%.2f", DemoTracks::rowsPerSecond)},
                                               {"end", number("%g", DemoTracks::endSeconds)},
                                               {"endRow", number("%.2f", DemoTracks::endRow)}});
    }

    // The exit codes reuse CommandLine's values, so statuses from BadUsage and the parser pass
    // straight through main unchanged.
    enum ExitCode
    {
        ExitDone = CommandLine::done,
        ExitFileError = CommandLine::failed,
        ExitBadInput = CommandLine::badUsage, // bad options, and a bad source too
    };

    // A diagnostic as SOURCE:LINE; one that would stop the demo is an error when track files are written.
    void Report(const std::string& sourcePath, Choreography::Diagnostic diagnostic, bool writing)
    {
        // A diagnostic is raised to an error only when writing, so it stays a warning for --check
        // and --plot. The diagnostic is taken by value, so this does not change the caller's list.
        if (writing && diagnostic.stopsTheDemo)
            diagnostic.severity = Choreography::Diagnostic::Severity::error;
        std::fprintf(stderr, "%s\n", Choreography::Format(sourcePath, diagnostic).c_str());
    }

    // Reads and parses a source, reporting every diagnostic as SOURCE:LINE. ExitDone when it parsed
    // (and, when track files are to be written, holds nothing that would stop the demo).
    int Load(const std::string& sourcePath, Choreography::Document& document, bool writing)
    {
        // A save stopped between its renames is finished first, so the source read is the one saved.
        Choreography::FinishInterruptedWrite(sourcePath, "");
        std::string text, why;
        if (!Choreography::ReadSource(sourcePath, text, why))
        {
            // A source that cannot be read is a file error (exit 1), kept apart from a bad source
            // (exit 2).
            std::fprintf(stderr, "error: %s\n", why.c_str());
            return ExitFileError;
        }
        std::vector<Choreography::Diagnostic> diagnostics;
        // Every diagnostic is printed before the verdict, so one run shows all the problems and
        // not just the first.
        document = Choreography::Parse(text, diagnostics);
        for (const Choreography::Diagnostic& diagnostic : diagnostics)
            Report(sourcePath, diagnostic, writing);
        // When writing, StopsTheDemo decides; otherwise only HasErrors does, so warnings never
        // fail a check or a plot.
        bool refused = writing ? Choreography::StopsTheDemo(diagnostics) : Choreography::HasErrors(diagnostics);
        return refused ? ExitBadInput : ExitDone;
    }

    // Shared by Compile and Edit, so both report a write in the same form.
    void PrintWritten(const std::string& sourcePath, const Choreography::Document& document, const std::string& outDir)
    {
        std::printf("%s: wrote %zu tracks, %zu keys to %s\n", sourcePath.c_str(), document.tracks.size(),
                    document.KeyCount(), outDir.c_str());
    }

    int WriteTracks(const std::string& sourcePath, const Choreography::Document& document, const std::string& outDir)
    {
        std::string why;
        // The summary is printed only after WriteTrackFiles succeeds. On failure, why holds its
        // reason and the exit is 1.
        if (!Choreography::WriteTrackFiles(document, outDir, why))
        {
            std::fprintf(stderr, "error: %s\n", why.c_str());
            return ExitFileError;
        }
        PrintWritten(sourcePath, document, outDir);
        return ExitDone;
    }

    // checkOnly sets how strict Load is: when files are to be written, any stops-the-demo
    // diagnostic fails the compile.
    int Compile(const std::string& sourcePath, const std::string& outDir, bool checkOnly)
    {
        Choreography::Document document;
        // A status from Load other than done (1 or 2) is returned unchanged.
        if (int status = Load(sourcePath, document, !checkOnly); status != ExitDone)
            return status;
        if (checkOnly)
        {
            std::printf("%s: %zu tracks, %zu keys\n", sourcePath.c_str(), document.tracks.size(), document.KeyCount());
            return ExitDone;
        }
        return WriteTracks(sourcePath, document, outDir);
    }

    // Renders a key as "VALUE INTERP", the two words that follow the position on a source line.
    // Edit uses it to show the old key and the new one.
    std::string KeyText(const Choreography::Key& key)
    {
        return Choreography::ValueText(key.value) + " " + Choreography::InterpolationWord(key.type);
    }

    // --set and --delete: words are SOURCE TRACK POSITION [VALUE INTERP]. The source is edited through
    // the same operations as the studio's and saved in place; outDir, when given, gets it compiled.
    int Edit(const std::vector<std::string>& words, const std::string& outDir)
    {
        // TakeEditWords gives 3 words for --delete and 5 for --set, so the count alone tells the
        // two apart.
        const std::string& sourcePath = words[0];
        const std::string& trackName = words[1];
        bool set = words.size() == 5;
        std::int32_t row = 0;
        float value = 0.0f;
        KeyType type = KeyType::Step;
        std::string why;
        // The command-line words are parsed before the source is read, so a malformed position,
        // value or interpolation is a usage error (exit 2) and the file is never touched.
        if (!Choreography::ParsePosition(words[2], row, why) ||
            (set && (!Choreography::ParseValue(words[3], value, why) ||
                     !Choreography::ParseInterpolation(words[4], type, why))))
            return CommandLine::BadUsage(tool, why);

        Choreography::Document document;
        bool writing = !outDir.empty();
        // With --out, a source that already holds a stops-the-demo problem is refused here, before
        // any edit is tried.
        if (int status = Load(sourcePath, document, writing); status != ExitDone)
            return status;
        // The diagnostics from before the edit. They are compared below so that only problems the
        // edit brings are reported.
        std::vector<Choreography::Diagnostic> before = document.diagnostics;
        const Choreography::Track* track = document.Find(trackName);
        // was and oldLine are built from old before document is moved into the history below.
        const Choreography::Key* old = nullptr;
        if (track != nullptr)
            for (const Choreography::Key& key : track->keys)
                if (key.row == row)
                    old = &key;
        // Changing an existing "0 step" key reports "(was 0 step)"; a row with no key reports
        // "(new key)".
        std::string was = old != nullptr ? "was " + KeyText(*old) : "new key";
        // The source line of the key being replaced or deleted, which the delete report prints; 0
        // when there was no key at that row.
        int oldLine = old != nullptr ? old->line : 0;

        // EditHistory takes over the parsed document; from here on, history.Current() is the
        // document.
        Choreography::EditHistory history(std::move(document));
        // A failed edit, such as deleting a key that is not there, prints the edit's reason, exits
        // with 2 and saves nothing.
        if (!history.Do(set ? Choreography::SetKey(trackName, row, value, type)
                            : Choreography::DeleteKey(trackName, row),
                        why))
        {
            std::fprintf(stderr, "%s: error: %s\n", sourcePath.c_str(), why.c_str());
            return ExitBadInput;
        }
        // What the edit brings that would stop the demo; with --out it keeps the source as it is.
        for (const Choreography::Diagnostic& diagnostic : history.Current().diagnostics)
            if (diagnostic.stopsTheDemo &&
                std::none_of(before.begin(), before.end(), [&](const Choreography::Diagnostic& old) {
                    return old.stopsTheDemo && old.message == diagnostic.message;
                }))
                Report(sourcePath, diagnostic, writing);
        // Without --out, the edited source is saved even if it would stop the demo. With --out the
        // edit is refused, leaving both the source and the track files unchanged.
        if (writing && Choreography::StopsTheDemo(history.Current().diagnostics))
            return ExitBadInput;
        // With --out the source and its track files change together, or neither does.
        if (!history.Save(sourcePath, outDir, why))
        {
            std::fprintf(stderr, "error: %s\n", why.c_str());
            return ExitFileError;
        }
        // The key as named in the report: the quoted track name and its bar:beat.
        std::string where = Choreography::QuotedName(trackName) + " " + Choreography::BarBeat(row);
        if (set)
        {
            // After a set, the key is looked up again in the edited document, because only that
            // document knows the line the key now sits on.
            for (const Choreography::Key& key : history.Current().Find(trackName)->keys)
                if (key.row == row)
                    std::printf("%s:%d: %s: %s (%s)\n", sourcePath.c_str(), key.line, where.c_str(),
                                KeyText(key).c_str(), was.c_str());
        }
        else
            std::printf("%s:%d: %s: deleted (%s)\n", sourcePath.c_str(), oldLine, where.c_str(), was.c_str());
        // The write summary is printed only with --out, when Save has compiled the track files as
        // well.
        if (!outDir.empty())
            PrintWritten(sourcePath, history.Current(), outDir);
        return ExitDone;
    }

    // Splits "A,B,C" at its commas; names may hold spaces.
    std::vector<std::string> SplitNames(const std::string& list)
    {
        // Every comma splits, so "A,,B" gives an empty name in the middle and "" gives one empty
        // name. An empty name then fails the lookup in the caller.
        std::vector<std::string> names;
        std::size_t start = 0;
        for (;;)
        {
            std::size_t comma = list.find(',', start);
            // For the last piece, npos as the length takes the rest of the string.
            names.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                return names;
            start = comma + 1;
        }
    }

    bool EndsWith(const std::string& text, const std::string& end)
    {
        // The size test comes first so the subtraction cannot wrap when end is longer than text.
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    // The track name a file stands for: its file name without the leading '_' and the ".track".
    std::string NameOfFile(const std::string& path)
    {
        // Only '/' is treated as a separator.
        std::size_t slash = path.find_last_of('/');
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::string suffix = ".track";
        // The strict > leaves a file named just ".track" as it is rather than emptying the name.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            name.erase(name.size() - suffix.size());
        // For example, "Data/_Rotation Time.track" becomes "Rotation Time".
        if (!name.empty() && name[0] == '_')
            name.erase(0, 1);
        return name;
    }

    // Prints one track file as source text, as the demo's player reads it, with notes on damage.
    int Dump(const std::string& path)
    {
        // Read first for a clear refusal: the player treats a file it cannot read as having no keys.
        std::string bytes;
        // The bytes are read with the size cap only to refuse unreadable files clearly and to
        // learn the length. The keys themselves come from SyncTrack::Load.
        RegularFile::Result read = RegularFile::Read(path.c_str(), maxTrackFileBytes, bytes);
        SyncTrack track{};
        // If Read succeeded but Load then failed, the file is taken to have changed between the
        // two reads.
        if (!read.Ok() || track.Load(path.c_str()) != 0)
        {
            std::fprintf(stderr, "error: cannot read \"%s\": %s\n", path.c_str(),
                         (read.Ok() ? "it changed while being read" : read.Reason(maxTrackFileBytes)).c_str());
            return ExitFileError;
        }
        std::printf("# %s: %d keys\n", path.c_str(), track.keyCount);
        // The length should be 4 bytes plus 9 per key. With 3 keys that is 31 bytes, so a 33-byte
        // file gets the damage note and still lists the 3 keys Load kept.
        if (bytes.size() != 4 + 9 * std::size_t(track.keyCount) || bytes.size() < 4)
            std::printf("# damaged: %zu bytes; the demo reads the %d complete keys below\n", bytes.size(),
                        track.keyCount);
        std::printf("track %s\n", Choreography::QuotedName(NameOfFile(path)).c_str());
        for (std::int32_t k = 0; k < track.keyCount; ++k)
        {
            const TrackKey& key = track.keys[k];
            std::string line = Choreography::KeyLine({key.row, key.value, key.type, 0});
            // Lines are padded to 37 columns so the row comments line up. A row that is not above
            // the one before it is marked out of order.
            std::printf("%-37s # row %d%s\n", line.c_str(), key.row,
                        k > 0 && key.row <= track.keys[k - 1].row ? ", out of order" : "");
        }
        // The keys array belongs to this function after Load and is released here with std::free.
        std::free(track.keys);
        return ExitDone;
    }
    // Reads a track file as the demo's player does; false after reporting why it cannot be read.
    bool LoadTrackFile(const std::string& path, std::vector<TrackKey>& keys)
    {
        std::string bytes;
        // The same read-then-load order as Dump, with the same refusal message, but the keys are
        // kept instead of printed.
        RegularFile::Result read = RegularFile::Read(path.c_str(), maxTrackFileBytes, bytes);
        SyncTrack track{};
        if (!read.Ok() || track.Load(path.c_str()) != 0)
        {
            std::fprintf(stderr, "error: cannot read \"%s\": %s\n", path.c_str(),
                         (read.Ok() ? "it changed while being read" : read.Reason(maxTrackFileBytes)).c_str());
            return false;
        }
        // The keys are copied into the vector before the player's array is freed.
        keys.assign(track.keys, track.keys + track.keyCount);
        std::free(track.keys);
        return true;
    }

    // The score's voices named in `names`, in that order, as lanes of notes on the tracks' rows.
    int VoiceLanes(const std::string& scorePath, const std::string& names, std::vector<TrackPlot::VoiceLane>& lanes)
    {
        Synth::Score score;
        try
        {
            // The score is read with the synth's own loader, so voices and onset times match what
            // kelvorandum-synth renders.
            score = Synth::LoadScore(scorePath);
        }
        catch (const Zemb::Exception& error)
        {
            std::fprintf(stderr, "%s:%d: error: %s\n", error.GetFile().CStr(), error.GetLine(),
                         error.GetMessage().CStr());
            return ExitBadInput;
        }
        // The onsets are listed once, then filtered below for each named voice.
        const std::vector<Synth::Onset> onsets = Synth::ListOnsets(score);
        for (const std::string& name : SplitNames(names))
        {
            // A voice is matched by its exact instrument name. Its index in score.instruments is
            // the voice number the onsets carry.
            auto found = std::find_if(score.instruments.begin(), score.instruments.end(),
                                      [&](const Synth::Instrument& instrument) { return instrument.name == name; });
            if (found == score.instruments.end())
            {
                std::fprintf(stderr, "%s: error: no voice %s in the score\n", scorePath.c_str(),
                             Choreography::QuotedName(name).c_str());
                return ExitBadInput;
            }
            TrackPlot::VoiceLane lane{name, {}};
            int voice = static_cast<int>(found - score.instruments.begin());
            for (const Synth::Onset& onset : onsets)
                if (onset.voice == voice)
                    lane.notes.push_back({DemoTracks::RowAtSeconds(onset.seconds),
                                          DemoTracks::RowAtSeconds(onset.endSeconds), onset.midi,
                                          static_cast<float>(onset.velocity)});
            lanes.push_back(std::move(lane));
        }
        return ExitDone;
    }

    // Voice lanes are built first, so a bad score or an unknown voice fails before any track input
    // is read.
    int Plot(const std::vector<std::string>& inputs, const std::string& pngPath, const std::string& only,
             const std::string& musicPath, const std::string& voiceNames, const std::string& scorePath)
    {
        std::vector<TrackPlot::VoiceLane> voices;
        if (!voiceNames.empty())
            if (int status = VoiceLanes(scorePath, voiceNames, voices); status != ExitDone)
                return status;
        std::vector<TrackPlot::Lane> lanes;
        std::vector<TrackPlot::Mark> sections;
        // A single input that does not end in .track is read as a source. main has already refused
        // a mix of a source and track files.
        bool fromSource = inputs.size() == 1 && !EndsWith(inputs[0], ".track");
        if (fromSource)
        {
            Choreography::Document document;
            // The source is loaded as not writing, so only errors stop the plot; warnings are
            // printed and the plot goes on.
            if (int status = Load(inputs[0], document, false); status != ExitDone)
                return status;
            for (const Choreography::Track& track : document.tracks)
                lanes.push_back({track.name, Choreography::PlayerKeys(track)});
            for (const Choreography::Section& section : document.sections)
                sections.push_back({section.row, section.name});
        }
        else
            for (const std::string& path : inputs)
            {
                lanes.push_back({NameOfFile(path), {}});
                if (!LoadTrackFile(path, lanes.back().keys))
                    return ExitFileError;
            }
        // --tracks both selects and orders the lanes. Each match is copied, so a name listed twice
        // is drawn twice.
        if (!only.empty())
        {
            std::vector<TrackPlot::Lane> chosen;
            for (const std::string& name : SplitNames(only))
            {
                auto found = std::find_if(lanes.begin(), lanes.end(),
                                          [&](const TrackPlot::Lane& lane) { return lane.name == name; });
                if (found == lanes.end())
                {
                    // The error names the source when there is one, and the tool when the inputs
                    // were track files.
                    std::fprintf(stderr, "%s: error: no track %s to plot\n",
                                 fromSource ? inputs[0].c_str() : tool, Choreography::QuotedName(name).c_str());
                    return ExitBadInput;
                }
                chosen.push_back(*found);
            }
            lanes = std::move(chosen);
        }
        TrackPlot::Waveform waveform;
        std::string why;
        // A music file that is missing or cannot be decoded only costs the waveform; the plot is
        // still written.
        if (!TrackPlot::DecodeWaveform(musicPath, waveform, why))
            std::fprintf(stderr, "warning: no waveform: %s\n", why.c_str());
        TrackPlot::Plot plot(std::move(lanes), std::move(sections), std::move(waveform), std::move(voices));
        if (!plot.WritePng(pngPath, why))
        {
            std::fprintf(stderr, "error: %s\n", why.c_str());
            return ExitFileError;
        }
        std::printf("%s: %d x %d\n", pngPath.c_str(), plot.Width(), plot.Height());
        return ExitDone;
    }

    // --set and --delete take the words after them as they stand, before getopt sees them, so that a
    // negative value or row is not read as an option. Returns false after reporting a short list.
    bool TakeEditWords(int argc, char** argv, std::vector<char*>& rest, std::string& mode,
                       std::vector<std::string>& words, int& exitCode)
    {
        // rest starts as a full copy of argv. Its first entry, the program name, is skipped by
        // starting at 1.
        rest.assign(argv, argv + argc);
        for (std::size_t i = 1; i < rest.size(); ++i)
        {
            std::string word = rest[i];
            // After "--" every word is an operand, so the scan stops.
            if (word == "--")
                break;
            if (word != "--set" && word != "--delete")
                continue;
            // --set takes SOURCE TRACK POSITION VALUE INTERP; --delete takes SOURCE TRACK
            // POSITION.
            std::size_t count = word == "--set" ? 5 : 3;
            // mode is already set when an earlier --set or --delete was taken, so a second one is
            // refused.
            if (!mode.empty())
            {
                exitCode = CommandLine::BadUsage(tool, "give one --set or --delete at a time");
                return false;
            }
            // For "prog --delete S T", rest has 4 entries and i is 1, so 1+3 >= 4 marks the list
            // short. One more word would make 5 entries and pass.
            bool shortList = i + count >= rest.size();
            // A word that starts with "--" also counts as a short list, so an option is never
            // taken as a word. A single dash, as in -12.5, passes.
            for (std::size_t k = 1; k <= count && !shortList; ++k)
                shortList = std::string(rest[i + k]).compare(0, 2, "--") == 0;
            if (shortList)
            {
                exitCode = CommandLine::BadUsage(tool, word == "--set" ? "--set needs SOURCE TRACK POSITION VALUE INTERP"
                                                                        : "--delete needs SOURCE TRACK POSITION");
                return false;
            }
            mode = word;
            words.assign(rest.begin() + long(i) + 1, rest.begin() + long(i + count) + 1);
            // The option and its words are removed so getopt never sees them. i is stepped back so
            // the word that moved into place i is scanned next.
            rest.erase(rest.begin() + long(i), rest.begin() + long(i + count) + 1);
            --i;
        }
        // A closing null keeps the vector shaped like argv; main passes its size minus 1 as the
        // argument count.
        rest.push_back(nullptr);
        return true;
    }
}

int main(int argc, char** argv)
{
    enum
    {
        optionOut = 256, // above any short option letter, below the ids CommandLine keeps for itself
        optionCheck,
        optionDump,
        optionPlot,
        optionTracks,
        optionMusic,
        optionVoices,
        optionScore,
    };
    std::vector<char*> arguments;
    std::string editMode;
    std::vector<std::string> editWords;
    int exitCode = ExitDone;
    // The edit words are taken out before the parser runs, so it never sees a negative value.
    if (!TakeEditWords(argc, argv, arguments, editMode, editWords, exitCode))
        return exitCode;
    // -h answers like --help, as it always has: listed first, it wins getopt's match of "help".
    const std::string usage = UsageText();
    CommandLine::Parser parser(tool, usage.c_str(),
                               {{"help", false, 'h'},
                                {"out", true, optionOut},
                                {"check", false, optionCheck},
                                {"dump", false, optionDump},
                                {"plot", false, optionPlot},
                                {"tracks", true, optionTracks},
                                {"music", true, optionMusic},
                                {"voices", true, optionVoices},
                                {"score", true, optionScore}},
                               int(arguments.size()) - 1, arguments.data());
    std::string outDir;
    bool outGiven = false;
    bool checkOnly = false;
    bool dump = false;
    bool plot = false;
    std::string tracks;
    std::string music = DemoTracks::musicFile;
    std::string voices;
    std::string score = defaultScore;
    const int taken = parser.Each([&](int id, const char* value) -> int {
        switch (id)
        {
        case 'h':
            // The help text goes to stdout, and ExitDone is returned instead of proceed.
            std::fputs(usage.c_str(), stdout);
            return ExitDone;
        case optionOut:
            outDir = value;
            outGiven = true;
            break;
        case optionCheck:
            checkOnly = true;
            break;
        case optionDump:
            dump = true;
            break;
        case optionPlot:
            plot = true;
            break;
        case optionTracks:
            tracks = value;
            break;
        case optionMusic:
            music = value;
            break;
        case optionVoices:
            voices = value;
            break;
        case optionScore:
            score = value;
            break;
        }
        return CommandLine::proceed;
    });
    if (taken != CommandLine::proceed)
        return taken;
    std::vector<std::string> files = parser.Operands();
    // An empty --out is refused: Edit treats an empty outDir as no --out, and Compile would be
    // given the empty path as it stands.
    if (outGiven && outDir.empty())
        return CommandLine::BadUsage(tool, "--out needs a directory");
    // Each mode flag counts as 0 or 1, so a sum above 1 means two modes were given.
    if (int(!editMode.empty()) + int(plot) + int(dump) + int(checkOnly) > 1)
        return CommandLine::BadUsage(tool, "--set, --delete, --plot, --dump and --check go one at a time");
    // The plot-only options are detected by comparing them with their defaults.
    if (!plot && (!tracks.empty() || music != DemoTracks::musicFile || !voices.empty() || score != defaultScore))
        return CommandLine::BadUsage(tool, "--tracks, --music, --voices and --score go with --plot");

    if (!editMode.empty())
    {
        // The edit's words were already taken out, so any operand left over is stray.
        if (!files.empty())
            return CommandLine::BadUsage(tool, "unexpected '" + files[0] + "' after " + editMode);
        return Edit(editWords, outDir);
    }
    if (plot)
    {
        if (files.empty())
            return CommandLine::BadUsage(tool, "--plot needs a source or track files");
        // For --plot, --out holds the PNG path and must end in .png.
        if (!outGiven || !EndsWith(outDir, ".png"))
            return CommandLine::BadUsage(tool, "--plot writes a PNG: give --out FILE.png");
        // The inputs must be either all track files or exactly one source.
        bool trackFiles = std::all_of(files.begin(), files.end(), [](const std::string& f) { return EndsWith(f, ".track"); });
        if (!trackFiles && files.size() != 1)
            return CommandLine::BadUsage(tool, "--plot takes one source, or track files (FILE.track) only");
        return Plot(files, outDir, tracks, music, voices, score);
    }
    if (dump)
    {
        if (files.empty())
            return CommandLine::BadUsage(tool, "--dump needs at least one track file");
        int result = ExitDone;
        // Every file is dumped even after one fails; the exit is 1 if any failed.
        for (const std::string& file : files)
            if (Dump(file) != ExitDone)
                result = ExitFileError;
        return result;
    }
    if (files.size() != 1)
        return CommandLine::BadUsage(tool, files.empty() ? "no source file given" : "give exactly one source file");
    // Track files go to Data when no --out is given; --check writes nothing, so there the
    // directory is not used.
    return Compile(files[0], outGiven ? outDir : "Data", checkOnly);
}
