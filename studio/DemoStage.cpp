// DemoStage: a frame draws into a free slot and waits for the GL to finish, so the interface's
// context, which shares the textures, samples a complete picture.
#include "DemoStage.h"

#include <cmath>
#include <cstdlib>

#include <SDL.h>

#include "Demo.h"
#include "GL.h"
#include "Main.h"
#include "PassTimer.h"
#include "RenderTarget.h"
#include "Reloader.h"
#include "Sync.h"
#include "Texture.h"
#include "VrelSucks.h"
#include "WindowFramebuffer.h"
#include "Zemb/Exception.h"
#include "SecondsNow.h"

namespace
{
    // Where the value listener writes while a demo frame is drawn.
    std::vector<TrackValue>* valuesBeingRead = nullptr;

    void RecordValue(const char* trackName, float value)
    {
        if (valuesBeingRead == nullptr)
            return;
        for (TrackValue& known : *valuesBeingRead)
            if (known.name == trackName)
            {
                known.value = value;
                return;
            }
        valuesBeingRead->push_back(TrackValue{trackName, value});
    }

    // Looked up here rather than in the engine's table: only the studio copies frames.
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
}

DemoStage::DemoStage() : shown(0), finished(-1)
{
    blitFramebuffer = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBlitFramebuffer"));
    if (blitFramebuffer == nullptr)
        ZEMB_THROW("The GL driver cannot copy between framebuffers (glBlitFramebuffer)");
    demo = std::make_unique<Demo>();
    for (int slot = 0; slot < slots; ++slot)
    {
        windows[slot] = std::make_unique<RenderTarget>(MainSettings::width, MainSettings::height, false);
        RenderTarget* final = VrelSucks::Instance()->GetFinalTarget();
        frames[slot] = std::make_unique<RenderTarget>(final->GetWidth(), final->GetHeight(), false);
    }
    WindowFramebuffer::Set(windows[0]->GetFramebuffer());
    passTimer = std::make_unique<PassTimer>();
    reloader = std::make_unique<Reloader>(problems);
}

DemoStage::~DemoStage()
{
    WindowFramebuffer::Set(0);
    reloader.reset();
    passTimer.reset();
    for (int slot = 0; slot < slots; ++slot)
    {
        displays[slot].reset();
        frames[slot].reset();
        windows[slot].reset();
    }
    demo.reset();
}

FmodAudio* DemoStage::GetPlayer()
{
    return dynamic_cast<FmodAudio*>(&demo->GetAudio());
}

Audio& DemoStage::GetAudio()
{
    return demo->GetAudio();
}

bool DemoStage::TimerAvailable() const
{
    return passTimer->Available();
}

void DemoStage::Showing(unsigned windowPicture)
{
    shown = windowPicture;
}

int DemoStage::FreeSlot() const
{
    for (int slot = 0; slot < slots; ++slot)
        if (slot != finished && windows[slot]->GetTexture(0)->GetId() != shown)
            return slot;
    return 0; // not reached: three slots, at most two taken
}

FrameReport DemoStage::Draw(unsigned serial, unsigned revision, float scale, const DisplayRequest& display)
{
    double began = SecondsNow();
    FrameReport report;
    report.serial = serial;
    report.revision = revision;
    report.scale = scale;
    int slot = FreeSlot();
    RenderTarget& window = *windows[slot];
    WindowFramebuffer::Set(window.GetFramebuffer());
    VrelSucks::SetPreviewScale(scale);
    report.seconds = demo->GetAudio().GetPosition();
    // As the capture tool does: the last image's flicker follows the moment.
    std::srand(static_cast<unsigned>(std::llround(report.seconds * 1000.0)));
    // Errors left by anything before are not the frame's.
    while (glGetError() != GL_NO_ERROR)
    {
    }

    valuesBeingRead = &report.values;
    Sync::valueRead = &RecordValue;
    passTimer->BeginFrame();
    double started = SecondsNow();
    try
    {
        demo->Update();
    }
    catch (const Zemb::Exception& exception)
    {
        report.error = FormatReport(exception).CStr();
    }
    double drawn = SecondsNow();
    passTimer->EndFrame();
    Sync::valueRead = nullptr;
    valuesBeingRead = nullptr;

    // The window ignores alpha and the demo leaves whatever its last draw had there (the
    // warm-up's invisible image leaves 0); shown through the interface's blending, that
    // would hide the picture. Make both pictures opaque.
    RenderTarget* final = VrelSucks::Instance()->GetFinalTarget();
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    for (RenderTarget* target : {&window, final})
    {
        target->Bind();
        glViewport(0, 0, target->GetWidth(), target->GetHeight());
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);

    // The effect's frame is drawn over by the next one: the interface gets a copy of its own.
    RenderTarget& frame = *frames[slot];
    glBindFramebuffer(GL_READ_FRAMEBUFFER, final->GetFramebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame.GetFramebuffer());
    blitFramebuffer(0, 0, final->GetWidth(), final->GetHeight(), 0, 0, frame.GetWidth(), frame.GetHeight(),
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
    Scale(slot, display, report);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glFinish();
    finished = slot;

    passTimer->Collect();
    if (passTimer->Available())
        report.passes = passTimer->Latest();
    report.windowPicture = window.GetTexture(0)->GetId();
    report.framePicture = frame.GetTexture(0)->GetId();
    report.cpuMilliseconds = (drawn - started) * 1000.0;
    report.finishedAt = SecondsNow();
    report.drawMilliseconds = (report.finishedAt - began) * 1000.0;
    return report;
}

void DemoStage::Scale(int slot, const DisplayRequest& display, FrameReport& report)
{
    if (display.width < 1 || display.height < 1)
        return;
    std::unique_ptr<RenderTarget>& target = displays[slot];
    if (target == nullptr || target->GetWidth() != display.width || target->GetHeight() != display.height)
    {
        target = std::make_unique<RenderTarget>(display.width, display.height, false);
        // Shown pixel for pixel: no filtering left to do.
        glBindTexture(GL_TEXTURE_2D, target->GetTexture(0)->GetId());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    RenderTarget& source = display.frame ? *frames[slot] : *windows[slot];
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source.GetFramebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target->GetFramebuffer());
    blitFramebuffer(0, 0, source.GetWidth(), source.GetHeight(), 0, 0, display.width, display.height,
                    GL_COLOR_BUFFER_BIT, GL_LINEAR);
    report.shownPicture = target->GetTexture(0)->GetId();
    report.shownWidth = display.width;
    report.shownHeight = display.height;
    report.shownFrame = display.frame;
}

void DemoStage::ReplaceKeys(const std::string& track, const std::vector<TrackKey>& keys)
{
    Sync::Instance().device->ReplaceKeys(track.c_str(), keys.data(), static_cast<std::int32_t>(keys.size()));
}

DemoStage::Reload DemoStage::Apply(const std::string& path)
{
    Reload reload;
    reload.changed = reloader->Apply(path);
    if (const std::vector<Problem>* now = problems.Of(path))
        reload.problems = *now;
    return reload;
}
