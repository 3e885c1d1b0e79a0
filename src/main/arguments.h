// The command line as the program reads it.
#pragma once

#include <string>
#include <vector>

namespace zarnith {

// main's arguments as UTF-8 text, the program's name first. Systems that hand main the
// arguments in a legacy code page have them read again from the system's own wide copy.
std::vector<std::string> utf8Arguments(int argc, char** argv);

} // namespace zarnith
