// ScrubVoice: what the playhead sounds like while it moves over stopped music (dragged, or
// shuttled at a speed the player cannot play): short grains of the music where it is, each faded
// in and out so that the joins never click, played by the paused music player itself, whose
// position stays where it is. Owns nothing; the player outlives it. Without a player it is
// silent. Called from the interface's thread only.
#pragma once

#include <string>
#include <vector>

#include "DecodedMusic.h"

class FmodAudio;

class ScrubVoice
{
public:
    // How long a grain lasts: long enough to hear a note's pitch, short enough to follow the hand.
    static constexpr double grainSeconds = 0.075;

    // player: the demo's paused music player, or null.
    explicit ScrubVoice(FmodAudio* player);

    // Each interface frame while the playhead moves over stopped music: a grain of music at
    // seconds once the player is nearly through the last one, if the playhead moved since.
    void Follow(const DecodedMusic& music, double seconds);
    // The playhead stopped moving: the next move is heard at once.
    void Stop() { lastGrainSeconds = -1.0; }

    int Grains() const { return grains; }
    double LastGrainSeconds() const { return lastGrainSeconds; }

    // grainSeconds of music from seconds on, interleaved, with raised-cosine fades; silence
    // where it runs outside the music.
    static std::vector<short> Grain(const DecodedMusic& music, double seconds);

private:
    FmodAudio* player;
    int grains = 0;
    double lastGrainSeconds = -1.0;
};
