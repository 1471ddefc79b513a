// ChoreographyCompiler: the narrow interface through which the studio turns the
// choreography source into tracks while the demo runs. What stands behind it today is the
// track tool itself, run on a scratch folder (TrackToolCompiler); an in-process parser can
// take its place without the studio noticing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Problems.h"
#include "SyncDevice.h"

struct CompiledTrack
{
    std::string name;
    std::vector<TrackKey> keys;
};

// True with every track of the source; false with its problems (FILE:LINE), and no tracks.
using ChoreographyCompiler =
    std::function<bool(const std::string& sourcePath, std::vector<CompiledTrack>& tracks, std::vector<Problem>& problems)>;

// Runs the track compiler at toolPath ("build/kelvorandum-tracks") into a scratch folder and
// reads back the track files it wrote.
ChoreographyCompiler TrackToolCompiler(const std::string& toolPath);
