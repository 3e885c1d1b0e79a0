#include "main/console.h"

#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <initializer_list>

namespace zarnith {

namespace {

UINT gOriginalOutputCodePage = 0;

// The console behind a C stream, or nothing when the stream goes to a file, a pipe or NUL.
HANDLE consoleOf(std::FILE* stream)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}

void restoreOutputCodePage()
{
    SetConsoleOutputCP(gOriginalOutputCodePage);
}

} // namespace

void prepareConsole()
{
    // The console a shell shares with us keeps its code page after we end: give the old one back.
    gOriginalOutputCodePage = GetConsoleOutputCP();
    if (gOriginalOutputCodePage != 0 && gOriginalOutputCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        std::atexit(restoreOutputCodePage);
    // The progress line erases itself with an escape sequence, which a console shows as text
    // unless asked to interpret it (Windows 10 and later can).
    for (std::FILE* stream : {stdout, stderr}) {
        HANDLE console = consoleOf(stream);
        DWORD mode = 0;
        if (console != nullptr && GetConsoleMode(console, &mode))
            SetConsoleMode(console, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

void keepRunningWhenReaderLeaves()
{
    // Writing to a closed pipe already fails with an error here; nothing ends the program.
}

bool isTerminal(std::FILE* stream)
{
    // Not _isatty: it calls NUL and every other character device a terminal.
    return consoleOf(stream) != nullptr;
}

std::size_t terminalColumns(std::FILE* stream)
{
    HANDLE console = consoleOf(stream);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (console == nullptr || !GetConsoleScreenBufferInfo(console, &info))
        return 0;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? std::size_t(columns) : 0;
}

void releaseOwnConsole()
{
    // Started from Explorer, a console program gets a console window of its own, which would
    // stay open behind the installer's window. The console is ours alone when we are the only
    // process attached to it; a shell that started us is attached too and keeps its console.
    DWORD processes[2] = {};
    if (GetConsoleProcessList(processes, 2) == 1)
        FreeConsole();
}

} // namespace zarnith
