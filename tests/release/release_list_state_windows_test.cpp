#include "release/release_list_state.h"

#include "support/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace zarnith {
namespace {

TEST(ReleaseListStatePath, LivesInTheLocalApplicationData)
{
    const char* saved = std::getenv("LOCALAPPDATA");
    const std::optional<std::string> local = saved ? std::optional<std::string>(saved) : std::nullopt;
    test::setEnvironment("LOCALAPPDATA", "C:\\Users\\player\\AppData\\Local");
    EXPECT_EQ(releaseListStatePath(),
              std::filesystem::path(L"C:\\Users\\player\\AppData\\Local\\zarnith-installer\\state\\release-lists.json"));
    local ? test::setEnvironment("LOCALAPPDATA", *local) : test::unsetEnvironment("LOCALAPPDATA");
}

} // namespace
} // namespace zarnith
