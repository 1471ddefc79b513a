// Reloader: what a changed file means for the running demo. A shader rebuilds every program
// made from it, an image or the sky its texture (through the engine's asset registry); a
// track file in Data/ replaces that track's keys; the choreography source is compiled in
// process and replaces the keys of every track it holds, and the timeline's sections. Whatever fails keeps the last good version
// running and is recorded in Problems under the file's name; a later good version clears it.
// Holds references only.
#pragma once

#include <string>

#include <vector>

#include "Problems.h"
#include "Sections.h"

struct SyncDevice;

class Reloader
{
public:
    // sections is refreshed whenever the choreography compiles; endRow ends its last section.
    Reloader(Problems& problems, SyncDevice& device, std::vector<Section>& sections, std::string choreographyPath,
             double endRow);

    // Acts on one changed file ("Data/Blit.frag"); true when the picture may have changed.
    bool Apply(const std::string& path);

    const std::string& ChoreographyPath() const { return choreographyPath; }

private:
    bool ApplyShader(const std::string& path, unsigned type);
    bool ApplyAsset(const std::string& path);
    bool ApplyTrackFile(const std::string& path, const std::string& name);
    bool ApplyChoreography();

    Problems& problems;
    SyncDevice& device;
    std::vector<Section>& sections;
    std::string choreographyPath;
    double endRow;
};
