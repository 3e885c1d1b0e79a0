#pragma once

#include "main/command_line.h"

namespace zarnith {

// Takes ZARNITH out of --folder read as the --uninstall-from destination (one --instance for
// the launchers that keep several), printing what was removed and what was left. Returns the
// exit code: 0 when done or when there was nothing to remove, 1 on failure or a missing folder.
int runUninstall(const CommandLine& commandLine);

} // namespace zarnith
