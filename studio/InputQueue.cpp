// InputQueue: what makes a frame. ImGui 1.86 reads its text characters before its keys within
// a frame (InputText takes the characters, then Enter, Tab or Backspace), so a character may
// share a frame with the keys before it only when they were its own; and it takes a click's
// position from the frame's pointer, so a move after a press waits for the next frame.
#include "InputQueue.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

namespace
{
    constexpr float away = -FLT_MAX;       // ImGui's "no pointer"
    constexpr double shortestStepMs = 0.1; // ImGui asserts a positive time step
}

InputQueue::InputQueue()
    : x(away), y(away), buttons{false, false, false}, modifiers(KMOD_NONE),
      clockMs(-1.0), buttonChanged{false, false, false}, frameHasKey(false), frameModifiers(KMOD_NONE),
      pressAwaitingText(false), silentPress(false), wheel(0.0f), wheelH(0.0f), took(false), lastTicks(0)
{
}

int InputQueue::ButtonIndex(Uint8 button)
{
    switch (button)
    {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return -1;
    }
}

bool InputQueue::IsModifier(SDL_Scancode scancode)
{
    return scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI;
}

bool InputQueue::Push(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event != SDL_WINDOWEVENT_LEAVE && event.window.event != SDL_WINDOWEVENT_FOCUS_LOST)
            return false;
        break;
    default:
        return false;
    }
    events.push_back(event);
    return true;
}

bool InputQueue::Fits(const SDL_Event& event) const
{
    bool anyButtonChanged = buttonChanged[0] || buttonChanged[1] || buttonChanged[2];
    switch (event.type)
    {
    case SDL_MOUSEMOTION:
        return !anyButtonChanged;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        int button = ButtonIndex(event.button.button);
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        return button < 0 || buttons[button] == down || !buttonChanged[button];
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        SDL_Scancode scancode = event.key.keysym.scancode;
        bool down = event.type == SDL_KEYDOWN;
        return scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES || keys[scancode] == down ||
               !keyChanged[scancode];
    }
    case SDL_TEXTINPUT:
        return !silentPress;
    case SDL_WINDOWEVENT:
        // Losing the keyboard releases everything: that must not undo a change of this frame.
        return event.window.event != SDL_WINDOWEVENT_FOCUS_LOST || (!anyButtonChanged && keyChanged.none());
    default:
        return true;
    }
}

void InputQueue::Take(const SDL_Event& event)
{
    took = true;
    lastTicks = event.common.timestamp;
    switch (event.type)
    {
    case SDL_MOUSEMOTION:
        x = static_cast<float>(event.motion.x);
        y = static_cast<float>(event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        x = static_cast<float>(event.button.x);
        y = static_cast<float>(event.button.y);
        int button = ButtonIndex(event.button.button);
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        if (button >= 0 && buttons[button] != down)
        {
            buttons[button] = down;
            buttonChanged[button] = true;
        }
        break;
    }
    case SDL_MOUSEWHEEL:
        wheel += static_cast<float>(event.wheel.y > 0 ? 1 : event.wheel.y < 0 ? -1 : 0);
        wheelH += static_cast<float>(event.wheel.x > 0 ? 1 : event.wheel.x < 0 ? -1 : 0);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        const SDL_Keysym& key = event.key.keysym;
        bool down = event.type == SDL_KEYDOWN;
        frameHasKey = true;
        frameModifiers = key.mod;
        if (IsModifier(key.scancode))
            modifiers = key.mod;
        if (key.scancode > SDL_SCANCODE_UNKNOWN && key.scancode < SDL_NUM_SCANCODES &&
            keys[key.scancode] != down)
        {
            keys[key.scancode] = down;
            keyChanged[key.scancode] = true;
        }
        if (!down || IsModifier(key.scancode))
            break;
        // A key that types nothing (Enter, Tab, an arrow, a Ctrl chord) is one ImGui acts on.
        bool chord = (key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0;
        bool printable = (key.sym >= SDLK_SPACE && key.sym < SDLK_DELETE) ||
                         (key.sym >= SDLK_KP_DIVIDE && key.sym <= SDLK_KP_PERIOD && key.sym != SDLK_KP_ENTER);
        if (pressAwaitingText || chord || !printable)
            silentPress = true;
        pressAwaitingText = !chord && printable;
        break;
    }
    case SDL_TEXTINPUT:
        text += event.text.text;
        pressAwaitingText = false;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            ReleaseAll();
        else if (!buttons[0] && !buttons[1] && !buttons[2])
            x = y = away; // left the window; a held button keeps the pointer for the drag
        break;
    default:
        break;
    }
}

void InputQueue::ReleaseAll()
{
    for (int i = 0; i < 3; ++i)
    {
        buttonChanged[i] = buttonChanged[i] || buttons[i];
        buttons[i] = false;
    }
    keyChanged |= keys;
    keys.reset();
    modifiers = KMOD_NONE;
}

bool InputQueue::Next(SDL_Event& event)
{
    if (events.empty() || !Fits(events.front()))
        return false;
    event = events.front();
    events.pop_front();
    Take(event);
    return true;
}

void InputQueue::Apply(ImGuiIO& io, Uint16 live, Uint32 nowTicks)
{
    io.MousePos = ImVec2(x, y);
    for (int i = 0; i < 3; ++i)
        io.MouseDown[i] = buttons[i];
    constexpr std::size_t keyCount = sizeof io.KeysDown / sizeof io.KeysDown[0];
    for (std::size_t i = 0; i < keyCount && i < keys.size(); ++i)
        io.KeysDown[i] = keys[i];
    // While events wait, the modifiers are the ones they were then, not SDL's of now.
    Uint16 shown = frameHasKey ? frameModifiers : !events.empty() ? modifiers : live;
    io.KeyCtrl = (shown & KMOD_CTRL) != 0;
    io.KeyShift = (shown & KMOD_SHIFT) != 0;
    io.KeyAlt = (shown & KMOD_ALT) != 0;
    io.KeySuper = (shown & KMOD_GUI) != 0;
    io.MouseWheel = wheel;
    io.MouseWheelH = wheelH;
    if (!text.empty())
        io.AddInputCharactersUTF8(text.c_str());

    // The frame happens when its last event did; with nothing taken, now.
    double at = took ? static_cast<double>(lastTicks) : static_cast<double>(nowTicks);
    if (clockMs < 0.0)
        clockMs = at - 1000.0 / 60.0;
    double next = std::max(at, clockMs + shortestStepMs);
    io.DeltaTime = static_cast<float>((next - clockMs) / 1000.0);
    clockMs = next;

    for (bool& changed : buttonChanged)
        changed = false;
    keyChanged.reset();
    frameHasKey = false;
    pressAwaitingText = false;
    silentPress = false;
    wheel = wheelH = 0.0f;
    text.clear();
    took = false;
}
