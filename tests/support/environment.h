#pragma once

#include <string>

// Setting the test program's own environment, which the code under test reads.
namespace zarnith::test {

void setEnvironment(const char* name, const std::string& value);
void unsetEnvironment(const char* name);

} // namespace zarnith::test
