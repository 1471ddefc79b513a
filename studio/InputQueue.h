// InputQueue: the studio's input glue between SDL and Dear ImGui 1.86, which sees one state of
// the mouse and keyboard per frame and no events. Every mouse, wheel, key and text event SDL
// delivers waits here in order, and each interface frame takes from the front only what one
// state can show: a second press or release of the same button or key, a character typed after
// a key ImGui acts on, or a pointer move after a button changed, waits for the next frame. So a
// click shorter than a frame, a double-click or Enter typed into a field at 300 ms a frame each
// reach ImGui, in order, one frame after another. While events wait, ImGui's clock follows
// their timestamps rather than the wall clock, so two clicks 100 ms apart stay a double-click
// however long the frames in between take. Owns its copies of the events; knows no studio.
#pragma once

#include <SDL.h>

#include <bitset>
#include <deque>
#include <string>

struct ImGuiIO;

class InputQueue
{
public:
    InputQueue();

    // Keeps an event ImGui needs (mouse, wheel, key, text, the pointer leaving the window, the
    // window losing the keyboard); false, keeping nothing, for any other.
    bool Push(const SDL_Event& event);
    // True while events wait: the studio keeps making interface frames until they are taken.
    bool Pending() const { return !events.empty(); }

    // The next waiting event, when it fits in the frame being gathered; it is then part of that
    // frame. False when none waits or the next one belongs to a later frame.
    bool Next(SDL_Event& event);
    // Gives ImGui the frame gathered so far (after the backend's NewFrame, before ImGui's):
    // pointer, buttons, keys, modifiers, wheel, characters and the time step. `live` is SDL's
    // modifier state now, used when the frame itself says nothing of the modifiers; `nowTicks`
    // is SDL_GetTicks(). Then starts gathering the next frame.
    void Apply(ImGuiIO& io, Uint16 live, Uint32 nowTicks);

private:
    static int ButtonIndex(Uint8 button);
    static bool IsModifier(SDL_Scancode scancode);
    bool Fits(const SDL_Event& event) const;
    void Take(const SDL_Event& event);
    void ReleaseAll();

    std::deque<SDL_Event> events;

    // The state ImGui is shown, as the events taken so far left it.
    float x;
    float y;
    bool buttons[3];
    std::bitset<SDL_NUM_SCANCODES> keys;
    Uint16 modifiers; // of the last modifier key's own event
    double clockMs;   // ImGui's time, in SDL ticks; negative before the first frame

    // The frame being gathered.
    bool buttonChanged[3];
    std::bitset<SDL_NUM_SCANCODES> keyChanged;
    bool frameHasKey; // a key event was taken: its modifiers hold for the frame
    Uint16 frameModifiers;
    bool pressAwaitingText; // the last key pressed may still bring its character
    bool silentPress;       // a key pressed in this frame brought no character: ImGui may act on it
    float wheel;
    float wheelH;
    std::string text;
    bool took;
    Uint32 lastTicks; // the timestamp of the last event taken
};
