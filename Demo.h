// Demo: the timeline of the run. Owns the music player and the list of effects (not the
// effects); construction loads everything and starts the music last, Update draws one
// frame and returns false once the clock reaches the production's end. Throws Zemb::Exception on
// a failed load, a bad "Part" value or a GL error after a frame.
#pragma once

#include "Effect.h"
#include "FmodAudio.h"
#include "Zemb/List.h"

class Demo
{
public:
    Demo();
    ~Demo();

    // Whether construction draws every pass once before the music starts, so the first frame
    // shows a time near 0 even when the driver compiles at first draw. Benchmarks turn it off
    // to measure what it saves.
    static bool warmUpBeforeMusic;

    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    virtual bool Update();

    // The music player, for tools that drive the clock themselves (the capture tool).
    Audio& GetAudio() { return audio; }

private:
    FmodAudio audio;
    Zemb::List<Effect*> effects;
};
