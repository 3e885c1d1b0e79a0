/*
 * A compile-time switch gates the environment lookup, so testCaFile() reaches getenv only when
 * testBuild() is true.
 */
#include "net/test_build.h"

#include <cstdlib>

namespace zarnith::net {

bool testBuild()
{
#if defined(ZARNITH_TEST_BUILD)
    return true;
#else
    return false;
#endif
}

std::string testCaFile()
{
    if (!testBuild())
        return {};
    const char* value = std::getenv("ZARNITH_TEST_CA_FILE");
    return value != nullptr ? std::string(value) : std::string();
}

} // namespace zarnith::net
