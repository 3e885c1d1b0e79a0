#include "main/uninstall.h"

#include <cstdio>
#include <string>

#include "catalog/catalog.h"
#include "launchers/launchers.h"
#include "installed/removal.h"
#include "main/console.h"
#include "main/interruption.h"
#include "main/terminal_text.h"

namespace zarnith {

namespace {

// File names come from outside; none may steer the terminal.
void printLine(std::FILE* stream, const std::string& line)
{
    std::fputs(escapeControls(line).c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

int runUninstall(const CommandLine& commandLine)
{
    keepRunningWhenReaderLeaves(); // a reader that goes away must not stop a removal halfway
    // As for an installation: the first Ctrl+C or SIGTERM stops before the next file changes,
    // the file being written is finished or taken back, and the program then ends by the signal.
    catchInterruptions();
    const Destination destination = targetFromName(commandLine.uninstallFrom).value_or(Destination::OtherFolder);
    const Launcher launcher = inspectFolder(destination, commandLine.folder);
    const Removal removal = removeZarnith(launcher, commandLine.instance, interrupted);

    for (const catalog::Message& line : removal.removed)
        // TRANSLATORS: an indented line for each thing a removal took out; %1$s names it.
        printLine(stdout, "  " + catalog::tr("removed: %1$s", line));
    for (const catalog::Message& line : removal.left)
        // TRANSLATORS: an indented line for each thing a removal left where it was; %1$s names it.
        printLine(stdout, "  " + catalog::tr("left: %1$s", line));
    switch (removal.outcome) {
    case Removal::Outcome::Removed:
        printLine(stdout, catalog::tr("Removed. Worlds, settings and other mods are as they were."));
        if (destination == Destination::Server)
            // TRANSLATORS: fabric-server-launch.jar, start.sh and start.bat are file names.
            printLine(stdout, catalog::tr("Fabric's server launcher (fabric-server-launch.jar) and the start scripts "
                                          "stay: the server starts without ZARNITH."));
        if (interrupted())
            endByInterruption();
        return 0;
    case Removal::Outcome::NothingFound:
        // TRANSLATORS: %1$s is a folder.
        printLine(stdout, catalog::tr("Nothing of ZARNITH was found in %1$s.", commandLine.folder));
        return 0;
    case Removal::Outcome::Failed:
        break;
    }
    printLine(stderr, removal.error.str());
    if (interrupted())
        endByInterruption();
    return 1;
}

} // namespace zarnith
