// The sync-track player: a device that owns named keyframe tracks, loads each from its own file on
// first request and evaluates it at a fractional row. Plain records; everything lives until the process
// ends (Destroy exists for tests and tools). No exceptions: failures are return values or empty tracks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The largest track file a track reads: about 1.9 million keys, far beyond any choreography.
constexpr std::size_t maxTrackFileBytes = std::size_t(16) << 20;

// How a value moves from one key to the next. Stored as read from the file: numbers other than these
// four are kept and evaluate to 0 between their key and the next.
enum class KeyType : std::int32_t
{
    Step = 0,
    Linear = 1,
    Smooth = 2,
    Ramp = 3
};

struct TrackKey
{
    std::int32_t row;
    float value;
    KeyType type;
};

struct SyncTrack
{
    char* name;  // owned, compared byte for byte
    TrackKey* keys;  // owned; null when no key was read
    std::int32_t keyCount;

    // Reads the track file at path into this track: 0 when the file was read, 1 when it could not be:
    // missing, unreadable, not a regular file or above maxTrackFileBytes (the track is then left
    // untouched). A damaged file keeps only the keys read completely. When problem is given it says
    // why the file was not taken whole as the tools write it (unreadable, not a regular file, too
    // large, a size that does not match its count, rows out of order), and stays empty for a file
    // read whole and for a missing one, which by design is a track at 0.
    int Load(const char* path, std::string* problem = nullptr);
    // Index of the last key whose row is at or before row; -1 before the first key or without keys.
    int FindKey(int row) const;
    // The track's value at a fractional row; 0 for a track without keys.
    float GetValueAt(double row) const;
    // Replaces every key with a copy of count keys (rows ascending); none clears the track. False,
    // with the old keys kept, when memory for the copy cannot be had. The player never calls it:
    // hosts that edit or reload tracks while the demo runs do.
    bool SetKeys(const TrackKey* newKeys, std::int32_t count);

    // A track owns its name and keys: copies would share them.
    SyncTrack(const SyncTrack&) = delete;
    SyncTrack& operator=(const SyncTrack&) = delete;
};

struct SyncDevice
{
    char* base;  // owned prefix of every track file path
    SyncTrack** tracks;  // owned, in order of first request; null while empty
    std::int32_t trackCount;
    // Told of every track file that exists but was not taken whole, with Load's problem; null (the
    // default) keeps the device silent. The demo's clock sets it to a line on stderr.
    void (*report)(const char* path, const char* problem);

    // A new device with a private copy of base, or null without memory (or without a base).
    static SyncDevice* Create(const char* base);
    // Releases a device with all its tracks; accepts null. The demo never calls it.
    static void Destroy(SyncDevice* device);

    // Index of the first track named name, or -1.
    int FindTrack(const char* name) const;
    // The track named name, created and loaded from <base>_<name>.track on its first request only.
    // Never null: without memory it answers with a shared empty track that is not kept.
    SyncTrack* GetTrack(const char* name);
    // The keys of the named track replaced by a copy of these, the track made first if it never was
    // requested (so a later request does not read its file over them). False without memory.
    bool ReplaceKeys(const char* name, const TrackKey* newKeys, std::int32_t count);

    SyncDevice(const SyncDevice&) = delete;
    SyncDevice& operator=(const SyncDevice&) = delete;
};
