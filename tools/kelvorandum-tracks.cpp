// kelvorandum-tracks: compiles one choreography source (all sync tracks of the demo, on the musical
// beat grid) into the binary track files the demo reads, and dumps a track file back as text.
// Bad input is reported as FILE:LINE and writes nothing; output files appear only after a clean parse.
// The source format is described in choreography/Choreography.h and in the usage text below.
#include "Choreography.h"
#include "CommandLine.h"
#include "RegularFile.h"
#include "SyncDevice.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    const char tool[] = "kelvorandum-tracks";

    const char usageText[] =
        "Usage: kelvorandum-tracks [--out DIR] [--check] SOURCE\n"
        "       kelvorandum-tracks --dump FILE.track...\n"
        "       kelvorandum-tracks --help | --version\n"
        "\n"
        "Compiles the choreography SOURCE into one binary track file per track, DIR/_NAME.track\n"
        "(DIR is Data by default and is created if missing). Nothing is written unless the whole\n"
        "source is correct; every error is reported as SOURCE:LINE.\n"
        "\n"
        "  --out DIR   write the track files into DIR\n"
        "  --check     parse and report only; write nothing\n"
        "  --dump      print track files as source text (rows and bar:beat shown)\n"
        "  --help      show this text\n"
        "  --version   show the version\n"
        "\n"
        "Source format. The music runs at 140 BPM: a beat is 8 rows, a bar is 4 beats (32 rows),\n"
        "a second is 56/3 rows. '#' starts a comment; blank lines and indentation are free.\n"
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
        "A track the demo does not read, or a key after its end (65 s, row 1213.33), is\n"
        "reported as a warning and compiled all the same.\n"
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
        "Exit status: 0 done, 1 a file could not be read or written (a directory, a FIFO, a device\n"
        "or a file over 16 MiB is not read), 2 bad options or bad source.\n";

    enum ExitCode
    {
        ExitDone = CommandLine::done,
        ExitFileError = CommandLine::failed,
        ExitBadInput = CommandLine::badUsage, // bad options, and a bad source too
    };

    int Compile(const std::string& sourcePath, const std::string& outDir, bool checkOnly)
    {
        std::string text, why;
        if (!Choreography::ReadSource(sourcePath, text, why))
        {
            std::fprintf(stderr, "error: %s\n", why.c_str());
            return ExitFileError;
        }
        std::vector<Choreography::Diagnostic> diagnostics;
        Choreography::Document document = Choreography::Parse(text, diagnostics);
        for (const Choreography::Diagnostic& diagnostic : diagnostics)
            std::fprintf(stderr, "%s\n", Choreography::Format(sourcePath, diagnostic).c_str());
        if (Choreography::HasErrors(diagnostics))
            return ExitBadInput;
        if (checkOnly)
        {
            std::printf("%s: %zu tracks, %zu keys\n", sourcePath.c_str(), document.tracks.size(), document.KeyCount());
            return ExitDone;
        }
        if (!Choreography::WriteTrackFiles(document, outDir, why))
        {
            std::fprintf(stderr, "error: %s\n", why.c_str());
            return ExitFileError;
        }
        std::printf("%s: wrote %zu tracks, %zu keys to %s\n", sourcePath.c_str(), document.tracks.size(),
                    document.KeyCount(), outDir.c_str());
        return ExitDone;
    }

    // The track name a file stands for: its file name without the leading '_' and the ".track".
    std::string NameOfFile(const std::string& path)
    {
        std::size_t slash = path.find_last_of('/');
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::string suffix = ".track";
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            name.erase(name.size() - suffix.size());
        if (!name.empty() && name[0] == '_')
            name.erase(0, 1);
        return name;
    }

    // Prints one track file as source text, as the demo's player reads it, with notes on damage.
    int Dump(const std::string& path)
    {
        // Read first for a clear refusal: the player treats a file it cannot read as having no keys.
        std::string bytes;
        RegularFile::Result read = RegularFile::Read(path.c_str(), maxTrackFileBytes, bytes);
        SyncTrack track{};
        if (!read.Ok() || track.Load(path.c_str()) != 0)
        {
            std::fprintf(stderr, "error: cannot read \"%s\": %s\n", path.c_str(),
                         (read.Ok() ? "it changed while being read" : read.Reason(maxTrackFileBytes)).c_str());
            return ExitFileError;
        }
        std::printf("# %s: %d keys\n", path.c_str(), track.keyCount);
        if (bytes.size() != 4 + 9 * std::size_t(track.keyCount) || bytes.size() < 4)
            std::printf("# damaged: %zu bytes; the demo reads the %d complete keys below\n", bytes.size(),
                        track.keyCount);
        std::printf("track %s\n", Choreography::QuotedName(NameOfFile(path)).c_str());
        for (std::int32_t k = 0; k < track.keyCount; ++k)
        {
            const TrackKey& key = track.keys[k];
            std::string line = Choreography::KeyLine({key.row, key.value, key.type, 0});
            std::printf("%-37s # row %d%s\n", line.c_str(), key.row,
                        k > 0 && key.row <= track.keys[k - 1].row ? ", out of order" : "");
        }
        std::free(track.keys);
        return ExitDone;
    }
}

int main(int argc, char** argv)
{
    enum
    {
        optionOut = 256, // above any short option letter, below the ids CommandLine keeps for itself
        optionCheck,
        optionDump,
    };
    // -h answers like --help, as it always has: listed first, it wins getopt's match of "help".
    CommandLine::Parser parser(tool, usageText,
                               {{"help", false, 'h'},
                                {"out", true, optionOut},
                                {"check", false, optionCheck},
                                {"dump", false, optionDump}},
                               argc, argv);
    std::string outDir = "Data";
    bool checkOnly = false;
    bool dump = false;
    int id;
    const char* value;
    for (;;)
    {
        CommandLine::Parser::Result result = parser.Next(id, value);
        if (result == CommandLine::Parser::Result::end)
            break;
        if (result == CommandLine::Parser::Result::exitDone)
            return ExitDone;
        if (result == CommandLine::Parser::Result::exitBad)
            return ExitBadInput;
        switch (id)
        {
        case 'h':
            std::fputs(usageText, stdout);
            return ExitDone;
        case optionOut:
            outDir = value;
            break;
        case optionCheck:
            checkOnly = true;
            break;
        case optionDump:
            dump = true;
            break;
        }
    }
    std::vector<std::string> files = parser.Operands();
    if (outDir.empty())
        return CommandLine::BadUsage(tool, "--out needs a directory");

    if (dump)
    {
        if (files.empty())
            return CommandLine::BadUsage(tool, "--dump needs at least one track file");
        int result = ExitDone;
        for (const std::string& file : files)
            if (Dump(file) != ExitDone)
                result = ExitFileError;
        return result;
    }
    if (files.size() != 1)
        return CommandLine::BadUsage(tool, files.empty() ? "no source file given" : "give exactly one source file");
    return Compile(files[0], outDir, checkOnly);
}
