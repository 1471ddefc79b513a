// The one clock the studio's timings are read on: seconds on SDL's performance counter, the
// monotonic clock the music player's position runs on too.
#pragma once

#include <SDL.h>

inline double SecondsNow()
{
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}
