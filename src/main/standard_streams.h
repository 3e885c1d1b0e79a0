// The three standard streams, made safe before the program opens anything else.
#pragma once

namespace zarnith {

// Opens the null device on standard input, output or error wherever the starter left one
// closed. A closed one would otherwise be taken by the next file opened (the folder's lock,
// the jar being written), and every line printed to that stream would land in the file.
// False when one could not be opened. Call first thing in main.
bool openClosedStandardStreams();

} // namespace zarnith
