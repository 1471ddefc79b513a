// IdleWait: how a studio with nothing to do sleeps until an event comes or a timeout passes.
// Video drivers that read a display wait on it inside SDL. The off-screen and dummy drivers have
// nothing to wait on, and SDL's fallback polls every millisecond, a few percent of a core spent
// on nothing; with those, every event is pushed by the program itself, so an event watch wakes a
// plain wait instead. Owns the watch from construction to destruction; SDL's video must be
// started first. Wait is called from one thread; events may be pushed from any.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <mutex>

class IdleWait
{
public:
    IdleWait();
    ~IdleWait();

    IdleWait(const IdleWait&) = delete;
    IdleWait& operator=(const IdleWait&) = delete;

    // Up to milliseconds for the next event; true with it taken into event.
    bool Wait(SDL_Event& event, int milliseconds);

private:
    static int SDLCALL Pushed(void* self, SDL_Event* event);

    bool displayWaits; // the video driver has a wait of its own
    std::mutex lock;
    std::condition_variable wake;
    unsigned long pushes = 0; // under lock
};
