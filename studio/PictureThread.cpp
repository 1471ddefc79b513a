// PictureThread: the thread sleeps on one condition until a command or a frame is wanted. The
// GL context is made current on the thread for its whole life and released before it ends, so
// the interface's thread can make it current again to release the picture's objects.
#include "PictureThread.h"

#include <utility>

#include "Zemb/Exception.h"

PictureThread::PictureThread(SDL_Window* interfaceWindow)
    : hiddenWindow(nullptr), context(nullptr), wakeEvent(SDL_RegisterEvents(1)), working(false), stopping(false)
{
    // Creating the new context makes it current here, so the interface's pair is kept to put back.
    SDL_GLContext interfaceContext = SDL_GL_GetCurrentContext();
    // A window of its own: a drawable may be current on one thread only.
    hiddenWindow = SDL_CreateWindow("picture", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (hiddenWindow == nullptr)
        ZEMB_THROW(Zemb::String("Could not make the picture's window: ") + SDL_GetError());
    // Sharing is switched on only around this creation, so the new context shares objects with the
    // interface's context and contexts made later do not.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    context = SDL_GL_CreateContext(hiddenWindow);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (context == nullptr)
    {
        Zemb::String reason = SDL_GetError();
        SDL_DestroyWindow(hiddenWindow);
        // The interface's context is made current again before throwing, so the caller's GL calls
        // still reach it.
        SDL_GL_MakeCurrent(interfaceWindow, interfaceContext);
        ZEMB_THROW(Zemb::String("Could not make the picture's GL context: ") + reason);
    }
    SDL_GL_MakeCurrent(interfaceWindow, interfaceContext);
    // SDL_RegisterEvents returns (Uint32)-1 when no event numbers are left; SDL_USEREVENT is used
    // instead.
    if (wakeEvent == static_cast<Uint32>(-1))
        wakeEvent = SDL_USEREVENT;
}

PictureThread::~PictureThread()
{
    // Joining first means Loop has released the context on its thread before it is deleted here.
    Stop();
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    SDL_Window* currentWindow = SDL_GL_GetCurrentWindow();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(hiddenWindow);
    // Whatever was current is made current again, unless it was the context just deleted.
    if (current != context && current != nullptr)
        SDL_GL_MakeCurrent(currentWindow, current);
}

PictureThread::Here::Here(PictureThread& thread)
    : previousWindow(SDL_GL_GetCurrentWindow()), previousContext(SDL_GL_GetCurrentContext())
{
    // The current pair is saved by the member initialisers; the destructor puts it back.
    SDL_GL_MakeCurrent(thread.hiddenWindow, thread.context);
}

PictureThread::Here::~Here()
{
    SDL_GL_MakeCurrent(previousWindow, previousContext);
}

void PictureThread::Start()
{
    std::lock_guard<std::mutex> guard(lock);
    // A running thread makes Start do nothing; after Stop has joined it, Start can run it again.
    if (thread.joinable())
        return;
    stopping = false;
    thread = std::thread(&PictureThread::Loop, this);
}

void PictureThread::Stop()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        // Set under the lock so Loop's wait predicate sees it; the notify follows once the lock is
        // released.
        stopping = true;
    }
    wanted.notify_all();
    if (thread.joinable())
        thread.join();
    // Cleared after the join, so a later Start begins with no stale commands or frame; answers are
    // kept for TakeAnswers.
    std::lock_guard<std::mutex> guard(lock);
    commands.clear();
    frame = nullptr;
    working = false;
}

void PictureThread::Post(std::function<void()> command)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        commands.push_back(std::move(command));
    }
    wanted.notify_one();
}

void PictureThread::RequestFrame(std::function<void()> request)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        // The newest request replaces one not yet taken by Loop.
        frame = std::move(request);
    }
    wanted.notify_one();
}

void PictureThread::Answer(std::function<void()> answer)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        answers.push_back(std::move(answer));
    }
    SDL_Event event{};
    event.type = wakeEvent;
    // SDL_PushEvent may be called from any thread; the event wakes an interface waiting in SDL's
    // event loop.
    SDL_PushEvent(&event);
}

int PictureThread::TakeAnswers()
{
    std::deque<std::function<void()>> arrived;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Swapped under the lock and run outside it, so an answer can post or request without
        // deadlock; answers arriving meanwhile wait for the next call.
        arrived.swap(answers);
    }
    for (std::function<void()>& answer : arrived)
        answer();
    return static_cast<int>(arrived.size());
}

bool PictureThread::Busy() const
{
    std::lock_guard<std::mutex> guard(lock);
    // working covers the time when Loop has taken work out of the queues but not finished it.
    return working || !commands.empty() || frame || !answers.empty();
}

void PictureThread::Loop()
{
    // The picture's context stays current on this thread until Loop ends.
    SDL_GL_MakeCurrent(hiddenWindow, context);
    std::unique_lock<std::mutex> guard(lock);
    for (;;)
    {
        working = false;
        // The predicate covers spurious wakes and a notify sent before the wait began.
        wanted.wait(guard, [this] { return stopping || !commands.empty() || frame; });
        if (stopping)
            break;
        working = true;
        // Commands first, those that arrive while they run included: the frame shows them all.
        while (!commands.empty() && !stopping)
        {
            std::deque<std::function<void()>> taken;
            taken.swap(commands);
            // Unlocked while commands run, so Post and RequestFrame do not wait for them.
            guard.unlock();
            for (std::function<void()>& command : taken)
                command();
            guard.lock();
        }
        // Stopping after the commands skips the frame.
        if (stopping)
            break;
        if (frame)
        {
            // Moved out before drawing, so a RequestFrame made during it sets the next frame
            // rather than being lost.
            std::function<void()> drawing = std::move(frame);
            frame = nullptr;
            guard.unlock();
            drawing();
            guard.lock();
        }
    }
    working = false;
    guard.unlock();
    // Releasing the context lets the destructor's thread delete it and another thread make it
    // current.
    SDL_GL_MakeCurrent(hiddenWindow, nullptr);
}
