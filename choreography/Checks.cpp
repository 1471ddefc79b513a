// What compiles but would not play as written: names the demo never reads and keys it never
// reaches. Warnings only: a source may hold tracks for a later version of the demo.
#include "Choreography.h"

#include "DemoTracks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace
{
    std::string Lower(const std::string& text)
    {
        std::string lower = text;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return lower;
    }

    // Edits (insert, delete, replace) from a to b, ignoring letter case: "eye yaw" is one from "EyeYaw".
    std::size_t EditDistance(const std::string& a, const std::string& b)
    {
        std::string x = Lower(a), y = Lower(b);
        std::vector<std::size_t> previous(y.size() + 1), next(y.size() + 1);
        for (std::size_t j = 0; j <= y.size(); ++j)
            previous[j] = j;
        for (std::size_t i = 1; i <= x.size(); ++i)
        {
            next[0] = i;
            for (std::size_t j = 1; j <= y.size(); ++j)
                next[j] = std::min({previous[j] + 1, next[j - 1] + 1, previous[j - 1] + (x[i - 1] != y[j - 1])});
            std::swap(previous, next);
        }
        return previous[y.size()];
    }

    const char* ClosestName(const std::string& name)
    {
        const char* closest = DemoTracks::all[0];
        std::size_t best = EditDistance(name, closest);
        for (const char* known : DemoTracks::all)
        {
            std::size_t distance = EditDistance(name, known);
            if (distance < best)
            {
                best = distance;
                closest = known;
            }
        }
        return closest;
    }
}

std::vector<Choreography::Diagnostic> Choreography::CheckAgainstDemo(const Document& document)
{
    std::vector<Diagnostic> warnings;
    char end[64];
    std::snprintf(end, sizeof end, "%.1f s, row %.2f", DemoTracks::endSeconds, DemoTracks::endRow);
    for (const Track& track : document.tracks)
    {
        bool known = std::any_of(std::begin(DemoTracks::all), std::end(DemoTracks::all),
                                 [&](const char* name) { return track.name == name; });
        if (!known)
            warnings.push_back({Diagnostic::Severity::warning, track.line,
                                "the demo has no track " + QuotedName(track.name) + "; the closest is " +
                                    QuotedName(ClosestName(track.name))});
        for (const Key& key : track.keys)
            if (key.row > DemoTracks::endRow)
                warnings.push_back({Diagnostic::Severity::warning, key.line,
                                    "key at " + DescribeRow(key.row) + " lies after the end of the demo (" + end +
                                        "): the demo ends before it"});
    }
    return warnings;
}
