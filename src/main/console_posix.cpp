#include "main/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>

namespace zarnith {

void prepareConsole()
{
    // Terminals take UTF-8 and escape sequences as they are.
}

void keepRunningWhenReaderLeaves()
{
    // Writing to the closed pipe then fails with EPIPE: the line is lost and the run carries on.
    std::signal(SIGPIPE, SIG_IGN);
}

bool isTerminal(std::FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}

std::size_t terminalColumns(std::FILE* stream)
{
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

void releaseOwnConsole()
{
    // A terminal window belongs to whoever opened it; the program never gets one of its own.
}

} // namespace zarnith
