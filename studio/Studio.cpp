// Studio: the loop. A demo frame is asked for only when its moment, its tracks or its assets
// changed, and drawn on the picture thread while the interface goes on at the display's rate;
// each finished picture is shown from the interface frame after it arrives. Edits and reloads
// reach the picture thread as commands in the order they were made, so the next picture shows
// all of them.
#include "Studio.h"

#include <imgui.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_sdl.h>
#include <imgui_internal.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ChoreographySource.h"
#include "DataFolder.h"
#include "Demo.h"
#include "DemoTracks.h"
#include "EditActions.h"
#include "FileWatcher.h"
#include "GL.h"
#include "IdleWait.h"
#include "InputQueue.h"
#include "LaneSurvey.h"
#include "LiveMusic.h"
#include "Layout.h"
#include "LayoutFile.h"
#include "Main.h"
#include "Panels.h"
#include "DemoStage.h"
#include "PictureThread.h"
#include "StudioTracks.h"
#include "PngFile.h"
#include "ScrubVoice.h"
#include "SignalCatcher.h"
#include "SixteenBitDrawData.h"
#include "RenderTarget.h"
#include "Sync.h"
#include "Texture.h"
#include "Transport.h"
#include "VrelSucks.h"
#include "Window.h"
#include "WindowFramebuffer.h"
#include "Zemb/Exception.h"
#include "SecondsNow.h"

namespace
{
    constexpr int idleWaitMilliseconds = 200; // how soon an idle studio notices a saved file
    // Frames the queued input waits, at most, for a dialog's or the value field's text field to
    // take the keyboard before what was typed after the key that opened it is given out.
    constexpr int fieldWaitFrames = 3;
    constexpr double waveformBucketSeconds = 0.005;
    const char* const frameSource = "frame";
    constexpr double displayRate = 60.0; // interface frames a second at most, for a display without a refresh to wait on
    // While a picture is being drawn the interface and the picture share the processor: on a
    // software renderer every interface frame past this rate is taken from the picture.
    constexpr double sharingRate = 32.0;

    std::string FolderOf(const std::string& path)
    {
        std::size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? "." : path.substr(0, slash);
    }
}

bool ParseKeyChord(const std::string& text, KeyChord& chord, std::string& why)
{
    chord = KeyChord{SDLK_UNKNOWN, KMOD_NONE};
    std::string rest = text;
    for (;;)
    {
        std::size_t plus = rest.find('+');
        // A '+' of its own, or at the end, is the key itself.
        if (plus == std::string::npos || plus == 0 || plus + 1 == rest.size())
            break;
        std::string modifier = rest.substr(0, plus);
        for (char& c : modifier)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (modifier == "ctrl")
            chord.modifiers |= KMOD_LCTRL;
        else if (modifier == "shift")
            chord.modifiers |= KMOD_LSHIFT;
        else if (modifier == "alt")
            chord.modifiers |= KMOD_LALT;
        else
        {
            why = "'" + text + "': unknown modifier '" + modifier + "' (ctrl, shift or alt)";
            return false;
        }
        rest = rest.substr(plus + 1);
    }
    chord.key = SDL_GetKeyFromName(rest.c_str());
    if (chord.key == SDLK_UNKNOWN)
    {
        why = "'" + text + "': no key is called '" + rest + "'";
        return false;
    }
    return true;
}

Studio::Studio(const StudioOptions& options)
    : imguiStarted(false), screenshot(options.screenshot), frameFolder(options.frameFolder), screenshotFailed(false),
      quit(false), needsDraw(true), interfaceFrames(0), settledFrames(0), drawnSeconds(-1.0), lastPictureAt(0.0),
      requestedPicture(0), shownPicture(0), frameWanted(false), lastInterfaceAt(0.0), pacedAt(0.0), seenRevision(0),
      seenTracksRevision(0),
      lastJournalCounter(0), exitCode(0), restingFrames(0), awaitingField(0)
{
    // A signal must reach the studio as a signal, not as a quit that waits on a dialog.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    signals = std::make_unique<SignalCatcher>();
    window = std::make_unique<GLWindow>(title, false, options.width, options.height, MainSettings::windowedStyle);
    SDL_SetWindowResizable(window->GetHandle(), SDL_TRUE);
    Extensions::Load();
    try
    {
        Start(options);
    }
    catch (...)
    {
        Release();
        throw;
    }
}

void Studio::Start(const StudioOptions& options)
{
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    imguiStarted = true;
    ImGui::GetIO().IniFilename = nullptr; // the layout is fixed; nothing to remember
    ImGui::StyleColorsDark();
    ImGui::GetStyle().ItemSpacing.y = 3.0f; // more rows of values and timings in the same room
    ImGui_ImplSDL2_InitForOpenGL(window->GetHandle(), SDL_GL_GetCurrentContext());
    ImGui_ImplOpenGL2_Init();
    SixteenBitDrawData::AllowLargeLists();
    // The interface is drawn pixel for pixel, so its font atlas needs no filtering, which a
    // software renderer pays for on every pixel of every panel.
    ImGui_ImplOpenGL2_CreateFontsTexture();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(ImGui::GetIO().Fonts->TexID)));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    input = std::make_unique<InputQueue>();
    idleWait = std::make_unique<IdleWait>();

    pictureThread = std::make_unique<PictureThread>(window->GetHandle());
    {
        PictureThread::Here here(*pictureThread);
        stage = std::make_unique<DemoStage>();
    }

    time = std::make_unique<MusicTime>(Sync::Instance().rowRate);
    transport = std::make_unique<Transport>(stage->GetAudio(), *time, DemoTracks::endSeconds);
    scrub = std::make_unique<ScrubVoice>(stage->GetPlayer());
    if (options.at)
    {
        transport->Pause();
        transport->Seek(time->Rows(*options.at));
    }

    // The source's keys go into the running tracks at once: the editor shows the source, so
    // the picture plays it, even before it is saved and compiled. They reach the demo as
    // commands on the picture thread, in the order they were made.
    tracks = std::make_unique<StudioTracks>("Data/", [this](const std::string& track, const std::vector<TrackKey>& keys) {
        pictureThread->Post([this, track, keys] { stage->ReplaceKeys(track, keys); });
    });
    edits = std::make_unique<EditSession>(options.choreography, options.trackFolder, *tracks, transport->LastRow());
    model = std::make_unique<StudioModel>(*transport, *time, *edits);
    if (options.view)
    {
        model->editorView = *options.view;
        model->focusEditor = true;
    }
    layoutFile = options.layoutFile;
    std::string error;
    if (!layoutFile.empty() && !LayoutFile::Read(layoutFile, model->layout, error))
        model->status = error + "; the studio's own layout is used";
    layoutRead = model->layout;
    error.clear();
    model->heard = DecodedMusic::Decode(DemoTracks::musicFile, error);
    model->waveform = Waveform::FromMusic(model->heard, waveformBucketSeconds);
    if (!error.empty())
        model->problems.Set(DemoTracks::musicFile, {Problem{DemoTracks::musicFile, 0, error + " (no waveform)"}});
    model->sections = edits->Sections();
    music = std::make_unique<LiveMusic>(options.score, time->RowRate(), stage->GetPlayer());
    if (music->Load(*model) && options.warmMusic)
        music->Warm(*model);
    if (options.lanes)
    {
        std::string program = options.surveyProgram.empty() ? DataFolder::ProgramFolder() + "/kelvorandum-capture"
                                                            : options.surveyProgram;
        lanes = std::make_unique<LaneSurvey>(program, "Data", options.lanesSpan, time->RowRate(), edits->Document());
        model->lanes.shown = true;
    }
    ShowSourceProblems();
    seenRevision = edits->Revision();
    if (edits->HasPendingJournal())
    {
        if (options.restore)
            model->answer = Answer::restore;
        else if (screenshot.empty())
            model->question = Question::restore;
        else
            model->status = "unsaved edits are kept in " + edits->Journal().Path() + "; start the studio to restore them";
    }

    std::vector<std::string> folders{"Data", FolderOf(options.choreography)};
    if (FolderOf(options.score) != folders.back())
        folders.push_back(FolderOf(options.score));
    watcher = std::make_unique<FileWatcher>(folders);
    for (const std::string& folder : watcher->Missing())
        model->problems.Set(folder, {Problem{folder, 0, "cannot be watched: changes there are not seen"}});
    model->timing.gpuAvailable = stage->TimerAvailable();
    pictureThread->Start();
}

Studio::~Studio()
{
    Release();
}

void Studio::Release()
{
    if (model)
        KeepLayout();
    // The picture thread ends first: nothing else may touch the stage while it draws.
    if (pictureThread)
        pictureThread->Stop();
    idleWait.reset();
    input.reset();
    watcher.reset();
    music.reset();
    lanes.reset();
    model.reset();
    edits.reset();
    tracks.reset();
    scrub.reset();
    transport.reset();
    if (stage)
    {
        PictureThread::Here here(*pictureThread);
        stage.reset();
    }
    pictureThread.reset();
    if (imguiStarted)
    {
        ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        imguiStarted = false;
    }
    window.reset();
    signals.reset();
}

bool Studio::Frame(bool mayWait)
{
    SDL_Event event;
    // Queued input is given out a frame at a time: the studio does not sleep while any waits. A
    // picture being drawn wakes it when it arrives; until then keys to press and a screenshot
    // wait for it too, and interface frames would only take the picture's time.
    bool pictureBusy = pictureThread->Busy();
    bool idle = !Moving() && !needsDraw && (chords.empty() || pictureBusy) && !input->Pending();
    bool woken = false;
    if (mayWait && idle && idleWait->Wait(event, idleWaitMilliseconds))
    {
        HandleEvent(event);
        woken = true;
    }
    while (SDL_PollEvent(&event))
    {
        HandleEvent(event);
        woken = true;
    }
    TakeInput();

    if (int signal = signals->Caught())
    {
        KeepJournal(true);
        std::fprintf(stderr, "%s: ended by signal %d%s\n", Studio::title, signal,
                     edits->Modified() && !edits->HasPendingJournal()
                         ? ("; the unsaved edits are kept in " + edits->Journal().Path()).c_str()
                         : "");
        exitCode = 128 + signal;
        return false;
    }
    bool pictureArrived = pictureThread->TakeAnswers() > 0;
    bool filesChanged = ReloadChangedFiles();
    if (model->bakeAsked)
        music->Bake(*model);
    model->bakeAsked = false;
    bool musicChanged = music->Update(*model);
    bool lanesChanged = lanes && lanes->Update(model->lanes);
    if (lanesChanged && model->lanes.failed)
        model->status = model->lanes.message;
    unsigned revisionBefore = seenRevision;
    TakeEdits();
    KeepJournal(false);
    model->shuttle.Update(SecondsNow());
    if (transport->Update())
        needsDraw = true;

    // At rest (paused, no input, no file or edit, no picture) the window already shows the last
    // interface frame: drawing it again would only cost a software renderer a core's fifth. A
    // few frames after the last change are still drawn, for the interface to settle.
    bool resting = mayWait && idle && !woken && !pictureArrived && !filesChanged && !musicChanged && !lanesChanged && revisionBefore == seenRevision &&
                   !needsDraw && (screenshot.empty() || pictureBusy) && !quit && !model->quitAnswered;
    restingFrames = resting ? restingFrames + 1 : 0;
    if (restingFrames > settleFrames)
        return true;

    ShowFullPicture();
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window->GetHandle(), &width, &height);
    BuildInterface(width, height);
    TakeEdits();
    HearScrub();
    // A still picture after a preview is drawn again full size; a picture panel of a new size
    // or kind wants its copy.
    DisplayRequest display = WantedDisplay();
    if (!Moving() && model->timing.scale < 1.0f && shownPicture == requestedPicture)
        needsDraw = true;
    if (display.width != requestedDisplay.width || display.height != requestedDisplay.height ||
        display.frame != requestedDisplay.frame)
        needsDraw = true;
    if (needsDraw)
        RequestPicture();
    // The panels show what a picture read one interface frame after it arrived: a screenshot
    // waits for two interface frames after the picture shows everything asked.
    settledFrames = PictureCurrent() ? settledFrames + 1 : 0;
    RenderInterface(width, height);

    std::string title = Title();
    if (title != shownTitle)
    {
        SDL_SetWindowTitle(window->GetHandle(), title.c_str());
        shownTitle = title;
    }
    if (model->quitAnswered)
        quit = true;
    bool settled = model->timing.demoFrames > 0 && settledFrames >= 2 && !input->Pending();
    if (settled && !chords.empty())
    {
        PressNextChord();
        settledFrames = 0; // it is taken in next frame, and may change the picture
    }
    else if (!screenshot.empty() && settled && (!lanes || lanes->Done()))
    {
        std::vector<unsigned char> pixels = ReadWindow(width, height);
        if (WritePng(screenshot, pixels, width, height))
            std::printf("%s: wrote %s (%d x %d)\n", title.c_str(), screenshot.c_str(), width, height);
        else
        {
            std::fprintf(stderr, "%s: could not write %s\n", Studio::title, screenshot.c_str());
            screenshotFailed = true;
        }
        quit = true;
    }
    SDL_GL_SwapWindow(window->GetHandle());
    double now = SecondsNow();
    if (lastInterfaceAt > 0.0)
        model->timing.interfaceTimes.Add(now, (now - lastInterfaceAt) * 1000.0);
    lastInterfaceAt = now;
    if (mayWait)
        Pace();
    return !quit;
}

void Studio::HearScrub()
{
    // The music stands while the playhead is dragged or shuttled: grains of it are heard instead.
    bool scrubbing = (model->scrubbing || model->shuttle.Moving()) && !transport->IsPlaying();
    if (scrubbing)
        scrub->Follow(model->heard, time->Seconds(transport->Rows()));
    else if (wasScrubbing)
        scrub->Stop();
    wasScrubbing = scrubbing;
}

void Studio::KeepLayout()
{
    if (layoutFile.empty() || LayoutFile::Same(model->layout, layoutRead))
        return;
    std::string why;
    if (LayoutFile::Write(layoutFile, model->layout, why))
        layoutRead = model->layout;
    else
        std::fprintf(stderr, "%s: the layout is not kept: %s\n", title, why.c_str());
}

void Studio::ShowFullPicture()
{
    // The picture alone takes the whole screen, not only the window; the workbench gets its
    // window back as it was.
    bool full = model->layout.fullPicture;
    if (full == windowFullScreen)
        return;
    SDL_Window* handle = window->GetHandle();
    if (full)
        SDL_GetWindowSize(handle, &windowedWidth, &windowedHeight);
    if (SDL_SetWindowFullscreen(handle, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        model->status = std::string("the window stays as it is: ") + SDL_GetError();
    else if (!full)
        SDL_SetWindowSize(handle, windowedWidth, windowedHeight); // not every video driver gives it back
    windowFullScreen = full;
}

DisplayRequest Studio::WantedDisplay() const
{
    return DisplayRequest{static_cast<int>(model->pictureShown.width), static_cast<int>(model->pictureShown.height),
                          model->showFrame};
}

bool Studio::Moving() const
{
    return transport->IsPlaying() || model->shuttle.Moving() || model->scrubbing || model->dragging;
}

bool Studio::PictureCurrent() const
{
    return !needsDraw && shownPicture == requestedPicture && !pictureThread->Busy();
}

void Studio::Pace()
{
    // Nothing to wait for when the display's refresh already paced the swap.
    double rate = pictureThread->Busy() ? sharingRate : displayRate;
    double left = 1.0 / rate - (SecondsNow() - pacedAt);
    if (left > 0.001)
        SDL_Delay(static_cast<Uint32>(left * 1000.0));
    pacedAt = SecondsNow();
}

bool Studio::Settle(double timeoutSeconds)
{
    // Still, the picture to wait for is the newest asked; moving, a new one is always asked, so
    // the one asked for now will do.
    double until = SecondsNow() + timeoutSeconds;
    if (!Frame(false))
        return false;
    unsigned target = requestedPicture;
    int after = 0;
    while (SecondsNow() < until)
    {
        if (!Moving())
            target = requestedPicture;
        bool shown = shownPicture >= target && (Moving() || !needsDraw) && !input->Pending();
        after = shown ? after + 1 : 0;
        if (after >= 2)
            return true;
        // Waiting for the picture, the interface sleeps until it arrives.
        if (!Frame(!shown))
            return false;
    }
    return false;
}

void Studio::RequestPicture()
{
    needsDraw = false;
    unsigned serial = ++requestedPicture;
    unsigned revision = seenTracksRevision;
    float scale = frameWanted ? 1.0f : model->preview.Next(Moving());
    DisplayRequest display = WantedDisplay();
    requestedDisplay = display;
    pictureThread->RequestFrame([this, serial, revision, scale, display] {
        FrameReport report = stage->Draw(serial, revision, scale, display);
        pictureThread->Answer([this, report] { TakePicture(report); });
    });
}

void Studio::TakePicture(const FrameReport& report)
{
    // An older picture than the one shown (answers keep their order, so only after a restart of
    // the thread) is dropped.
    if (report.serial <= shownPicture && shownPicture != 0)
        return;
    shownPicture = report.serial;
    stage->Showing(report.windowPicture);
    model->windowPicture = report.windowPicture;
    model->framePicture = report.framePicture;
    model->displayPicture = report.shownPicture;
    model->displaySize = DisplayRequest{report.shownWidth, report.shownHeight, report.shownFrame};
    drawnSeconds = report.seconds;
    if (!report.values.empty())
        model->values = report.values;
    if (report.error.empty())
        model->problems.Clear(frameSource);
    else
        model->problems.Set(frameSource, {Problem{frameSource, 0, report.error}});
    FrameTiming& timing = model->timing;
    if (!report.passes.empty())
        timing.passes = report.passes;
    timing.cpuMilliseconds = report.cpuMilliseconds;
    timing.scale = report.scale;
    timing.tracksRevision = report.revision;
    timing.seconds = report.seconds;
    timing.pictureTimes.Add(report.finishedAt, report.drawMilliseconds);
    model->preview.Measured(report.scale, report.drawMilliseconds);
    // The rate while the music plays: pictures one after another, smoothed a little.
    if (transport->IsPlaying() && lastPictureAt > 0.0 && report.finishedAt > lastPictureAt)
    {
        double rate = 1.0 / (report.finishedAt - lastPictureAt);
        double& shown = timing.framesPerSecond;
        shown = shown > 0.0 ? shown * 0.8 + rate * 0.2 : rate;
    }
    lastPictureAt = report.finishedAt;
    ++timing.demoFrames;
    if (frameWanted && report.scale >= 1.0f)
    {
        frameWanted = false;
        std::string written = WriteFrame();
        model->status = written.empty() ? "could not write the frame" : "wrote " + written;
    }
}

std::string Studio::Title() const
{
    return std::string(title) + " - " + edits->SourcePath() + (edits->Modified() ? " *" : "");
}

bool Studio::Select(const std::vector<std::string>& tracks, std::string& why)
{
    for (const std::string& name : tracks)
        if (edits->Document().Find(name) == nullptr)
        {
            why = "no track " + Choreography::QuotedName(name) + " in " + edits->SourcePath();
            return false;
        }
    model->selectedTracks = tracks;
    model->selectedKeys.clear();
    model->frameAll = true;
    return true;
}

bool Studio::InputPending() const
{
    return input->Pending();
}

void Studio::Press(const std::vector<KeyChord>& more)
{
    chords.insert(chords.end(), more.begin(), more.end());
}

// A press and its release, both through SDL's queue, so that they take the user's path.
void Studio::PressNextChord()
{
    if (chords.empty())
        return;
    KeyChord chord = chords.front();
    chords.erase(chords.begin());
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.windowID = SDL_GetWindowID(window->GetHandle());
    event.key.keysym.sym = chord.key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(chord.key);
    event.key.keysym.mod = chord.modifiers;
    SDL_PushEvent(&event);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    SDL_PushEvent(&event);
}

// The session changed the document: the picture, the sections and the selection follow.
void Studio::TakeEdits()
{
    TakeAnswer();
    if (edits->TracksRevision() != seenTracksRevision)
    {
        seenTracksRevision = edits->TracksRevision();
        needsDraw = true;
    }
    if (edits->Revision() == seenRevision)
        return;
    seenRevision = edits->Revision();
    if (lanes)
        lanes->DocumentChanged(edits->Document());
    ShowSourceProblems();
    model->sections = edits->Sections();
    EditActions::DropVanishedKeys(*model);
    needsDraw = true;
}

int Studio::Run()
{
    while (Frame(true))
    {
    }
    if (exitCode != 0)
        return exitCode;
    return screenshotFailed ? 1 : 0;
}

// Input for the interface waits in the queue; the window's own events act at once.
void Studio::HandleEvent(const SDL_Event& event)
{
    input->Push(event);
    switch (event.type)
    {
    case SDL_QUIT:
        RequestQuit();
        break;
    case SDL_WINDOWEVENT:
        if (event.window.windowID == SDL_GetWindowID(window->GetHandle()))
        {
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                RequestQuit();
            else if (event.window.event != SDL_WINDOWEVENT_LEAVE)
                window->HandleMessage(event);
        }
        break;
    default:
        break;
    }
}

// One interface frame's worth of the queued input. The studio's own keys act in their order,
// each seeing what has the keyboard after the keys before it; a key that opens a text field
// (a dialog's, the value field) holds back what follows until the field has the keyboard.
void Studio::TakeInput()
{
    if (awaitingField > 0)
    {
        if (!model->textFieldActive && --awaitingField > 0)
            return;
        awaitingField = 0;
    }
    SDL_Event event;
    while (input->Next(event))
    {
        // A click may give a text field the keyboard, or close a dialog: what follows it waits a
        // frame, to go where the keyboard then is.
        if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
            break;
        if (event.type != SDL_KEYDOWN)
            continue;
        // A dialog or a text field has the keyboard to itself, until Enter, Escape or Tab lets go.
        if (model->textFieldActive || model->question != Question::none)
        {
            SDL_Keycode sym = event.key.keysym.sym;
            if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER || sym == SDLK_ESCAPE || sym == SDLK_TAB)
                break;
            continue;
        }
        HandleKey(event.key);
        const std::vector<EditorKey>& taken = model->editorKeys;
        bool valueField = model->editorView == EditorView::curves && !taken.empty() &&
                          (taken.back().key == SDLK_RETURN || taken.back().key == SDLK_KP_ENTER);
        if (model->question != Question::none || valueField)
        {
            awaitingField = fieldWaitFrames;
            break;
        }
    }
}

void Studio::HandleKey(const SDL_KeyboardEvent& key)
{
    bool shift = (key.keysym.mod & KMOD_SHIFT) != 0;
    bool control = (key.keysym.mod & KMOD_CTRL) != 0;
    bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    SDL_Keycode sym = key.keysym.sym;
    if (control && sym == SDLK_s)
        return Save();
    if (control && sym == SDLK_b)
    {
        model->bakeAsked = true;
        return;
    }
    if (control && (sym == SDLK_y || (sym == SDLK_z && shift)))
    {
        model->Redo();
        return;
    }
    if (control && sym == SDLK_z)
    {
        model->Undo();
        return;
    }
    // The picture alone has the whole window: F11 gives it, and takes it back like Escape.
    if (sym == SDLK_F11 || (sym == SDLK_ESCAPE && model->layout.fullPicture))
    {
        model->layout.fullPicture = sym == SDLK_F11 && !model->layout.fullPicture;
        return;
    }
    EditorKey editorKey{sym, control, shift, alt};
    bool editorTakes = model->editorView == EditorView::curves ? CurveEditorTakes(editorKey)
                                                               : RowViewTakes(*model, editorKey);
    if (model->editorHasKeyboard && editorTakes)
    {
        model->editorKeys.push_back(editorKey);
        return;
    }
    switch (sym)
    {
    case SDLK_PAGEUP:
        if (!EditActions::JumpToMarker(*model, -1))
            model->status = "no marker before the playhead";
        break;
    case SDLK_PAGEDOWN:
        if (!EditActions::JumpToMarker(*model, 1))
            model->status = "no marker after the playhead";
        break;
    case SDLK_LEFTBRACKET:
    case SDLK_RIGHTBRACKET:
        if (!EditActions::JumpToOnset(*model, sym == SDLK_RIGHTBRACKET ? 1 : -1))
            model->status = model->score.Chosen() < 0 ? "no voice chosen in the score's lanes"
                            : sym == SDLK_RIGHTBRACKET ? "no note of " + model->score.Voices()[model->score.Chosen()].name + " after the playhead"
                                                       : "no note of " + model->score.Voices()[model->score.Chosen()].name + " before the playhead";
        break;
    case SDLK_n:
        model->score.SetSnapping(!model->score.Snapping());
        model->status = model->score.Snapping() ? "keys snap to " + model->score.Voices()[model->score.Chosen()].name
                        : model->score.Chosen() < 0 ? "no voice to snap keys to" : "keys snap to the grid";
        break;
    case SDLK_m:
        model->markerRow = EditActions::PlayheadRow(*model);
        model->markerName.clear();
        model->question = Question::addMarker;
        break;
    case SDLK_SPACE:
        model->shuttle.TogglePlay();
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
    case SDLK_r:
        transport->ToggleLoop();
        break;
    case SDLK_j:
        model->shuttle.Backward(shift);
        break;
    case SDLK_k:
        model->shuttle.Stop();
        break;
    case SDLK_l:
        model->shuttle.Forward(shift);
        break;
    case SDLK_p:
        model->showFrame = !model->showFrame;
        break;
    case SDLK_F12:
        // The frame written is full size: a preview waits for the full picture of its moment.
        if (model->timing.scale >= 1.0f && PictureCurrent())
        {
            std::string written = WriteFrame();
            model->status = written.empty() ? "could not write the frame" : "wrote " + written;
        }
        else
        {
            frameWanted = true;
            needsDraw = true;
        }
        break;
    case SDLK_q:
        if (control)
            RequestQuit();
        break;
    default:
        break;
    }
}

void Studio::RequestQuit()
{
    // Automation never waits for an answer.
    if (edits->Modified() && screenshot.empty())
        model->question = Question::quit;
    else
        quit = true;
}

void Studio::Save()
{
    std::string why;
    SaveOutcome(edits->Save(why), why);
}

void Studio::SaveOutcome(EditSession::SaveResult result, const std::string& why)
{
    const std::string source = "save";
    switch (result)
    {
    case EditSession::SaveResult::saved:
        model->status = "saved " + edits->SourcePath() + " and its track files";
        model->problems.Clear(source);
        break;
    case EditSession::SaveResult::conflict:
        model->status = "not saved: " + why;
        // Automation never waits for an answer; it is told, and nothing is written.
        if (screenshot.empty())
            model->question = Question::saveConflict;
        break;
    case EditSession::SaveResult::failed:
        model->status = "not saved: " + why;
        model->problems.Set(source, {Problem{edits->SourcePath(), 0, "not saved, the edits are kept: " + why}});
        break;
    }
    ShowSourceProblems();
}

void Studio::ShowSourceProblems()
{
    std::vector<Problem> shown = edits->SourceProblems();
    for (Problem& warning : edits->Warnings())
        shown.push_back(std::move(warning));
    model->problems.Set(edits->SourcePath(), std::move(shown));
    // A failed save says nothing more once there is nothing left to save.
    if (!edits->Modified() && edits->StaleTrackFiles().empty())
        model->problems.Clear("save");
}

void Studio::TakeAnswer()
{
    Answer answer = model->answer;
    model->answer = Answer::none;
    std::string why;
    switch (answer)
    {
    case Answer::none:
        return;
    case Answer::loadFromDisk:
        if (!edits->ReloadFromDisk(why))
            model->status = "not loaded: " + why;
        else
        {
            model->status = "loaded " + edits->SourcePath() + " from disk; Ctrl+Z returns to the studio's edits";
            if (!edits->Conflicts().empty())
                model->status += "; track files not compiled: " + edits->Conflicts().front();
        }
        break;
    case Answer::saveBeside:
    {
        std::string written;
        model->status = edits->SaveBeside(written, why)
                            ? "wrote the studio's version to " + written + "; " + edits->SourcePath() +
                                  " and its track files are untouched"
                            : "not written: " + why;
        break;
    }
    case Answer::overwrite:
        SaveOutcome(edits->Overwrite(why) ? EditSession::SaveResult::saved : EditSession::SaveResult::failed, why);
        if (model->problems.Of("save") == nullptr)
            model->status = "overwrote " + edits->SourcePath() + " and its track files with the studio's version";
        break;
    case Answer::restore:
        model->status = edits->RestoreJournal(why) ? why : "not restored: " + why;
        break;
    case Answer::discard:
        model->status = edits->DiscardJournal(why) ? "discarded the kept edits" : why;
        break;
    }
    ShowSourceProblems();
}

void Studio::KeepJournal(bool now)
{
    Uint64 counter = SDL_GetPerformanceCounter();
    double since = static_cast<double>(counter - lastJournalCounter) / static_cast<double>(SDL_GetPerformanceFrequency());
    if (!now && since < journalSeconds)
        return;
    lastJournalCounter = counter;
    std::string why;
    if (edits->UpdateJournal(why))
        model->problems.Clear("journal");
    else
        model->problems.Set("journal", {Problem{edits->Journal().Path(), 0, "unsaved edits cannot be kept: " + why}});
}

bool Studio::ReloadChangedFiles()
{
    std::vector<std::string> changed = watcher->Changed();
    for (const std::string& path : changed)
    {
        if (path == edits->SourcePath())
            SourceChanged();
        else if (path == music->ScorePath())
            music->Changed(*model);
        else if (edits->IsOwnTrackFile(path))
            continue; // the studio's own save: the running tracks may already hold newer edits
        else if (StudioTracks::IsTrackFile(path))
        {
            needsDraw = tracks->ReloadTrackFile(path, model->problems) || needsDraw;
            if (lanes)
                lanes->AllChanged();
        }
        else
        {
            // Rebuilt on the picture thread, before the picture asked for next.
            pictureThread->Post([this, path] {
                DemoStage::Reload reload = stage->Apply(path);
                pictureThread->Answer([this, path, reload] {
                    if (lanes && reload.changed)
                        lanes->AllChanged();
                    if (reload.problems.empty())
                        model->problems.Clear(path);
                    else
                        model->problems.Set(path, reload.problems);
                });
            });
            needsDraw = true;
        }
    }
    return !changed.empty();
}

void Studio::SourceChanged()
{
    switch (edits->SourceChanged())
    {
    case EditSession::DiskChange::none:
    case EditSession::DiskChange::broken:
        break;
    case EditSession::DiskChange::reloaded:
        model->status = "loaded " + edits->SourcePath() + " from disk" +
                        (edits->Conflicts().empty() ? " and compiled its track files"
                                                    : "; track files not compiled: " + edits->Conflicts().front());
        break;
    case EditSession::DiskChange::conflict:
        if (screenshot.empty() && model->question == Question::none)
            model->question = Question::reload;
        else
            model->status = edits->SourcePath() + " changed on disk; the studio keeps its unsaved edits";
        break;
    }
    ShowSourceProblems();
}

void Studio::BuildInterface(int width, int height)
{
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The queue's frame over what the backend read of SDL's state: injected events drive the
    // interface exactly like a real mouse and keyboard.
    input->Apply(ImGui::GetIO(), static_cast<Uint16>(SDL_GetModState()), SDL_GetTicks());
    ImGui::NewFrame();

    // Set again by the panels while the pointer scrubs or drags.
    model->scrubbing = false;
    model->dragging = false;
    // A double-click on the picture switches to or from the whole window as the picture panel is
    // drawn; the rest of this frame keeps to the layout computed for it, the switch shows next frame.
    StudioLayout layout = ComputeLayout(width, height, model->layout);
    const bool fullPicture = model->layout.fullPicture;
    DrawPicturePanel(*model, layout.picture);
    if (fullPicture)
        model->editorHasKeyboard = false;
    else
    {
        DrawTracksPanel(*model, layout.tracks);
        DrawValuesPanel(*model, layout.values);
        DrawTimingPanel(*model, layout.timing);
        DrawErrorsPanel(*model, layout.errors);
        DrawTransportPanel(*model, layout.transport);
        DrawTimelinePanel(*model, layout.timeline);
        if (model->focusEditor)
        {
            ImGui::SetNextWindowFocus();
            model->focusEditor = false;
        }
        if (model->editorView == EditorView::curves)
            DrawCurveEditorPanel(*model, layout.editor);
        else
            DrawRowViewPanel(*model, layout.editor);
        DrawSplitters(*model, layout, width, height);
    }
    model->editorKeys.clear(); // keys for a view that was not drawn are dropped, not kept for later
    DrawDialogs(*model);
    ImGui::Render();
    ImGuiID active = ImGui::GetActiveID();
    model->textFieldActive = active != 0 && ImGui::GetInputTextState(active) != nullptr;
}

void Studio::RenderInterface(int width, int height)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    ImVec4 background = PanelBackground();
    glClearColor(background.x, background.y, background.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The demo's frame clears with GL's default colour, black, and must keep doing so.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // The interface draws with colour arrays, which leave the current colour undefined; the
    // demo's present step relies on it staying white. The interface keeps its state to itself.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glBindTexture(GL_TEXTURE_2D, (GLuint)(intptr_t)ImGui::GetIO().Fonts->TexID);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    SixteenBitDrawData pieces(*ImGui::GetDrawData());
    ImGui_ImplOpenGL2_RenderDrawData(pieces.Data());
    glPopClientAttrib();
    glPopAttrib();
    ++interfaceFrames;
}

std::vector<unsigned char> Studio::ReadPicture()
{
    Settle();
    return ReadTexture(model->windowPicture, MainSettings::width, MainSettings::height);
}

std::vector<unsigned char> Studio::ReadFrame()
{
    Settle();
    RenderTarget* frame = VrelSucks::Instance()->GetFinalTarget();
    return ReadTexture(model->framePicture, frame->GetWidth(), frame->GetHeight());
}

std::vector<unsigned char> Studio::ReadWindow(int& width, int& height)
{
    SDL_GL_GetDrawableSize(window->GetHandle(), &width, &height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ReadFramebuffer(width, height);
}

std::string Studio::WriteFrame()
{
    char file[64];
    std::snprintf(file, sizeof file, "kelvorandum-%.3f.png", drawnSeconds);
    std::string name = frameFolder.empty() ? file : frameFolder + "/" + file;
    RenderTarget* frame = VrelSucks::Instance()->GetFinalTarget();
    std::vector<unsigned char> pixels = ReadTexture(model->framePicture, frame->GetWidth(), frame->GetHeight());
    if (drawnSeconds < 0.0 || !WritePng(name, pixels, frame->GetWidth(), frame->GetHeight()))
        return "";
    return name;
}
