// TrackGroups: the demo's own grouping of DemoTracks.h, written out once here.
#include "TrackGroups.h"

#include <algorithm>

#include "DemoTracks.h"

std::vector<TrackGroup> GroupTracks(const std::vector<std::string>& present)
{
    using namespace DemoTracks;
    const std::vector<TrackGroup> demo = {
        {"camera", {eyeYaw, eyePitch, eyeRoll, eyeOffsetX, eyeOffsetY, eyeOffsetZ, eyeDistance}},
        {"scene", {part, rotationTime, rotationMix, skyboxMix, color, aoFactor, cutouts, slashes, planeDistance}},
        {"overlays", {morvaneFade, t0mbelFade, pell00rFade, notFade, optimizeFade, atFade, functionFade, tjueFade,
                      fuckingFade, tolvFade, kelFade, vorFade, anFade, dumFade, butterflyFade, endLogoFade, lameFade}},
        {"post-processing", {perkProcMix, bloomDry, bloomWet, distortion, distortion2, flash, invert}},
    };
    auto isPresent = [&](const std::string& name) {
        return std::find(present.begin(), present.end(), name) != present.end();
    };
    std::vector<TrackGroup> groups;
    std::vector<std::string> grouped;
    for (const TrackGroup& group : demo)
    {
        TrackGroup kept{group.name, {}};
        for (const std::string& name : group.tracks)
        {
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
