/*
 * Checks where detectLaunchers looks for each launcher's folder on Linux, and the small path
 * helpers around it. The fixture makes an empty temporary home; tests point HOME at it, create
 * some of the candidate folders and compare the result by index, which is also the Destination
 * value. ScopedEnv keeps the changed variables from leaking into later tests, so it must outlive
 * the detectLaunchers calls that depend on it.
 */
#include "launchers/launchers.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace zarnith {
namespace {

namespace fs = std::filesystem;

// Sets (or unsets) an environment variable for the life of the object.
class ScopedEnv {
public:
    // Copies the old value, since setenv may invalidate the pointer from getenv. No value means
    // unset, which differs from an empty string.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Not copied, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

class LaunchersTest : public ::testing::Test {
protected:
    std::string at(const std::string& relative) const { return (home_ / relative).string(); }
    void makeDir(const std::string& relative) const { fs::create_directories(home_ / relative); }

    test::TempFolder folder_;
    // Refers into folder_, so folder_ must be declared first.
    const fs::path& home_ = folder_.path();
};

TEST_F(LaunchersTest, NothingInstalledGivesTheUsualFoldersNotFound) {
    ScopedEnv home("HOME", home_.string());
    // Unset because a value from the machine would move the Modrinth and Prism folders out of the
    // temporary home.
    ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    const auto launchers = detectLaunchers("");
    // Not found still gives a path, except for the last destination, which has no usual folder.
    const std::string expected[] = {at(".minecraft"), at("Documents/curseforge/minecraft"), at(".local/share/ModrinthApp"),
                                    at(".local/share/PrismLauncher"), ""};
    for (int i = 0; i < kDestinationCount; ++i) {
        EXPECT_EQ(static_cast<int>(launchers[i].destination), i);
        EXPECT_EQ(launchers[i].folder, expected[i]) << i;
        EXPECT_FALSE(launchers[i].found) << i;
    }
}

// Only fallback folders exist at first, and index 2 has two of them: the Flatpak folder wins over
// .local/share/com.modrinth.theseus.
TEST_F(LaunchersTest, FirstExistingCandidateWinsAndFlatpakIsAFallback) {
    ScopedEnv home("HOME", home_.string());
    ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    makeDir(".var/app/com.mojang.Minecraft/.minecraft");
    makeDir(".var/app/org.prismlauncher.PrismLauncher/data/PrismLauncher");
    makeDir(".var/app/com.modrinth.ModrinthApp/data/ModrinthApp");
    makeDir(".local/share/com.modrinth.theseus");
    makeDir("curseforge/minecraft");
    auto launchers = detectLaunchers("");
    EXPECT_EQ(launchers[0].folder, at(".var/app/com.mojang.Minecraft/.minecraft"));
    EXPECT_EQ(launchers[1].folder, at("curseforge/minecraft"));
    EXPECT_EQ(launchers[2].folder, at(".var/app/com.modrinth.ModrinthApp/data/ModrinthApp"));
    EXPECT_EQ(launchers[3].folder, at(".var/app/org.prismlauncher.PrismLauncher/data/PrismLauncher"));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(launchers[i].found) << i;

    // Better candidates appear, so a second detection must switch to them though the old ones are
    // still there.
    makeDir(".minecraft");
    makeDir(".config/ModrinthApp");
    launchers = detectLaunchers("");
    EXPECT_EQ(launchers[0].folder, at(".minecraft"));
    EXPECT_EQ(launchers[2].folder, at(".config/ModrinthApp"));
}

TEST_F(LaunchersTest, AFileWhereAFolderIsExpectedIsNotFound) {
    ScopedEnv home("HOME", home_.string());
    // The stream is a temporary closed at the end of the statement, so the file is complete before
    // detection.
    std::ofstream(home_ / ".minecraft") << "not a folder";
    const auto launchers = detectLaunchers("");
    EXPECT_EQ(launchers[0].folder, at(".minecraft"));
    EXPECT_FALSE(launchers[0].found);
}

TEST_F(LaunchersTest, DataHomeMustBeAbsoluteAndIsIgnoredForAGivenHome) {
    ScopedEnv home("HOME", home_.string());
    {
        // Relative, so ignored as the XDG rules ask, and the default below HOME is used.
        ScopedEnv data("XDG_DATA_HOME", "data");
        EXPECT_EQ(detectLaunchers("")[3].folder, at(".local/share/PrismLauncher"));
    }
    {
        // An absolute value replaces .local/share as the base of the Modrinth and Prism folders.
        ScopedEnv data("XDG_DATA_HOME", "/srv/d");
        const auto launchers = detectLaunchers("");
        EXPECT_EQ(launchers[2].folder, "/srv/d/ModrinthApp");
        EXPECT_EQ(launchers[3].folder, "/srv/d/PrismLauncher");

        // A given home ignores both HOME and XDG_DATA_HOME.
        const auto given = detectLaunchers("/home/u");
        EXPECT_EQ(given[0].folder, "/home/u/.minecraft");
        EXPECT_EQ(given[2].folder, "/home/u/.local/share/ModrinthApp");
        EXPECT_EQ(given[3].folder, "/home/u/.local/share/PrismLauncher");
    }
}

TEST_F(LaunchersTest, EmptyHomeFallsBackToTheUserDatabase) {
    // Set but empty, which must not turn into the relative path .minecraft.
    ScopedEnv home("HOME", "");
    ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    const std::string minecraft = detectLaunchers("")[0].folder;
    // The user database entry of whoever runs the tests: its home, not the empty HOME.
    EXPECT_TRUE(fs::path(minecraft).is_absolute()) << minecraft;
    EXPECT_TRUE(minecraft.ends_with("/.minecraft")) << minecraft;
}

TEST(InspectFolder, OnlyAbsoluteExistingFolders) {
    EXPECT_TRUE(inspectFolder(Destination::PrismLauncher, "/").found);
    EXPECT_EQ(inspectFolder(Destination::PrismLauncher, "/").folder, "/");
    EXPECT_FALSE(inspectFolder(Destination::OtherFolder, "relative/dir").found);
    EXPECT_FALSE(inspectFolder(Destination::OtherFolder, ".").found); // exists, but relative
    // A regular file on Linux, so it exists and is absolute but is no folder.
    EXPECT_FALSE(inspectFolder(Destination::OtherFolder, "/proc/self/status").found);
    EXPECT_FALSE(inspectFolder(Destination::OtherFolder, "/no/such/folder").found);
    const Launcher odd = inspectFolder(Destination::CurseForge, "/tmp/\xff\xfe-not-utf8");
    EXPECT_EQ(odd.folder, "/tmp/\xff\xfe-not-utf8"); // bytes pass through unchanged
    EXPECT_EQ(odd.destination, Destination::CurseForge);
}

TEST(JoinPath, AppendsWithThePathRule) {
    EXPECT_EQ(joinPath("/a", {"b", "c.jar"}), "/a/b/c.jar");
    EXPECT_EQ(joinPath("/a/", {"b"}), "/a/b");
    // An absolute part replaces what came before, as with operator/ of std::filesystem::path.
    EXPECT_EQ(joinPath("/a", {"/b"}), "/b");
    // An empty base adds no leading slash.
    EXPECT_EQ(joinPath("", {".minecraft"}), ".minecraft");
    EXPECT_EQ(joinPath("/a", {}), "/a");
}

TEST(DestinationName, NamesAndFallback) {
    EXPECT_EQ(destinationName(Destination::MinecraftLauncher), "Minecraft Launcher");
    EXPECT_EQ(destinationName(Destination::CurseForge), "CurseForge");
    EXPECT_EQ(destinationName(Destination::ModrinthApp), "Modrinth App");
    EXPECT_EQ(destinationName(Destination::PrismLauncher), "Prism Launcher");
    EXPECT_EQ(destinationName(Destination::OtherFolder), "Another folder");
    // 7 names no destination, so the fallback name is given.
    EXPECT_EQ(destinationName(static_cast<Destination>(7)), "Another folder");
}

} // namespace
} // namespace zarnith
