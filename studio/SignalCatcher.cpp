// SignalCatcher: the handler only records the signal; everything else waits for the frame.
#include "SignalCatcher.h"

volatile std::sig_atomic_t SignalCatcher::caught = 0;

SignalCatcher::SignalCatcher() : oldInterrupt(), oldTerminate(), oldHangUp()
{
    // Cleared, so a signal caught under an earlier catcher does not end this run.
    caught = 0;
    struct sigaction action = {};
    action.sa_handler = &SignalCatcher::Handle;
    // No signal is blocked while the handler runs, and no flags are set.
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInterrupt);
    sigaction(SIGTERM, &action, &oldTerminate);
    sigaction(SIGHUP, &action, &oldHangUp);
}

SignalCatcher::~SignalCatcher()
{
    // The old handlers go back in the reverse of the order they were replaced in.
    sigaction(SIGHUP, &oldHangUp, nullptr);
    sigaction(SIGTERM, &oldTerminate, nullptr);
    sigaction(SIGINT, &oldInterrupt, nullptr);
}

void SignalCatcher::Handle(int signal)
{
    // Only a sig_atomic_t store happens here; a later signal overwrites an earlier one.
    caught = signal;
}
