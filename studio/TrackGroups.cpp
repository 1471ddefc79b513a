// TrackGroups: DemoTracks::groups, kept to the tracks the source holds.
#include "TrackGroups.h"

#include <algorithm>

#include "DemoTracks.h"

// Lookups are linear in present. Every group in DemoTracks::groups is returned, even when none of
// its tracks is present. grouped holds every known name, present or not, so only unknown names
// reach "other": present {"camera.x", "fog"} with only camera.x known puts fog alone in "other".
std::vector<TrackGroup> GroupTracks(const std::vector<std::string>& present)
{
    auto isPresent = [&](const std::string& name) {
        return std::find(present.begin(), present.end(), name) != present.end();
    };
    std::vector<TrackGroup> groups;
    std::vector<std::string> grouped;
    for (const DemoTracks::TrackGroup& group : DemoTracks::groups)
    {
        TrackGroup kept{group.name, {}};
        for (const char* const* track = group.tracks; track != group.tracks + group.count; ++track)
        {
            const std::string name = *track;
            grouped.push_back(name);
            if (isPresent(name))
                kept.tracks.push_back(name);
        }
        groups.push_back(std::move(kept));
    }
    TrackGroup other{"other", {}};
    for (const std::string& name : present)
        if (std::find(grouped.begin(), grouped.end(), name) == grouped.end())
            other.tracks.push_back(name);
    if (!other.tracks.empty())
        groups.push_back(std::move(other));
    return groups;
}
