// PictureThread: a thread of its own for the demo's frames, so that the interface never waits
// for one. Owns the thread, a hidden window and a GL context made on it that shares objects
// (textures, programs, buffers) with the interface's context. Framebuffers are never shared, so
// whatever draws on the thread is made with this context current: Here does that on the calling
// thread before Start.
//
// Work crosses in one queue: commands (edits, reloads) run on the thread in the order they were
// posted, before the next frame; a frame is asked for with RequestFrame, the newest request
// replacing one not yet begun. Answers travel back in a second queue, which the interface takes
// in at its own frames; posting one wakes an interface that waits for events. Construction
// throws Zemb::Exception when the context cannot be made; destruction lets the frame in
// progress finish, then stops the thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <SDL.h>

class PictureThread
{
public:
    // The interface's window, with its context current on the calling thread.
    explicit PictureThread(SDL_Window* interfaceWindow);
    ~PictureThread();

    PictureThread(const PictureThread&) = delete;
    PictureThread& operator=(const PictureThread&) = delete;

    // The picture's context current on the calling thread for the scope's life, then the one
    // that was current before. Only while the thread is not running.
    class Here
    {
    public:
        explicit Here(PictureThread& thread);
        ~Here();
        Here(const Here&) = delete;
        Here& operator=(const Here&) = delete;

    private:
        SDL_Window* previousWindow;
        SDL_GLContext previousContext;
    };

    // Starts the thread; commands posted before run first.
    void Start();
    // Lets the frame in progress finish and ends the thread; commands not yet run are dropped.
    void Stop();

    // Runs command on the thread, after those posted before it and before the next frame.
    void Post(std::function<void()> command);
    // Draws with frame on the thread once the queued commands have run; a request still waiting
    // is replaced.
    void RequestFrame(std::function<void()> frame);
    // On the thread: answer runs on the interface's thread at its next TakeAnswers.
    void Answer(std::function<void()> answer);
    // On the interface's thread: runs the answers that arrived, in order; how many.
    int TakeAnswers();

    // True while a command or a frame waits or runs, or an answer waits to be taken.
    bool Busy() const;
    // SDL's event type that an answer's arrival pushes, to wake a waiting interface.
    Uint32 WakeEvent() const { return wakeEvent; }

private:
    void Loop();

    SDL_Window* hiddenWindow;
    SDL_GLContext context;
    Uint32 wakeEvent;

    mutable std::mutex lock;
    std::condition_variable wanted;
    std::deque<std::function<void()>> commands;
    std::function<void()> frame; // empty when none is asked for
    std::deque<std::function<void()>> answers;
    bool working;  // the thread is running commands or a frame it took
    bool stopping;
    std::thread thread;
};
