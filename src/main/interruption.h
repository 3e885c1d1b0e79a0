// Ctrl+C and a polite stop (SIGINT, SIGTERM) during a headless installation: the first one
// cancels the run as the window's cancel button does, a second one ends the program at once.
#pragma once

#include "catalog/catalog.h"

namespace zarnith {

// From now on the first SIGINT or SIGTERM is only noted (interrupted() turns true); the
// handler then gives both back their default action, so a second one ends the program.
void catchInterruptions();

// True once a signal was caught. Safe on any thread; cheap enough to poll during transfers.
bool interrupted();

// After the cancelled run has tidied up and said so: raises the caught signal again with its
// default action, so that the shell or service manager sees how the program ended.
[[noreturn]] void endByInterruption();

// The exit code (or codes) an interruption ends the program with, and what they mean, for --help.
struct InterruptionExitCodes {
    const char* codes;
    catalog::Message meaning;
};
InterruptionExitCodes interruptionExitCodes();

} // namespace zarnith
