// Reloader: what a changed asset means for the running demo. A shader rebuilds every program
// made from it, an image or the sky its texture (through the engine's asset registry); a
// track file in Data/ replaces that track's keys. (The choreography source is the edit
// session's.) Whatever fails keeps the last good version running and is recorded in Problems
// under the file's name; a later good version clears it. Holds references only.
#pragma once

#include <string>

#include "Problems.h"

struct SyncDevice;

class Reloader
{
public:
    Reloader(Problems& problems, SyncDevice& device);

    // Acts on one changed file ("Data/Blit.frag"); true when the picture may have changed.
    bool Apply(const std::string& path);

private:
    bool ApplyShader(const std::string& path, unsigned type);
    bool ApplyAsset(const std::string& path);
    bool ApplyTrackFile(const std::string& path, const std::string& name);

    Problems& problems;
    SyncDevice& device;
};
