// ChoreographySource: the choreography source compiled in process, for the studio to put
// its tracks into the running demo and its sections on the timeline. Plain data out; a
// source with errors gives its problems (FILE:LINE) and nothing else.
#pragma once

#include <string>
#include <vector>

#include "Problems.h"
#include "Sections.h"
#include "SyncDevice.h"

struct CompiledTrack
{
    std::string name;
    std::vector<TrackKey> keys;
};

struct CompiledChoreography
{
    std::vector<CompiledTrack> tracks;
    std::vector<Section> sections;
};

// True with every track and section of the source at path; false with its errors.
// endRow: where the last section ends (the end of the production).
bool CompileChoreography(const std::string& path, double endRow, CompiledChoreography& compiled,
                         std::vector<Problem>& problems);
