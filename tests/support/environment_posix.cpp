/*
 * Changes this process's own variables with the POSIX calls, replacing a value already set.
 */
#include "support/environment.h"

#include <cstdlib>

namespace zarnith::test {

void setEnvironment(const char* name, const std::string& value)
{
    ::setenv(name, value.c_str(), 1);
}

void unsetEnvironment(const char* name)
{
    ::unsetenv(name);
}

} // namespace zarnith::test
