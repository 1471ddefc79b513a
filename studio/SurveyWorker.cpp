// SurveyWorker: posix_spawn, since the studio has threads and a fork would copy only this one;
// nice(1) starts the program, so the whole child, and every thread it makes, is at 19 from its
// first instruction. The reader waits for the child's end without reaping it, so the destructor
// never signals a process id that another process may since have taken.
#include "SurveyWorker.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Main.h"

// The parent's environment, read by ChildEnvironment to build the child's copy of it.
extern char** environ;

namespace
{
    // The child draws unseen and silent whatever the studio was started with.
    std::vector<std::string> ChildEnvironment()
    {
        // Any SDL_VIDEODRIVER or SDL_AUDIODRIVER the studio inherited is dropped before the fixed
        // values are added, so each name appears once in the child's environment; the 16-character
        // compare covers the name and its "=", so a longer name that only starts the same way is
        // kept.
        std::vector<std::string> variables;
        for (char** variable = environ; *variable != nullptr; ++variable)
            if (std::strncmp(*variable, "SDL_VIDEODRIVER=", 16) != 0 && std::strncmp(*variable, "SDL_AUDIODRIVER=", 16) != 0)
                variables.push_back(*variable);
        variables.push_back("SDL_VIDEODRIVER=offscreen");
        variables.push_back("SDL_AUDIODRIVER=dummy");
        return variables;
    }

    // The pointers point into texts, which must stay alive and unchanged until the spawn has used
    // them; the trailing null ends the array as posix_spawn expects for argv and envp.
    std::vector<char*> Pointers(std::vector<std::string>& texts)
    {
        std::vector<char*> pointers;
        for (std::string& text : texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    }
}

SurveyWorker::SurveyWorker(const std::string& program, const std::string& folder, const std::vector<SurveySpan>& spans)
{
    // The spawn runs nice, which starts even when program is absent; checking here gives the real
    // reason at once instead of a bare exit code later.
    if (access(program.c_str(), X_OK) != 0)
    {
        state = State::failed;
        why = program + " is missing (" + std::strerror(errno) + ")";
        return;
    }
    int output[2];
    // Close-on-exec keeps both pipe ends out of the child's program; the dup2 actions below give
    // it fresh copies as its output and error streams, which do not carry the flag.
    if (pipe2(output, O_CLOEXEC) != 0)
    {
        state = State::failed;
        why = std::string("no pipe for the survey: ") + std::strerror(errno);
        return;
    }
    // The child's argv: nice is argv[0], and it runs the program at priority 19 with the survey's
    // spans as one argument.
    std::vector<std::string> arguments{"nice", "-n", "19", program, "--survey", SpansText(spans)};
    std::vector<std::string> variables = ChildEnvironment();
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(variables);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // posix_spawnp finds nice on PATH; it returns an error number instead of setting errno, hence
    // strerror(failed) below.
    int failed = posix_spawnp(&pid, "nice", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that read sees end of file once the child, and anything
    // that inherited its output, has closed it.
    close(output[1]);
    if (failed != 0)
    {
        close(output[0]);
        // With pid at 0 the destructor sends no signal and Pid reports 0.
        pid = 0;
        state = State::failed;
        why = std::string("the survey could not start: ") + std::strerror(failed);
        return;
    }
    // The thread owns the read end and closes it; it uses this, so the destructor joins it before
    // any member goes away.
    reader = std::thread([this, descriptor = output[0]] { Read(descriptor); });
}

SurveyWorker::~SurveyWorker()
{
    {
        // Checking reaped and killing under the lock that Read holds while it reaps means the
        // signal can only go to a process not yet reaped.
        std::lock_guard<std::mutex> hold(lock);
        if (pid != 0 && !reaped)
            kill(pid, SIGKILL);
    }
    if (reader.joinable())
        reader.join();
}

void SurveyWorker::Read(int descriptor)
{
    std::string pending;
    char buffer[4096];
    for (;;)
    {
        // A negative count from EINTR is retried; zero (every writer closed) or any other error
        // ends the loop.
        ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos)
        {
            std::string text = pending.substr(0, end);
            // Output can arrive split anywhere: with pending "ok\npart" the text is "ok" and
            // "part" waits for the rest of its line.
            pending.erase(0, end + 1);
            SurveyLine line;
            // The lock is taken per line, so Take can collect lines while the child still runs.
            std::lock_guard<std::mutex> hold(lock);
            if (SurveyLine::Parse(text, line))
            {
                sawDone = sawDone || line.kind == SurveyLine::Kind::done;
                lines.push_back(line);
            }
            else if (said.empty() && !text.empty() && text != MainSettings::errorCaption)
                said = text; // the first thing it said: a fatal report's message comes before its file and line
        }
    }
    close(descriptor);

    siginfo_t info{};
    // WNOWAIT waits for the exit without reaping, and without the lock, so GetState, Take and the
    // destructor are not held up; the unreaped child keeps its pid, so a kill meanwhile still
    // reaches it.
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR)
    {
    }
    // Reaping and setting reaped happen in one locked step, which is what the destructor's check
    // relies on.
    std::lock_guard<std::mutex> hold(lock);
    int status = 0;
    waitpid(pid, &status, 0);
    reaped = true;
    // Finished needs both a zero exit and a done line; exiting 0 without one is reported as failed
    // with exit code 0.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && sawDone)
        state = State::finished;
    else
    {
        state = State::failed;
        if (WIFSIGNALED(status))
            why = "the survey was ended by signal " + std::to_string(WTERMSIG(status));
        else
            why = "the survey stopped (exit code " + std::to_string(WEXITSTATUS(status)) + ")";
        if (!said.empty())
            why += ": " + said;
    }
}

SurveyWorker::State SurveyWorker::GetState() const
{
    std::lock_guard<std::mutex> hold(lock);
    return state;
}

std::string SurveyWorker::Why() const
{
    std::lock_guard<std::mutex> hold(lock);
    return why;
}

std::vector<SurveyLine> SurveyWorker::Take()
{
    std::lock_guard<std::mutex> hold(lock);
    std::vector<SurveyLine> taken;
    // Swapping leaves lines empty, so each line is handed out once.
    taken.swap(lines);
    return taken;
}

pid_t SurveyWorker::Pid() const
{
    std::lock_guard<std::mutex> hold(lock);
    return reaped ? 0 : pid;
}
