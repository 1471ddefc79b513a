// Fuzzes the choreography parser with any text. Whatever it is, the document gives the text back
// byte for byte; when it parses cleanly, rows increase within every track, the track files have
// their exact size, and every key written back as a key line reads as the same key.
#include "Choreography.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
    void Check(bool holds)
    {
        if (!holds)
            __builtin_trap();
    }

    void CheckKeyLineReadsBack(const Choreography::Key& key)
    {
        std::vector<Choreography::Diagnostic> diagnostics;
        Choreography::Document document = Choreography::Parse("track \"K\"\n" + KeyLine(key) + "\n", diagnostics);
        Check(!Choreography::HasErrors(diagnostics));
        Check(document.tracks.size() == 1 && document.tracks[0].keys.size() == 1);
        const Choreography::Key& read = document.tracks[0].keys[0];
        Check(read.row == key.row && read.value == key.value && read.type == key.type);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Choreography::Diagnostic> diagnostics;
    Choreography::Document document = Choreography::Parse(text, diagnostics);
    Check(document.Text() == text);
    for (const Choreography::Diagnostic& diagnostic : diagnostics)
        Check(diagnostic.line >= 1 && std::size_t(diagnostic.line) <= document.lines.size() &&
              !Format("f", diagnostic).empty());
    if (Choreography::HasErrors(diagnostics))
        return 0;
    for (const Choreography::Track& track : document.tracks)
    {
        Check(Choreography::TrackFileBytes(track).size() == 4 + 9 * track.keys.size());
        for (std::size_t k = 0; k < track.keys.size(); ++k)
        {
            Check(k == 0 || track.keys[k - 1].row < track.keys[k].row);
            CheckKeyLineReadsBack(track.keys[k]);
        }
    }
    return 0;
}
