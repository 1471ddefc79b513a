// TrackGroups: the demo's tracks by what they move (camera, scene, overlays, post-processing),
// for the tracks panel and the row view to show and hide together. A track the demo does not
// know falls in a last group of its own, so nothing the source holds goes unseen.
#pragma once

#include <string>
#include <vector>

struct TrackGroup
{
    std::string name;
    std::vector<std::string> tracks; // in the order the panels list them
};

// The groups of the demo's forty tracks, then "other" with the rest of `present` (in its
// order) when there is any; each group keeps only the tracks in `present`.
std::vector<TrackGroup> GroupTracks(const std::vector<std::string>& present);
