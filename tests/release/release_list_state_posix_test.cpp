#include "release/release_list_state.h"

#include "support/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace zarnith {
namespace {

// The record belongs to the user: XDG_STATE_HOME when it is an absolute path, else the home's
// .local/state.
TEST(ReleaseListStatePath, FollowsXdgStateHomeElseTheHome)
{
    const char* savedHome = std::getenv("HOME");
    const char* savedState = std::getenv("XDG_STATE_HOME");
    const std::optional<std::string> home = savedHome ? std::optional<std::string>(savedHome) : std::nullopt;
    const std::optional<std::string> state = savedState ? std::optional<std::string>(savedState) : std::nullopt;

    test::setEnvironment("HOME", "/home/player");
    test::setEnvironment("XDG_STATE_HOME", "/var/state/player");
    EXPECT_EQ(releaseListStatePath(), "/var/state/player/zarnith-installer/release-lists.json");
    test::setEnvironment("XDG_STATE_HOME", "relative/state"); // not absolute: ignored, as XDG asks
    EXPECT_EQ(releaseListStatePath(), "/home/player/.local/state/zarnith-installer/release-lists.json");
    test::unsetEnvironment("XDG_STATE_HOME");
    EXPECT_EQ(releaseListStatePath(), "/home/player/.local/state/zarnith-installer/release-lists.json");

    home ? test::setEnvironment("HOME", *home) : test::unsetEnvironment("HOME");
    state ? test::setEnvironment("XDG_STATE_HOME", *state) : test::unsetEnvironment("XDG_STATE_HOME");
}

} // namespace
} // namespace zarnith
