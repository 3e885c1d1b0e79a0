#include "main/arguments.h"

namespace zarnith {

std::vector<std::string> utf8Arguments(int argc, char** argv)
{
    // The bytes as the caller gave them: file names need not be valid UTF-8 here, and are kept.
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace zarnith
