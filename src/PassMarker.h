// PassMarker: where a frame moves from one rendering pass to the next. The effects call
// Mark at their pass boundaries; nothing listens unless a host (the studio's GPU timer)
// sets the hook, so the demo pays one null test per pass. Owns nothing.
#pragma once

namespace PassMarker
{
    // pass names the pass that starts now; null marks the end of the frame's last pass.
    using Hook = void (*)(const char* pass);

    void SetHook(Hook hook);
    void Mark(const char* pass);
}
