// StudioTracks: the sync tracks as the interface sees them, for the curves the panels draw, and
// the one way new keys leave the interface for the running demo. Owns its own device, rooted
// where the demo's is ("Data/"): a track the studio never set is read from its file when first
// asked for, as the demo reads it. Every replacement is also handed to `published`, which carries it
// to the demo's tracks on the picture thread. Only the interface's thread uses it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Problems.h"
#include "SyncDevice.h"

class StudioTracks
{
public:
    using Publish = std::function<void(const std::string& track, const std::vector<TrackKey>& keys)>;

    // Throws Zemb::Exception without memory for the device.
    StudioTracks(const std::string& base, Publish published);
    ~StudioTracks();

    StudioTracks(const StudioTracks&) = delete;
    StudioTracks& operator=(const StudioTracks&) = delete;

    // The track's keys replaced, here and in the demo. False without memory; nothing changes then.
    bool Replace(const std::string& track, const std::vector<TrackKey>& keys);
    // The value the demo plays for the track at the row.
    float ValueAt(const std::string& track, double row) const;

    // A track file in Data/ ("Data/_Kel Fade.track") that another program changed: its keys are
    // taken in. True when they were; otherwise the track keeps its keys and the problem is in
    // problems under the file's path. Paths of other files are not track files: false, untouched.
    static bool IsTrackFile(const std::string& path);
    bool ReloadTrackFile(const std::string& path, Problems& problems);

private:
    SyncDevice* device;
    Publish published;
};
