// Studio: the loop. A demo frame is drawn only when its moment, its tracks or its assets
// changed, so a paused studio on a software renderer stays as quick as its interface;
// input is read before every frame, so it never waits longer than one demo frame.
#include "Studio.h"

#include <imgui.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_sdl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ChoreographySource.h"
#include "Demo.h"
#include "FileWatcher.h"
#include "GL.h"
#include "Layout.h"
#include "Main.h"
#include "Panels.h"
#include "PassTimer.h"
#include "PngFile.h"
#include "Reloader.h"
#include "RenderTarget.h"
#include "Sync.h"
#include "Texture.h"
#include "Transport.h"
#include "VrelSucks.h"
#include "Window.h"
#include "WindowFramebuffer.h"
#include "Zemb/Exception.h"

namespace
{
    constexpr int idleWaitMilliseconds = 200; // how soon an idle studio notices a saved file
    constexpr double waveformBucketSeconds = 0.005;
    const char* const frameSource = "frame";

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
}

Studio::Studio(const StudioOptions& options)
    : imguiStarted(false), screenshot(options.screenshot), screenshotFailed(false), quit(false), needsDraw(true),
      interfaceFrames(0), drawnSeconds(-1.0), lastDrawCounter(0)
{
    window = std::make_unique<GLWindow>(title, false, options.width, options.height, MainSettings::windowedStyle);
    SDL_SetWindowResizable(window->GetHandle(), SDL_TRUE);
    Extensions::Load();

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    imguiStarted = true;
    ImGui::GetIO().IniFilename = nullptr; // the layout is fixed; nothing to remember
    ImGui::StyleColorsDark();
    ImGui::GetStyle().ItemSpacing.y = 3.0f; // more rows of values and timings in the same room
    ImGui_ImplSDL2_InitForOpenGL(window->GetHandle(), SDL_GL_GetCurrentContext());
    ImGui_ImplOpenGL2_Init();

    demo = std::make_unique<Demo>();
    picture = std::make_unique<RenderTarget>(MainSettings::width, MainSettings::height, false);
    WindowFramebuffer::Set(picture->GetFramebuffer());

    time = std::make_unique<MusicTime>(Sync::Instance().rowRate);
    transport = std::make_unique<Transport>(demo->GetAudio(), *time, Demo::endTime);
    if (options.at)
    {
        transport->Pause();
        transport->Seek(time->Rows(*options.at));
    }

    model = std::make_unique<StudioModel>(*transport, *time);
    model->windowPicture = picture->GetTexture(0)->GetId();
    model->framePicture = VrelSucks::Instance()->GetFinalTarget()->GetTexture(0)->GetId();
    std::string error;
    model->waveform = Waveform::Decode(Demo::musicFile, waveformBucketSeconds, error);
    if (!error.empty())
        model->problems.Set(Demo::musicFile, {Problem{Demo::musicFile, 0, error + " (no waveform)"}});
    // The sections only: the tracks playing are the committed track files, until the source is saved.
    CompiledChoreography choreography;
    std::vector<Problem> sourceProblems;
    if (CompileChoreography(options.choreography, transport->LastRow(), choreography, sourceProblems))
        model->sections = std::move(choreography.sections);

    std::string choreographyFolder = options.choreography.substr(0, options.choreography.find_last_of('/'));
    watcher = std::make_unique<FileWatcher>(std::vector<std::string>{"Data", choreographyFolder});
    for (const std::string& folder : watcher->Missing())
        model->problems.Set(folder, {Problem{folder, 0, "cannot be watched: changes there are not seen"}});
    reloader = std::make_unique<Reloader>(model->problems, *Sync::Instance().device, model->sections,
                                          options.choreography, transport->LastRow());
    passTimer = std::make_unique<PassTimer>();
    model->timing.gpuAvailable = passTimer->Available();
}

Studio::~Studio()
{
    WindowFramebuffer::Set(0);
    passTimer.reset();
    reloader.reset();
    watcher.reset();
    model.reset();
    transport.reset();
    picture.reset();
    demo.reset();
    if (imguiStarted)
    {
        ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    window.reset();
}

bool Studio::Frame(bool mayWait)
{
    SDL_Event event;
    bool idle = !transport->IsPlaying() && !needsDraw;
    if (mayWait && idle && SDL_WaitEventTimeout(&event, idleWaitMilliseconds))
        HandleEvent(event);
    while (SDL_PollEvent(&event))
        HandleEvent(event);

    ReloadChangedFiles();
    if (transport->Update())
        needsDraw = true;
    if (needsDraw)
        DrawDemoFrame();

    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window->GetHandle(), &width, &height);
    DrawInterface(width, height);

    if (!screenshot.empty() && model->timing.demoFrames > 0 && interfaceFrames >= 2)
    {
        std::vector<unsigned char> pixels = ReadWindow(width, height);
        if (WritePng(screenshot, pixels, width, height))
            std::printf("%s: wrote %s (%d x %d)\n", title, screenshot.c_str(), width, height);
        else
        {
            std::fprintf(stderr, "%s: could not write %s\n", title, screenshot.c_str());
            screenshotFailed = true;
        }
        quit = true;
    }
    SDL_GL_SwapWindow(window->GetHandle());
    return !quit;
}

int Studio::Run()
{
    while (Frame(true))
    {
    }
    return screenshotFailed ? 1 : 0;
}

void Studio::HandleEvent(const SDL_Event& event)
{
    ImGui_ImplSDL2_ProcessEvent(&event);
    switch (event.type)
    {
    case SDL_QUIT:
        quit = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.windowID == SDL_GetWindowID(window->GetHandle()))
        {
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                quit = true;
            else
                window->HandleMessage(event);
        }
        break;
    case SDL_KEYDOWN:
        if (!ImGui::GetIO().WantTextInput)
            HandleKey(event.key);
        break;
    default:
        break;
    }
}

void Studio::HandleKey(const SDL_KeyboardEvent& key)
{
    bool shift = (key.keysym.mod & KMOD_SHIFT) != 0;
    bool control = (key.keysym.mod & KMOD_CTRL) != 0;
    switch (key.keysym.sym)
    {
    case SDLK_SPACE:
        transport->TogglePlay();
        break;
    case SDLK_LEFT:
        shift ? transport->StepBars(-1) : transport->StepBeats(-1);
        break;
    case SDLK_RIGHT:
        shift ? transport->StepBars(1) : transport->StepBeats(1);
        break;
    case SDLK_HOME:
        transport->Home();
        break;
    case SDLK_END:
        transport->End();
        break;
    case SDLK_COMMA:
        transport->StepFrames(-1);
        break;
    case SDLK_PERIOD:
        transport->StepFrames(1);
        break;
    case SDLK_i:
        transport->SetLoopIn();
        break;
    case SDLK_o:
        transport->SetLoopOut();
        break;
    case SDLK_l:
        transport->ToggleLoop();
        break;
    case SDLK_p:
        model->showFrame = !model->showFrame;
        break;
    case SDLK_F12:
    {
        std::string written = WriteFrame();
        model->status = written.empty() ? "could not write the frame" : "wrote " + written;
        break;
    }
    case SDLK_q:
        if (control)
            quit = true;
        break;
    default:
        break;
    }
}

void Studio::ReloadChangedFiles()
{
    for (const std::string& path : watcher->Changed())
        if (reloader->Apply(path))
            needsDraw = true;
}

void Studio::DrawDemoFrame()
{
    needsDraw = false;
    WindowFramebuffer::Set(picture->GetFramebuffer());
    drawnSeconds = demo->GetAudio().GetPosition();
    // As the capture tool does: the last image's flicker follows the moment.
    std::srand(static_cast<unsigned>(std::llround(drawnSeconds * 1000.0)));
    // Errors left by the interface are not the frame's.
    while (glGetError() != GL_NO_ERROR)
    {
    }

    std::vector<TrackValue> values;
    valuesBeingRead = &values;
    Sync::valueRead = &RecordValue;
    passTimer->BeginFrame();
    Uint64 started = SDL_GetPerformanceCounter();
    try
    {
        demo->Update();
        model->problems.Clear(frameSource);
    }
    catch (const Zemb::Exception& exception)
    {
        model->problems.Set(frameSource, {Problem{frameSource, 0, FormatReport(exception).CStr()}});
    }
    Uint64 finished = SDL_GetPerformanceCounter();
    passTimer->EndFrame();
    Sync::valueRead = nullptr;
    valuesBeingRead = nullptr;

    // The window ignores alpha and the demo leaves whatever its last draw had there (the
    // warm-up's invisible image leaves 0); shown through the interface's blending, that
    // would hide the picture. Make both pictures opaque.
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    for (RenderTarget* target : {picture.get(), VrelSucks::Instance()->GetFinalTarget()})
    {
        target->Bind();
        glViewport(0, 0, target->GetWidth(), target->GetHeight());
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);

    model->values = std::move(values);
    double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    model->timing.cpuMilliseconds = (finished - started) * 1000.0 / frequency;
    // The rate while the music plays: frames drawn one after another, smoothed a little.
    if (transport->IsPlaying() && lastDrawCounter != 0)
    {
        double rate = frequency / static_cast<double>(finished - lastDrawCounter);
        double& shown = model->timing.framesPerSecond;
        shown = shown > 0.0 ? shown * 0.8 + rate * 0.2 : rate;
    }
    lastDrawCounter = finished;
    ++model->timing.demoFrames;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Studio::DrawInterface(int width, int height)
{
    passTimer->Collect();
    if (passTimer->Available() && !passTimer->Latest().empty())
        model->timing.passes = passTimer->Latest();

    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    StudioLayout layout = ComputeLayout(width, height);
    DrawPicturePanel(*model, layout.picture);
    DrawValuesPanel(*model, layout.values);
    DrawTimingPanel(*model, layout.timing);
    DrawErrorsPanel(*model, layout.errors);
    DrawTransportPanel(*model, layout.transport);
    DrawTimelinePanel(*model, layout.timeline);
    ImGui::Render();

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(0.08f, 0.08f, 0.09f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The demo's frame clears with GL's default colour, black, and must keep doing so.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // The interface draws with colour arrays, which leave the current colour undefined; the
    // demo's present step relies on it staying white. The interface keeps its state to itself.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    glPopClientAttrib();
    glPopAttrib();
    ++interfaceFrames;
}

std::vector<unsigned char> Studio::ReadPicture()
{
    return ReadTexture(picture->GetTexture(0)->GetId(), MainSettings::width, MainSettings::height);
}

std::vector<unsigned char> Studio::ReadFrame()
{
    Texture* frame = VrelSucks::Instance()->GetFinalTarget()->GetTexture(0);
    return ReadTexture(frame->GetId(), frame->GetWidth(), frame->GetHeight());
}

std::vector<unsigned char> Studio::ReadWindow(int& width, int& height)
{
    SDL_GL_GetDrawableSize(window->GetHandle(), &width, &height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ReadFramebuffer(width, height);
}

std::string Studio::WriteFrame()
{
    char name[64];
    std::snprintf(name, sizeof name, "kelvorandum-%.3f.png", drawnSeconds);
    Texture* frame = VrelSucks::Instance()->GetFinalTarget()->GetTexture(0);
    if (drawnSeconds < 0.0 || !WritePng(name, ReadFrame(), frame->GetWidth(), frame->GetHeight()))
        return "";
    return name;
}
