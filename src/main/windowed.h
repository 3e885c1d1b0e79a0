#pragma once

#include "main/command_line.h"

namespace zarnith {

// The windowed installer, or with --screenshot the scripted offscreen run that saves one
// screen as PNG. Returns the program's exit code.
int runWindowed(const CommandLine& commandLine);

} // namespace zarnith
