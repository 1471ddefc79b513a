// SurveyWorker: one run of the capture tool's survey (kelvorandum-capture --survey SPANS) in a
// child process at the lowest priority, in a folder of the caller's (its Data/ is what it draws),
// with the software renderer's threads in that process rather than the studio's. Its output, both
// streams, is read on a thread of its own: survey lines are kept for Take, anything else is kept
// to say why it stopped, should it stop early. Owns the child from construction to destruction: the destructor kills it
// (it writes nothing, so nothing is lost) and reaps it. A program that cannot be started ends at
// once as failed, with the reason.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SurveyLine.h"

class SurveyWorker
{
public:
    SurveyWorker(const std::string& program, const std::string& folder, const std::vector<SurveySpan>& spans);
    ~SurveyWorker();

    SurveyWorker(const SurveyWorker&) = delete;
    SurveyWorker& operator=(const SurveyWorker&) = delete;

    enum class State
    {
        running,
        finished, // exited 0 after its done line
        failed,   // could not start, died, or exited without finishing: see Why
    };
    State GetState() const;
    std::string Why() const;
    // The lines read since the last call, in order.
    std::vector<SurveyLine> Take();
    // The child's process id while it may run, for a test to end it as a crash would; 0 after.
    pid_t Pid() const;

private:
    void Read(int descriptor);

    mutable std::mutex lock;
    pid_t pid = 0;
    bool reaped = false;
    State state = State::running;
    std::string why;
    std::string said; // what the child wrote that is not a survey line, its first line
    bool sawDone = false;
    std::vector<SurveyLine> lines;
    std::thread reader;
};
