// Studio: the workbench around the running demo. Owns, in this order, the window and its GL
// context, the Dear ImGui context with its SDL and OpenGL 2 backends, the Demo itself (the
// same code as the demo, drawing into an off-screen 1024 x 768 picture that stands for the
// window), the transport over the demo's music player, the file watcher and reloader, the
// GPU pass timer and the panels' model; released in reverse. Construction throws
// Zemb::Exception like the demo's start-up; afterwards nothing a file or a frame does ends
// it: failures are shown in the errors panel.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "StudioModel.h"

class Demo;
class FileWatcher;
class GLWindow;
class PassTimer;
class Reloader;
class RenderTarget;
class Transport;

struct StudioOptions
{
    std::optional<double> at; // start paused at this moment; playing from 0 without it
    std::string screenshot;   // write the window here after the first complete frame, then stop
    int width = 1280;
    int height = 800;
    std::string choreography = "tools/choreography/kelvorandum.tracks";
};

class Studio
{
public:
    static constexpr const char* title = "Kelvorandum Studio";

    explicit Studio(const StudioOptions& options);
    ~Studio();

    Studio(const Studio&) = delete;
    Studio& operator=(const Studio&) = delete;

    // One pass: input, changed files, the clock, the demo's frame when anything it shows
    // changed, the interface. mayWait lets an idle pass sleep until input or a short
    // time-out. False once the user asked to quit, or the screenshot is written.
    bool Frame(bool mayWait);
    // Frames until the end; the process exit code (1 when a screenshot could not be written).
    int Run();

    StudioModel& Model() { return *model; }
    Transport& GetTransport() { return *transport; }

    // The demo's last picture as the studio holds it: 1024 x 768, top row first.
    std::vector<unsigned char> ReadPicture();
    // The finished 1280 x 720 frame behind it, as the capture tool reads it.
    std::vector<unsigned char> ReadFrame();
    // The whole window as last drawn, top row first.
    std::vector<unsigned char> ReadWindow(int& width, int& height);
    // Writes the demo's frame as the capture tool would for this moment; the file's name.
    std::string WriteFrame();

private:
    void HandleEvent(const SDL_Event& event);
    void HandleKey(const SDL_KeyboardEvent& key);
    void ReloadChangedFiles();
    void DrawDemoFrame();
    void DrawInterface(int width, int height);

    std::unique_ptr<GLWindow> window;
    bool imguiStarted;
    std::unique_ptr<Demo> demo;
    std::unique_ptr<RenderTarget> picture;
    std::unique_ptr<MusicTime> time;
    std::unique_ptr<Transport> transport;
    std::unique_ptr<StudioModel> model;
    std::unique_ptr<FileWatcher> watcher;
    std::unique_ptr<Reloader> reloader;
    std::unique_ptr<PassTimer> passTimer;

    std::string screenshot;
    bool screenshotFailed;
    bool quit;
    bool needsDraw;
    int interfaceFrames;
    double drawnSeconds; // the moment of the picture now shown
    Uint64 lastDrawCounter;
};
