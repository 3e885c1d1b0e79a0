#include "main/interruption.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace zarnith {

namespace {

// Written by the handler, read by the cancel callbacks on other threads.
std::atomic<int> gCaught{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

void setAction(int number, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Restarted calls: the worker's file writes and reads must not fail with EINTR. The
    // polling sleep and libcurl's waits wake up regardless.
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
}

void onSignal(int number)
{
    int expected = 0;
    gCaught.compare_exchange_strong(expected, number);
    // sigaction is async-signal-safe; the next signal of either kind ends the program.
    setAction(SIGINT, SIG_DFL);
    setAction(SIGTERM, SIG_DFL);
}

} // namespace

void catchInterruptions()
{
    setAction(SIGINT, onSignal);
    setAction(SIGTERM, onSignal);
}

bool interrupted()
{
    return gCaught.load() != 0;
}

void endByInterruption()
{
    const int number = gCaught.load();
    if (number == 0)
        _exit(1); // nothing was caught: a plain failure
    setAction(number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(number);
    _exit(128 + number); // not reached unless the signal could not end the program
}

InterruptionExitCodes interruptionExitCodes()
{
    // TRANSLATORS: in --help, beside the exit codes 130 and 143.
    return {"130, 143", catalog::msg("Ctrl+C (SIGINT) or SIGTERM ended the program; an installation was cancelled first")};
}

} // namespace zarnith
