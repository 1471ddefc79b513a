// ChoreographySource: the choreography library does the reading, parsing and checking; this
// only turns its results into the studio's terms.
#include "ChoreographySource.h"

#include "Choreography.h"

bool CompileChoreography(const std::string& path, double endRow, CompiledChoreography& compiled,
                         std::vector<Problem>& problems)
{
    // Both outputs are reset first, so a false return carries no tracks or sections left over from
    // an earlier call.
    compiled = CompiledChoreography{};
    problems.clear();
    std::string text;
    std::string why;
    if (!Choreography::ReadSource(path, text, why))
    {
        problems.push_back(Problem{path, 0, why});
        return false;
    }
    std::vector<Choreography::Diagnostic> diagnostics;
    Choreography::Document document = Choreography::Parse(text, diagnostics);
    // Only diagnostics of error severity stop the compile and reach problems. Warnings alone let
    // it go on and are dropped.
    if (Choreography::HasErrors(diagnostics))
    {
        for (const Choreography::Diagnostic& diagnostic : diagnostics)
            if (diagnostic.severity == Choreography::Diagnostic::Severity::error)
                problems.push_back(Problem{path, diagnostic.line, diagnostic.message});
        return false;
    }
    for (const Choreography::Track& track : document.tracks)
    {
        CompiledTrack out{track.name, {}};
        for (const Choreography::Key& key : track.keys)
            out.keys.push_back(TrackKey{key.row, key.value, key.type});
        compiled.tracks.push_back(std::move(out));
    }
    // Each section runs to the row of the section listed after it, and the last one runs to
    // endRow. For example, sections at rows 0 and 64 with endRow 256 give 0 to 64 and 64 to 256.
    for (size_t i = 0; i < document.sections.size(); ++i)
    {
        double next = i + 1 < document.sections.size() ? document.sections[i + 1].row : endRow;
        compiled.sections.push_back(Section{document.sections[i].name, static_cast<double>(document.sections[i].row), next});
    }
    return true;
}
