// Choreography: the demo's sync tracks as one text source, on the music's bar:beat grid. Parses a
// source into a Document (tracks with their keys, section markers, the leading comment), checks it
// against the demo's forty tracks, and compiles tracks into the binary files the demo's player
// reads; Editing.h adds the edit operations, undo and redo, and saving. Knows no window, GL or
// sound: the tracks tool, the studio and an editor share it.
//
// Source format
//   Everything after '#' on a line is a comment; blank lines and indentation are free.
//
//   track "NAME"              starts a track. NAME is the exact name the demo asks for: case
//                             counts and spaces are kept; write \" and \\ for a quote or a
//                             backslash. It compiles to DIR/_NAME.track.
//   POSITION VALUE INTERP     one key of the current track; rows strictly increase in a track.
//     POSITION  a row number (0, 276, -8), or BAR:BEAT counted from 1 as a sequencer counts:
//               1:1 is row 0, 12:2 is row 360. BEAT may hold eighths of a beat: 12:2.5 is row
//               364 and 3:4.875 is row 95.
//     VALUE     a decimal number: 1, -0.25, 2.5e-3.
//     INTERP    how the value moves on to the next key: step (hold), linear, smooth (eased at
//               both ends), ramp (eased in, quadratic). The last key's has no effect.
//   section POSITION "NAME"   a named mark on the timeline (the music's parts); compiles to nothing.
//
// Lifetime: every result is a plain value that owns its data. Failures are Diagnostics (line and
// message) or a false return with a reason; nothing throws and nothing is printed.
#pragma once

#include "SyncDevice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Choreography
{
    struct Key
    {
        std::int32_t row;
        float value;
        KeyType type;
        int line; // the key's source line, from 1
    };

    struct Track
    {
        std::string name;
        int line; // the line of track "NAME"
        std::vector<Key> keys; // rows strictly increasing
    };

    struct Section
    {
        std::int32_t row;
        std::string name;
        int line;
    };

    struct Diagnostic
    {
        enum class Severity
        {
            error,   // the source must not be compiled
            warning, // compiles, but the demo will not show what was meant
        };
        Severity severity;
        int line;
        std::string message;
        // A warning that writing track files for the demo treats as an error: what it names would
        // end the demo with an error (a "Part" value that selects no effect).
        bool stopsTheDemo = false;
    };

    struct Document
    {
        // The source exactly as read, split at each '\n' (a final newline leaves an empty last
        // line), so that lines[n - 1] is line n and Text() gives back the same bytes: an editor
        // replaces only the lines it changed.
        std::vector<std::string> lines;
        // The comment block that opens the source, without its '#' marks, one line per line.
        std::string header;
        std::vector<Section> sections; // in source order
        std::vector<Track> tracks;     // in source order, names distinct
        // What the last parse of these lines found, errors and warnings, as Parse reports them.
        std::vector<Diagnostic> diagnostics;

        // The track of that exact name, or null.
        const Track* Find(const std::string& name) const;
        // The source text, byte for byte.
        std::string Text() const;
        std::size_t KeyCount() const;
    };

    // Parses a source. Every error is reported, each once, and the tracks keep only their
    // correct keys; a track line that is wrong opens no track. Warnings (CheckAgainstDemo)
    // follow the errors.
    Document Parse(const std::string& text, std::vector<Diagnostic>& diagnostics);
    bool HasErrors(const std::vector<Diagnostic>& diagnostics);
    // "FILE:LINE: error: MESSAGE" (or "warning"), as compilers write it.
    std::string Format(const std::string& fileName, const Diagnostic& diagnostic);

    // Warnings for what compiles but the demo would not play as written: a track name the demo
    // never asks for (with the closest one it does), a key after the demo's end, a source with none
    // of the demo's tracks, and a "Part" value the demo reaches that selects no effect (at the key
    // that holds or leads to it; marked stopsTheDemo).
    std::vector<Diagnostic> CheckAgainstDemo(const Document& document);
    // The diagnostics that writing track files for the demo refuses: errors, and warnings marked
    // stopsTheDemo.
    bool StopsTheDemo(const std::vector<Diagnostic>& diagnostics);

    // The bytes of a track file: little-endian int32 key count, then per key int32 row, float32
    // value and int8 interpolation, packed.
    std::string TrackFileBytes(const Track& track);
    // The keys as the player holds them, for putting a recompiled track into a running device
    // without a file; the same keys SyncTrack::Load reads from TrackFileBytes.
    std::vector<TrackKey> PlayerKeys(const Track& track);
    // Writes every track to DIRECTORY/_NAME.track, creating the directory if missing; all of them or
    // none, as WriteSourceAndTracks. False with a reason naming the path.
    bool WriteTrackFiles(const Document& document, const std::string& directory, std::string& why);
    // Writes the source to sourcePath (unless empty) and every track to DIRECTORY/_NAME.track (unless
    // empty) as one change: each file is written and flushed beside its place first, and all are
    // renamed only when all are written, so a failure leaves every old file, the source's too. A
    // source that is read-only, or whose owner a new file could not keep, is refused; the source
    // keeps its permissions and owner, and a link to it stays a link. A write stopped on its way (a
    // kill, a crash) is finished, or its temporaries removed, by the next write into the same
    // folders. False with a reason naming the path.
    bool WriteSourceAndTracks(const Document& document, const std::string& sourcePath, const std::string& directory,
                              std::string& why);
    // Finishes, or clears away, what a WriteSourceAndTracks stopped on its way left beside
    // sourcePath and in directory (either may be empty). Every write does this first; a reader
    // calls it before reading the source, so that it reads the one last saved.
    void FinishInterruptedWrite(const std::string& sourcePath, const std::string& directory);

    // The largest source read: far beyond a choreography, well short of exhausting memory.
    constexpr std::size_t maxSourceBytes = std::size_t(16) << 20;
    // Reads a source file whole; refuses a directory, a FIFO, a device or one above
    // maxSourceBytes. False with a reason naming the path.
    bool ReadSource(const std::string& path, std::string& text, std::string& why);

    // Positions and values as the source writes them.
    std::string BarBeat(std::int32_t row);      // "12:2.5" for row 364; a negative row as a number
    std::string DescribeRow(std::int32_t row);  // "row 364 (12:2.5)"
    bool ParsePosition(const std::string& text, std::int32_t& row, std::string& why);
    std::string ValueText(float value);         // the shortest text that reads back as value
    bool ParseValue(const std::string& text, float& value, std::string& why);
    bool ParseInterpolation(const std::string& text, KeyType& type, std::string& why); // "step" ... "ramp"
    const char* InterpolationWord(KeyType type); // "step" ... "ramp"; null for an unknown type
    // A key line as the tools write one: indented, position, value and interpolation in columns,
    // no comment, no newline ("    12:2.5     1              linear").
    std::string KeyLine(const Key& key);
    // NAME in double quotes, with '"' and '\' escaped as the source needs them.
    std::string QuotedName(const std::string& name);
}
