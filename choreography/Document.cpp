// The document's own small operations and the form of a diagnostic.
#include "Choreography.h"

const Choreography::Track* Choreography::Document::Find(const std::string& name) const
{
    // Returns the first track of that name; a parse keeps names distinct, so there is at most one.
    for (const Track& track : tracks)
        if (track.name == name)
            return &track;
    return nullptr;
}

std::string Choreography::Document::Text() const
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        // A '\n' goes between lines, not after each, so {"a", ""} gives "a\n": the exact inverse
        // of splitting at every '\n'.
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    return text;
}

std::size_t Choreography::Document::KeyCount() const
{
    std::size_t keys = 0;
    for (const Track& track : tracks)
        keys += track.keys.size();
    return keys;
}

bool Choreography::HasErrors(const std::vector<Diagnostic>& diagnostics)
{
    for (const Diagnostic& diagnostic : diagnostics)
        if (diagnostic.severity == Diagnostic::Severity::error)
            return true;
    return false;
}

std::string Choreography::Format(const std::string& fileName, const Diagnostic& diagnostic)
{
    // For example "show.sync:12: warning: MESSAGE"; the line is 1-based, as Diagnostics keep it.
    return fileName + ":" + std::to_string(diagnostic.line) +
           (diagnostic.severity == Diagnostic::Severity::error ? ": error: " : ": warning: ") + diagnostic.message;
}
