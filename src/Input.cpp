// Input: remembers Escape presses and quit requests between two polls of the frame loop.
#include "Input.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace
{
    bool escapePressed = false;
    bool quitRequested = false;
}

void Input::NoteEvent(const SDL_Event& event)
{
    if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE)
        escapePressed = true;
    else if (event.type == SDL_QUIT)
        quitRequested = true;
}

void Input::RequestQuit() { quitRequested = true; }

namespace
{
    // An Escape press or a quit request still waiting in the queue: pressed while loading,
    // before any pump has run. Peeked, not taken, so the window's pump sees it as usual.
    bool StopEventQueued()
    {
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0)
            return true;
        SDL_Event presses[64];
        int count = SDL_PeepEvents(presses, 64, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
        for (int i = 0; i < count; ++i)
        {
            if (presses[i].key.keysym.scancode == SDL_SCANCODE_ESCAPE)
                return true;
        }
        return false;
    }
}

namespace
{
    // Whether the X server has Escape down right now, whoever has the keyboard: the true
    // asynchronous key state. SDL learns of a key only from its events, so a key held since
    // before our window existed never shows in SDL's state. False off X11.
    bool EscapeDownOnX11()
    {
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        if (window == nullptr)
            window = SDL_GetKeyboardFocus();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
            return false;
        Display* display = info.info.x11.display;
        KeyCode escape = XKeysymToKeycode(display, XK_Escape);
        char keys[32];
        if (escape == 0 || !XQueryKeymap(display, keys))
            return false;
        return (keys[escape / 8] & (1 << (escape % 8))) != 0;
    }
}

bool Input::StopRequested()
{
    // The keyboard state is only as new as the last pump: a key held since before the window
    // had focus, or pressed during loading, shows only after one.
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0)
        SDL_PumpEvents();
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    bool escapeDown = (keys != nullptr && keys[SDL_SCANCODE_ESCAPE] != 0) || EscapeDownOnX11();
    bool stop = escapeDown || escapePressed || quitRequested || (SDL_WasInit(SDL_INIT_EVENTS) != 0 && StopEventQueued());
    escapePressed = false;
    return stop;
}

void Input::Reset()
{
    escapePressed = false;
    quitRequested = false;
}
