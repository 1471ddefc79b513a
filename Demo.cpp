// Demo: start-up order, the per-frame timeline and the end of the run.
#include "Demo.h"

#include <string>

#include <SDL.h>
#include <sys/stat.h>

#include "AssetFile.h"
#include "Bloom.h"
#include "DemoTracks.h"
#include "GL.h"
#include "PerkProc.h"
#include "Sync.h"
#include "VrelSucks.h"
#include "WindowFramebuffer.h"
#include "Zemb/Exception.h"

namespace
{
    // The "Part" value truncated toward zero. A value no int can hold (or NaN) names no
    // effect at all, so the list's bounds check reports it instead of undefined behaviour.
    int EffectIndex(float part)
    {
        if (!(part > -2147483648.0f && part < 2147483648.0f))
            return -1;
        return static_cast<int>(part);
    }

    // A missing track reads as 0 by design, one at a time and in silence; a copy without any of
    // them plays another demo, which must not go unsaid. Any directory entry counts as there: a
    // damaged one is named when its track is first read.
    void SayWhenNoTrackFileIsThere()
    {
        for (const char* name : DemoTracks::all)
        {
            struct stat info;
            if (lstat(("Data/_" + std::string(name) + ".track").c_str(), &info) == 0)
                return;
        }
        AssetFile::Report("Data/", "none of the " + std::to_string(DemoTracks::trackCount) +
                                       " track files (_Part.track and the rest) is there; every track reads as 0");
    }
}

bool Demo::warmUpBeforeMusic = true;

Demo::Demo()
{
    Sync& sync = Sync::Instance();
    sync.audio = &audio;
    sync.rowRate = DemoTracks::rowsPerSecond;
    SayWhenNoTrackFileIsThere();

    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glLineWidth(1.0f);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);

    // Every asset loads here, before the music starts, so the first frame is at time ~0.
    PerkProc::Instance();
    Bloom::Instance();
    effects.Add(VrelSucks::Instance());
    if (warmUpBeforeMusic)
        VrelSucks::Instance()->WarmUp();

    audio.PlayStream(Zemb::String(DemoTracks::musicFile));
}

Demo::~Demo() { effects.Clear(); }

bool Demo::Update()
{
    // The frame ends on the window's framebuffer, whichever that is: clear that one.
    WindowFramebuffer::Bind();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Audio& player = audio;
    player.Update();
    double seconds = Sync::GetTime();
    if (seconds >= DemoTracks::endSeconds)
        return false;

    effects[EffectIndex(Sync::GetValue(DemoTracks::part))]->Render(seconds);
    glFlush();

    GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        ZEMB_THROW(Zemb::String("GL error has occurred: ") +
                   reinterpret_cast<const char*>(gluErrorString(error)));
    SDL_Delay(1);
    return true;
}
