#pragma once

#include "main/command_line.h"

namespace zarnith {

// Lists every ZARNITH copy in the launchers found in the home folder (and, with --folder, in
// that folder read as --destination), compared with the release list, as text or JSON on
// standard output. Reads only: no launcher file is created or changed. Returns the exit code:
// 0 when no copy is changed, 1 when one is or the release list could not be read.
int runStatus(const CommandLine& commandLine);

} // namespace zarnith
