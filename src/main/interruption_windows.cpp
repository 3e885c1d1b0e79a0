#include "main/interruption.h"

#include <windows.h>

#include <atomic>

namespace zarnith {

namespace {

// The console event that was caught, plus one (0: none yet). Written by the handler, which the
// system runs on a thread of its own, and read by the cancel callbacks on other threads.
std::atomic<DWORD> gCaught{0};

// The code Windows' own Ctrl+C handling ends a console program with, so that a script sees the
// same whether or not the program caught the key.
constexpr UINT kInterruptedExitCode = 0xC000013A; // STATUS_CONTROL_C_EXIT

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    DWORD expected = 0;
    // A second event goes on to the system's handler, which ends the program at once.
    if (!gCaught.compare_exchange_strong(expected, event + 1))
        return FALSE;
    // When the console closes, the system ends the program as soon as this handler returns (or
    // a few seconds after the event, at the latest). Waiting here gives the cancelled run that
    // time to tidy up; endByInterruption ends the program sooner when it is done.
    if (event == CTRL_CLOSE_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

} // namespace

void catchInterruptions()
{
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool interrupted()
{
    return gCaught.load() != 0;
}

void endByInterruption()
{
    ExitProcess(gCaught.load() == 0 ? 1 : kInterruptedExitCode);
}

InterruptionExitCodes interruptionExitCodes()
{
    // cmd's %ERRORLEVEL% and PowerShell's $LASTEXITCODE show the code signed: that number leads.
    // TRANSLATORS: in --help, beside the exit code -1073741510; Ctrl+Break is the key as the keyboard names it.
    return {"-1073741510", catalog::msg("Ctrl+C, Ctrl+Break or closing the console ended the program (0xC000013A, "
                                        "3221225786 unsigned); an installation was cancelled first")};
}

} // namespace zarnith
