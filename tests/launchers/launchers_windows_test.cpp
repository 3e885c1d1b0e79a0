/*
 * Checks the launcher folders on Windows, once for a home passed in and once for the folders named
 * by USERPROFILE and APPDATA. The fixture keeps a made-up user profile in a temporary folder;
 * tests create candidate folders in it and detect again, so later expectations build on folders
 * made earlier. Paths are compared as UTF-8 strings, including their separators.
 */
#include "launchers/launchers.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/files.h"
#include "support/environment.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;

// Points an environment variable at a folder for the life of the object.
class ScopedEnv {
public:
    // Copies the old value before the change, as the pointer from getenv may not survive it.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        test::setEnvironment(name, value);
    }
    ~ScopedEnv() {
        if (old_)
            test::setEnvironment(name_, *old_);
        else
            test::unsetEnvironment(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Kept as a pointer, so pass a name that outlives the object, such as a literal.
    const char* name_;
    std::optional<std::string> old_;
};

class LaunchersWindows : public ::testing::Test {
protected:
    // Turns the forward slashes of relative into backslashes, since the results are compared as
    // strings.
    std::string at(const std::string& relative) const { return utf8FromPath((profile_ / relative).make_preferred()); }
    void makeDir(const std::string& relative) const { fs::create_directories(profile_ / relative); }

    test::TempFolder folder_;
    // The non-ASCII name checks that paths survive the way through UTF-8. Order matters: profile_
    // is built from folder_, and home_ from profile_.
    const fs::path profile_ = folder_.path() / "Users" / "j\u00fcrgen";
    const std::string home_ = utf8FromPath(profile_);
};

TEST_F(LaunchersWindows, AGivenHomeIsAUserProfileWithItsRoamingDataInside) {
    // Nothing installed: each launcher's first place, not found.
    auto launchers = detectLaunchers(home_);
    // The last destination has no usual folder, hence the empty string.
    const std::string usual[] = {at("AppData/Roaming/.minecraft"), at("curseforge/minecraft"),
                                 at("AppData/Roaming/ModrinthApp"), at("AppData/Roaming/PrismLauncher"), ""};
    for (int i = 0; i < kDestinationCount; ++i) {
        EXPECT_EQ(launchers[i].folder, usual[i]) << i;
        EXPECT_FALSE(launchers[i].found) << i;
    }

    // The later places of each list, when only they exist.
    makeDir("AppData/Roaming/.minecraft");
    makeDir("Documents/curseforge/minecraft");
    makeDir("AppData/Roaming/com.modrinth.theseus");
    makeDir("AppData/Roaming/PrismLauncher");
    launchers = detectLaunchers(home_);
    // CurseForge and Modrinth move to their second place; the other two keep their path and are
    // now found.
    const std::string later[] = {at("AppData/Roaming/.minecraft"), at("Documents/curseforge/minecraft"),
                                 at("AppData/Roaming/com.modrinth.theseus"), at("AppData/Roaming/PrismLauncher")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(launchers[i].folder, later[i]) << i;
        EXPECT_TRUE(launchers[i].found) << i;
    }

    // The first places win over the later ones.
    makeDir("curseforge/minecraft");
    makeDir("AppData/Roaming/ModrinthApp");
    launchers = detectLaunchers(home_);
    EXPECT_EQ(launchers[1].folder, at("curseforge/minecraft"));
    EXPECT_EQ(launchers[2].folder, at("AppData/Roaming/ModrinthApp"));
}

TEST_F(LaunchersWindows, WithoutAHomeTheUserFoldersOfTheEnvironmentCount) {
    // Lies outside the profile, so a result here can only come from APPDATA, not from
    // AppData/Roaming below USERPROFILE.
    const fs::path roaming = folder_.path() / "Roaming";
    fs::create_directories(roaming / ".minecraft");
    makeDir("curseforge/minecraft");
    ScopedEnv profile("USERPROFILE", home_);
    ScopedEnv appData("APPDATA", utf8FromPath(roaming));
    const auto launchers = detectLaunchers("");
    EXPECT_EQ(launchers[0].folder, utf8FromPath(roaming / ".minecraft"));
    EXPECT_TRUE(launchers[0].found);
    EXPECT_EQ(launchers[1].folder, at("curseforge/minecraft"));
    EXPECT_TRUE(launchers[1].found);
    // Not created above, so the usual place is reported as not found.
    EXPECT_EQ(launchers[3].folder, utf8FromPath(roaming / "PrismLauncher"));
    EXPECT_FALSE(launchers[3].found);
}

TEST(InspectFolderWindows, OnlyAbsoluteExistingFolders) {
    test::TempFolder temp;
    EXPECT_TRUE(inspectFolder(Destination::OtherFolder, utf8FromPath(temp.path())).found);
    EXPECT_FALSE(inspectFolder(Destination::OtherFolder, utf8FromPath(temp / "missing")).found);
    // A root directory without a drive is not absolute here.
    EXPECT_FALSE(inspectFolder(Destination::OtherFolder, "\\Windows").found);
    EXPECT_FALSE(inspectFolder(Destination::OtherFolder, "relative").found);
}

} // namespace
} // namespace zarnith
