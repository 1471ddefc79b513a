// PassTimer: one timestamp per marker; a pass lasts from its marker to the next one.
#include "PassTimer.h"

#include <SDL.h>

#include <cstring>

#include "PassMarker.h"

namespace
{
    // Looked up here rather than in the engine's table: only the studio needs them.
    PFNGLGENQUERIESPROC genQueries = nullptr;
    PFNGLDELETEQUERIESPROC deleteQueries = nullptr;
    PFNGLQUERYCOUNTERPROC queryCounter = nullptr;
    PFNGLGETQUERYOBJECTIVPROC getQueryObjectiv = nullptr;
    PFNGLGETQUERYOBJECTUI64VPROC getQueryObjectui64v = nullptr;

    // The one timer whose slot takes the marks; OnMark is a plain static hook, so it reaches the
    // instance only through this.
    PassTimer* listening = nullptr;

    bool HasTimerQueries()
    {
        int major = 0;
        int minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        glGetError(); // GL 2 contexts do not know the two queries above
        // Timestamp queries are core from GL 3.3; on a GL 2 context major stays 0, and only the
        // extension can make this true.
        return major > 3 || (major == 3 && minor >= 3) || SDL_GL_ExtensionSupported("GL_ARB_timer_query");
    }
}

// ring{} zeroes every slot's marks and pending flag, so no slot starts in flight.
PassTimer::PassTimer() : available(false), ring{}, writing(0)
{
    if (!HasTimerQueries())
        return;
    genQueries = reinterpret_cast<PFNGLGENQUERIESPROC>(SDL_GL_GetProcAddress("glGenQueries"));
    deleteQueries = reinterpret_cast<PFNGLDELETEQUERIESPROC>(SDL_GL_GetProcAddress("glDeleteQueries"));
    queryCounter = reinterpret_cast<PFNGLQUERYCOUNTERPROC>(SDL_GL_GetProcAddress("glQueryCounter"));
    getQueryObjectiv = reinterpret_cast<PFNGLGETQUERYOBJECTIVPROC>(SDL_GL_GetProcAddress("glGetQueryObjectiv"));
    getQueryObjectui64v =
        reinterpret_cast<PFNGLGETQUERYOBJECTUI64VPROC>(SDL_GL_GetProcAddress("glGetQueryObjectui64v"));
    // Every one of the five entry points must resolve; otherwise BeginFrame and Collect return at
    // once and nothing listens.
    available = genQueries != nullptr && deleteQueries != nullptr && queryCounter != nullptr &&
                getQueryObjectiv != nullptr && getQueryObjectui64v != nullptr;
    if (!available)
        return;
    // Each slot gets its maxMarks query names once and reuses them frame after frame.
    for (Slot& slot : ring)
        genQueries(maxMarks, slot.queries);
}

PassTimer::~PassTimer()
{
    // Destroyed between BeginFrame and EndFrame: the marker hook must stop reaching this object.
    if (listening == this)
    {
        PassMarker::SetHook(nullptr);
        listening = nullptr;
    }
    if (available)
        for (Slot& slot : ring)
            deleteQueries(maxMarks, slot.queries);
}

void PassTimer::BeginFrame()
{
    if (!available)
        return;
    // Collecting first frees a slot whose results have arrived before it is reused.
    Collect();
    Slot& slot = ring[writing];
    if (slot.pending)
        return; // every slot still in flight: this frame goes untimed
    slot.marks = 0;
    listening = this;
    PassMarker::SetHook(&PassTimer::OnMark);
}

void PassTimer::EndFrame()
{
    if (listening != this)
        return;
    PassMarker::SetHook(nullptr);
    listening = nullptr;
    Slot& slot = ring[writing];
    // Fewer than two marks time no pass: the slot is not marked pending and the next BeginFrame
    // reuses it.
    if (slot.marks >= 2)
    {
        slot.pending = true;
        // With 4 slots writing runs 0, 1, 2, 3, 0, so a slot is reused only once Collect has
        // cleared it.
        writing = (writing + 1) % slots;
    }
}

void PassTimer::OnMark(const char* pass)
{
    if (listening != nullptr)
        listening->Mark(pass);
}

void PassTimer::Mark(const char* pass)
{
    Slot& slot = ring[writing];
    // Marks past maxMarks are dropped, so the last timed pass ends at the sixteenth marker.
    if (slot.marks >= maxMarks)
        return;
    queryCounter(slot.queries[slot.marks], GL_TIMESTAMP);
    slot.names[slot.marks] = pass;
    ++slot.marks;
}

void PassTimer::Collect()
{
    if (!available)
        return;
    // Oldest first, so that latest ends as the newest frame that has arrived.
    for (int age = 0; age < slots; ++age)
    {
        // Starting at writing, the slot written longest ago, and walking forward to the newest.
        Slot& slot = ring[(writing + age) % slots];
        if (!slot.pending)
            continue;
        GLint ready = 0;
        // Only the frame's last query is checked; once it is ready, every query of the frame is
        // read with GL_QUERY_RESULT.
        getQueryObjectiv(slot.queries[slot.marks - 1], GL_QUERY_RESULT_AVAILABLE, &ready);
        if (!ready)
            break; // later frames finish later
        std::vector<Pass> passes;
        GLuint64 previous = 0;
        getQueryObjectui64v(slot.queries[0], GL_QUERY_RESULT, &previous);
        for (int i = 1; i < slot.marks; ++i)
        {
            GLuint64 now = 0;
            getQueryObjectui64v(slot.queries[i], GL_QUERY_RESULT, &now);
            // Pass i-1 runs from marker i-1 to marker i and takes that marker's name; a null name
            // leaves the gap untimed. Timestamps are nanoseconds: 1,000,000 then 3,500,000 give
            // 2.5 ms.
            if (slot.names[i - 1] != nullptr)
                passes.push_back(Pass{slot.names[i - 1], (now - previous) / 1.0e6});
            previous = now;
        }
        // Replaced for each slot that arrives, so the newest arrived frame is the one kept.
        latest = std::move(passes);
        slot.pending = false;
    }
}
