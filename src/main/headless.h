#pragma once

#include "main/command_line.h"

namespace zarnith {

// Installs the newest release into --folder for the --install-to destination without a
// window, printing progress to standard output and errors to standard error. Returns the
// exit code: 0 installed, 1 failed.
int runHeadless(const CommandLine& commandLine);

} // namespace zarnith
