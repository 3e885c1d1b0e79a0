// The terminal the command-line runs talk to, and the console window on systems that give a
// program one of its own.
#pragma once

#include <cstddef>
#include <cstdio>

namespace zarnith {

// Readies the terminal for what the program prints: UTF-8 text, and the line-erasing escape
// sequence of the progress line. Call once at start, before anything is printed.
void prepareConsole();

// From now on writing to a reader that went away (`| head -1`) fails instead of ending the
// program. Only the command-line runs call it: programs the windowed run starts would inherit it.
void keepRunningWhenReaderLeaves();

// True when `stream` goes to a terminal a person watches.
bool isTerminal(std::FILE* stream);

// Columns of the terminal behind `stream`, or 0 when unknown.
std::size_t terminalColumns(std::FILE* stream);

// For the windowed run: gives up a console window that was made for this program alone (a
// double-click on a console program), so that none stays open beside the window. A console the
// program shares with a shell stays, with everything printed to it.
void releaseOwnConsole();

} // namespace zarnith
