#include "release/test_build.h"

#include <cstdlib>

namespace zarnith::test_build {

#if ZARNITH_TEST_BUILD

bool enabled() { return true; }

// TEST KEY: the tests sign release lists with its secret half, committed beside it.
std::string_view testKey() { return ZARNITH_TEST_KEY; }

std::string officialOrigin()
{
    const char* value = std::getenv("ZARNITH_TEST_OFFICIAL_ORIGIN");
    std::string origin = value ? value : "";
    while (!origin.empty() && origin.back() == '/')
        origin.pop_back();
    return origin;
}

#else

bool enabled() { return false; }
std::string_view testKey() { return {}; }
std::string officialOrigin() { return {}; }

#endif

} // namespace zarnith::test_build
