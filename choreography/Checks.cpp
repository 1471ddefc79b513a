// What compiles but would not play as written: names the demo never reads, keys it never reaches,
// no track of the demo at all, and a scene part that is not there. Warnings only: a source may hold
// tracks for a later version of the demo; the scene part is marked as one the demo stops on.
#include "Choreography.h"

#include "DemoTracks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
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

    // The demo truncates "Part" toward zero into its list of effects, which holds one: a value that
    // is not above -1 and below 1 (NaN included) selects none, and the demo stops with an error.
    bool SelectsNoEffect(float value) { return !(value > -1.0f && value < 1.0f); }
    constexpr int effectCount = 1;

    // Each value the demo reaches on "Part" that selects no effect, at the key that holds it or that
    // the curve moves toward. Between keys a curve is monotone, so the values at row 0, at the end
    // and at every key between them bound all the values played.
    void CheckPart(const Choreography::Track& track, std::vector<Choreography::Diagnostic>& warnings)
    {
        using Choreography::Diagnostic;
        if (track.keys.empty())
            return;
        std::vector<TrackKey> keys = Choreography::PlayerKeys(track);
        SyncTrack player{nullptr, keys.data(), std::int32_t(keys.size())};
        std::vector<double> rows = {0.0, DemoTracks::endRow};
        for (const TrackKey& key : keys)
            if (key.row > 0 && key.row < DemoTracks::endRow)
                rows.push_back(key.row);
        std::sort(rows.begin(), rows.end());
        std::vector<bool> said(keys.size(), false);
        for (double row : rows)
        {
            float value = player.GetValueAt(row);
            if (!SelectsNoEffect(value))
                continue;
            int at = player.FindKey(int(std::floor(row)));
            std::size_t k = at < 0 ? 0 : std::size_t(at);
            // Between two keys the one moved toward is the cause, unless this one holds the value.
            if (k + 1 < keys.size() && keys[k].row != row && keys[k].type != KeyType::Step &&
                SelectsNoEffect(keys[k + 1].value))
                ++k;
            if (said[k])
                continue;
            said[k] = true;
            char reached[96];
            std::snprintf(reached, sizeof reached, "%.2f s", DemoTracks::SecondsAtRow(row));
            Diagnostic warning{Diagnostic::Severity::warning, track.keys[k].line,
                               "\"Part\" " + Choreography::ValueText(keys[k].value) + " at " +
                                   Choreography::DescribeRow(keys[k].row) + " selects no effect: the demo has " +
                                   std::to_string(effectCount) + ", number 0 (a value above -1 and below 1), and stops "
                                   "with an error at " + reached};
            warning.stopsTheDemo = true;
            warnings.push_back(warning);
        }
    }
}

bool Choreography::StopsTheDemo(const std::vector<Diagnostic>& diagnostics)
{
    return std::any_of(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& diagnostic) {
        return diagnostic.severity == Diagnostic::Severity::error || diagnostic.stopsTheDemo;
    });
}

std::vector<Choreography::Diagnostic> Choreography::CheckAgainstDemo(const Document& document)
{
    std::vector<Diagnostic> warnings;
    char end[64];
    std::snprintf(end, sizeof end, "%.1f s, row %.2f", DemoTracks::endSeconds, DemoTracks::endRow);
    bool anyKnown = false;
    for (const Track& track : document.tracks)
    {
        bool known = std::any_of(std::begin(DemoTracks::all), std::end(DemoTracks::all),
                                 [&](const char* name) { return track.name == name; });
        anyKnown = anyKnown || known;
        if (track.name == DemoTracks::part)
            CheckPart(track, warnings);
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
    if (!anyKnown)
        warnings.push_back({Diagnostic::Severity::warning, 1,
                            "none of the demo's " + std::to_string(DemoTracks::trackCount) +
                                " tracks is here: every track of the demo reads as 0"});
    return warnings;
}
