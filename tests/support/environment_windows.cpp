#include "support/environment.h"

#include <cstdlib>

namespace zarnith::test {

void setEnvironment(const char* name, const std::string& value)
{
    // An empty value removes the variable here, which the program reads as it reads an empty one.
    ::_putenv_s(name, value.c_str());
}

void unsetEnvironment(const char* name)
{
    ::_putenv_s(name, "");
}

} // namespace zarnith::test
