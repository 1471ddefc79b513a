// SignalCatcher: SIGINT, SIGTERM and SIGHUP turned into a flag the studio reads once a frame,
// so a request to end keeps the unsaved edits recoverable instead of waiting on a dialog or
// dropping them. Installs its handlers for its lifetime and puts the old ones back after;
// one at a time in a process.
#pragma once

#include <csignal>

class SignalCatcher
{
public:
    SignalCatcher();
    ~SignalCatcher();

    SignalCatcher(const SignalCatcher&) = delete;
    SignalCatcher& operator=(const SignalCatcher&) = delete;

    // The signal that asked the process to end, or 0.
    int Caught() const { return caught; }

private:
    static void Handle(int signal);
    static volatile std::sig_atomic_t caught;

    struct sigaction oldInterrupt;
    struct sigaction oldTerminate;
    struct sigaction oldHangUp;
};
