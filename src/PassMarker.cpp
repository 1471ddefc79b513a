// PassMarker: one hook, null unless a host listens.
#include "PassMarker.h"

namespace
{
    PassMarker::Hook current = nullptr;
}

void PassMarker::SetHook(Hook hook) { current = hook; }

void PassMarker::Mark(const char* pass)
{
    if (current != nullptr)
        current(pass);
}
