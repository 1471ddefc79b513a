// StudioTracks: a track file is read whole before anything is replaced, so a file cut short by
// the program writing it changes nothing.
#include "StudioTracks.h"

#include <cstdlib>

#include "Zemb/Exception.h"

namespace
{
    // A track's name is what lies between this prefix and the suffix: "Data/_Kel Fade.track" names
    // "Kel Fade".
    const std::string trackPrefix = "Data/_";
    const std::string trackSuffix = ".track";
}

StudioTracks::StudioTracks(const std::string& base, Publish published)
    : device(SyncDevice::Create(base.c_str())), published(std::move(published))
{
    if (device == nullptr)
        ZEMB_THROW("No memory for the studio's tracks");
}

StudioTracks::~StudioTracks()
{
    SyncDevice::Destroy(device);
}

bool StudioTracks::Replace(const std::string& track, const std::vector<TrackKey>& keys)
{
    // The demo is told only after this device took the keys, so a refused replacement changes
    // neither side.
    if (!device->ReplaceKeys(track.c_str(), keys.data(), static_cast<std::int32_t>(keys.size())))
        return false;
    if (published)
        published(track, keys);
    return true;
}

float StudioTracks::ValueAt(const std::string& track, double row) const
{
    return device->GetTrack(track.c_str())->GetValueAt(row);
}

bool StudioTracks::IsTrackFile(const std::string& path)
{
    // The strict comparison demands at least one character of name, so "Data/_.track" is not a
    // track file.
    return path.size() > trackPrefix.size() + trackSuffix.size() && path.compare(0, trackPrefix.size(), trackPrefix) == 0 &&
           path.compare(path.size() - trackSuffix.size(), trackSuffix.size(), trackSuffix) == 0;
}

bool StudioTracks::ReloadTrackFile(const std::string& path, Problems& problems)
{
    if (!IsTrackFile(path))
        return false;
    std::string name = path.substr(trackPrefix.size(), path.size() - trackPrefix.size() - trackSuffix.size());
    // The file is loaded into a separate track, so a failed or partial read leaves the device's
    // keys as they were.
    SyncTrack track{nullptr, nullptr, 0};
    if (track.Load(path.c_str()) != 0)
    {
        problems.Set(path, {Problem{path, 0, "could not be read; the track keeps its keys"}});
        return false;
    }
    // The keys are copied out before the loaded buffer is freed.
    std::vector<TrackKey> keys(track.keys, track.keys + track.keyCount);
    std::free(track.keys);
    if (!Replace(name, keys))
    {
        problems.Set(path, {Problem{path, 0, "no memory for the new keys; the track keeps its old ones"}});
        return false;
    }
    // A success clears any earlier failure reported for this file.
    problems.Clear(path);
    return true;
}
