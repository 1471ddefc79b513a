// kelvorandum-synth: renders a text score to a 44.1 kHz 16-bit stereo WAV, the same bytes on
// every run. Holds the whole song in memory and writes it only when it is complete: bad options
// or a bad score exit with 2 (a score error as "file:line: message" on stderr), a failed write
// with 1; neither leaves a file.
#include "CommandLine.h"
#include "Onsets.h"
#include "Render.h"
#include "Score.h"
#include "Wav.h"

#include "Zemb/Exception.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    // The usage text for --help and for usage errors. It lists the exit codes 0, 1 and 2 that main
    // returns below.
    const char* const usage =
        "Usage: kelvorandum-synth [--levels] SCORE OUT.wav\n"
        "       kelvorandum-synth --check SCORE\n"
        "       kelvorandum-synth --events SCORE\n"
        "       kelvorandum-synth --help | --version\n"
        "\n"
        "Renders SCORE, a text score (tempo, instruments, patterns, sections), to OUT.wav:\n"
        "44.1 kHz, 16-bit, stereo. Everything is synthesised; the output depends only on the\n"
        "score, so every run writes the same bytes. Prints the sections with their bars and times.\n"
        "\n"
        "  --check   parse and check SCORE, print its sections, write nothing\n"
        "  --events  print every note onset in time order, one a line, tab-separated: seconds,\n"
        "            bar:beat, voice, pitch (or \"hit\"), velocity; write nothing\n"
        "  --levels  also print each instrument's peak and RMS in the mix, before the master stage\n"
        "  --help    show this text\n"
        "  --version show the version\n"
        "\n"
        "Exit status: 0 done, 1 OUT.wav could not be written, 2 bad arguments or a bad score\n"
        "(reported as SCORE:LINE: message). On an error no output file is left.\n";

    // Prints the score header, then one row per section. Times are sample positions divided by the
    // sample rate, so a section that starts at sample 88200 prints as 2.000 s. firstBar counts
    // from 0 but bars are shown from 1: firstBar 0 with 8 bars prints as "bars 1-8".
    void PrintSections(const Synth::Score& score)
    {
        std::printf("%s: %.6g BPM, %d/4, %.3f s\n", score.path.c_str(), score.tempo, score.beatsPerBar,
                    static_cast<double>(score.TotalSamples()) / Synth::sampleRate);
        for (const Synth::Section& section : score.sections)
        {
            // A section ends at the first sample of the bar after it, so neighbouring sections
            // print the same boundary time.
            double start = static_cast<double>(score.SampleAt(section.firstBar)) / Synth::sampleRate;
            double end =
                static_cast<double>(score.SampleAt(section.firstBar + section.bars)) / Synth::sampleRate;
            std::printf("  %-12s bars %3d-%-3d %8.3f s - %8.3f s\n", section.name.c_str(),
                        section.firstBar + 1, section.firstBar + section.bars, start, end);
        }
    }

    // Score errors read "SCORE:LINE: message"; one about the whole file has no line.
    void PrintError(const Zemb::Exception& error)
    {
        // A line of 0 or less marks an error about the whole file, which is printed without a line
        // number.
        if (error.GetLine() > 0)
            std::fprintf(stderr, "kelvorandum-synth: %s:%d: %s\n", error.GetFile().CStr(), error.GetLine(),
                         error.GetMessage().CStr());
        else
            std::fprintf(stderr, "kelvorandum-synth: %s: %s\n", error.GetFile().CStr(),
                         error.GetMessage().CStr());
    }
} // namespace

int main(int argc, char** argv)
{
    const char* const tool = "kelvorandum-synth";
    // The ids start at 256 so they cannot clash with the code of any single-character option.
    enum
    {
        checkOption = 256,
        levelsOption,
        eventsOption,
    };
    CommandLine::Parser parser(tool, usage, {{"check", false, checkOption}, {"levels", false, levelsOption}, {"events", false, eventsOption}}, argc,
                               argv);
    bool check = false, levels = false, events = false;
    // Each calls back only for the three declared ids, so any id that is neither check nor levels
    // is events.
    const int taken = parser.Each([&](int id, const char*) {
        (id == checkOption ? check : id == levelsOption ? levels : events) = true;
        return CommandLine::proceed;
    });
    // Help, version and bad options end the run here with the parser's own status.
    if (taken != CommandLine::proceed)
        return taken;
    const std::vector<std::string> operands = parser.Operands();
    if (check && events)
        return CommandLine::BadUsage(tool, "--check and --events are two listings: pick one");
    const char* const listing = check ? "--check" : events ? "--events" : nullptr;
    if (listing && levels)
        return CommandLine::BadUsage(tool, std::string(listing) + " writes nothing, so it takes no --levels");
    // A listing needs only SCORE; rendering needs SCORE and OUT.wav.
    if (operands.size() != (listing ? 1u : 2u))
        return CommandLine::BadUsage(tool, listing ? std::string(listing) + " takes one SCORE" : "expected SCORE and OUT.wav");

    Synth::Score score;
    try
    {
        // The score is loaded before anything is printed, so a score error exits with 2 and
        // produces no other output.
        score = Synth::LoadScore(operands[0]);
    }
    catch (const Zemb::Exception& error)
    {
        PrintError(error);
        return 2;
    }
    // --events returns before PrintSections, so stdout holds only the onset lines.
    if (events)
    {
        std::fputs(Synth::FormatOnsets(score, Synth::ListOnsets(score)).c_str(), stdout);
        return 0;
    }
    PrintSections(score);
    if (check)
        return 0;

    const char* out = operands[1].c_str();
    std::vector<Synth::Level> measured;
    // Levels are measured only on request. With nullptr, measured stays empty and the loop below
    // prints nothing.
    Synth::Stereo song = Synth::Render(score, levels ? &measured : nullptr);
    for (const Synth::Level& level : measured)
        std::printf("  %-12s peak %7.2f dB  rms %7.2f dB\n", level.name.c_str(), level.peakDb, level.rmsDb);
    try
    {
        Synth::WriteWav(out, song);
    }
    catch (const Zemb::Exception& error)
    {
        // A write error is reported with its message only and exits with 1.
        std::fprintf(stderr, "kelvorandum-synth: %s\n", error.GetMessage().CStr());
        return 1;
    }
    double peak = Synth::Peak(song);
    // The peak is converted to dBFS as 20·log10(peak), so a peak of 0.5 prints -6.02. Silence
    // would give minus infinity, so it prints -200 instead.
    std::printf("wrote %s: peak %.2f dBFS\n", out, peak > 0.0 ? 20.0 * std::log10(peak) : -200.0);
    return 0;
}
