// IdleWait: SDL calls event watches from the thread that pushes, before the event is queued; the
// count read before the last look at the queue tells a push since from none.
#include "IdleWait.h"

#include <chrono>
#include <cstring>

IdleWait::IdleWait()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    displayWaits = driver == nullptr || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0);
    if (!displayWaits)
        SDL_AddEventWatch(&IdleWait::Pushed, this);
}

IdleWait::~IdleWait()
{
    if (!displayWaits)
        SDL_DelEventWatch(&IdleWait::Pushed, this);
}

int SDLCALL IdleWait::Pushed(void* self, SDL_Event* event)
{
    // SDL marks each look at the queue with an event of its own: that is no news.
    if (event->type == SDL_POLLSENTINEL)
        return 0;
    IdleWait& wait = *static_cast<IdleWait*>(self);
    {
        std::lock_guard<std::mutex> held(wait.lock);
        ++wait.pushes;
    }
    wait.wake.notify_one();
    return 0;
}

bool IdleWait::Wait(SDL_Event& event, int milliseconds)
{
    if (displayWaits)
        return SDL_WaitEventTimeout(&event, milliseconds) != 0;
    unsigned long seen = 0;
    {
        std::lock_guard<std::mutex> held(lock);
        seen = pushes;
    }
    if (SDL_PollEvent(&event))
        return true;
    bool woken = false;
    {
        std::unique_lock<std::mutex> held(lock);
        woken = wake.wait_for(held, std::chrono::milliseconds(milliseconds), [&] { return pushes != seen; });
    }
    // The pusher queues its event just after the watch: a moment later it is there.
    for (int look = 0; look < (woken ? 10 : 1); ++look)
    {
        if (SDL_PollEvent(&event))
            return true;
        if (woken)
            SDL_Delay(1);
    }
    return false;
}
