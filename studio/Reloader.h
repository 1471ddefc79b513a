// Reloader: what a changed shader or image means for the running demo. A shader rebuilds every
// program made from it, an image or the sky its texture (through the engine's asset registry),
// with the demo's GL context current. (Track files are the studio's tracks', the choreography
// source the edit session's.) Whatever fails keeps the last good version running and is
// recorded in Problems under the file's name; a later good version clears it. Holds a
// reference only.
#pragma once

#include <string>

#include "Problems.h"

class Reloader
{
public:
    explicit Reloader(Problems& problems);

    // Acts on one changed file ("Data/Blit.frag"); true when the picture may have changed.
    bool Apply(const std::string& path);

private:
    bool ApplyShader(const std::string& path, unsigned type);
    bool ApplyAsset(const std::string& path);

    Problems& problems;
};
