#include "install/launcher_profile.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/destination_rig.h"
#include "release/json_document.h"
#include "support/message_text.h"

// Profile lists behind links, and folder names that are bytes rather than text: Linux only.
namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::DestinationRig;
using test::TempFolder;
using Json = nlohmann::ordered_json;

struct LauncherFolder {
    TempFolder temp;
    fs::path file(const char* name) const { return temp / name; }
};

InstallJob::Context profileContext(const DestinationRig& rig, const std::string& folder, bool ownGameFolder = true)
{
    InstallJob::Context context = rig.context(Destination::MinecraftLauncher, folder);
    context.choice.createInstallation = true;
    context.choice.ownGameFolder = ownGameFolder;
    return context;
}

// A failed write of the second list puts the first back, so the two never disagree.
TEST(LauncherProfileStep, ASecondListThatCannotBeWrittenPutsTheFirstBack)
{
    DestinationRig rig;
    LauncherFolder folder;
    const std::string main = test::destinationFixture("minecraft/launcher_profiles.json");
    const std::string store = test::destinationFixture("minecraft/launcher_profiles_microsoft_store.json");
    ASSERT_TRUE(test::writeTestFile(folder.file("launcher_profiles.json"), main));
    // The store's list is a link to a file whose name leaves no room for a temporary beside it:
    // it reads fine, and no one, root included, can write a new file next to it.
    const std::string longName = std::string(250, 'l') + ".json";
    ASSERT_TRUE(test::writeTestFile(folder.temp / "shared" / longName, store));
    fs::create_symlink("shared/" + longName, folder.file("launcher_profiles_microsoft_store.json"));

    const RunSnapshot done = test::runJob(profileContext(rig, folder.temp.string()));
    EXPECT_TRUE(done.failed);
    EXPECT_NE(done.error.str().find("couldn't write " + folder.file("launcher_profiles_microsoft_store.json").string()),
              std::string::npos)
        << done.error;
    EXPECT_EQ(done.error.str().find(';'), std::string::npos) << "the first list was put back: " << done.error;
    EXPECT_EQ(test::readTestFile(folder.file("launcher_profiles.json")), main);
    EXPECT_EQ(test::readTestFile(folder.temp / "shared" / longName), store);
    EXPECT_EQ(test::readTestFile(folder.temp / "launcher_profiles.json.zarnith-backup"), main);
}

// Players share one list between game folders with a link; it has to stay a link.
TEST(LauncherProfileStep, ALinkedProfileListIsUpdatedThroughTheLink)
{
    DestinationRig rig;
    LauncherFolder folder;
    const fs::path shared = folder.temp / "shared" / "launcher_profiles.json";
    const std::string original = test::destinationFixture("minecraft/launcher_profiles.json");
    ASSERT_TRUE(test::writeTestFile(shared, original));
    const fs::path launcher = folder.temp / "launcher";
    fs::create_directories(launcher);
    fs::create_symlink("../shared/launcher_profiles.json", launcher / "launcher_profiles.json");

    const RunSnapshot done = test::runJob(profileContext(rig, launcher.string()));
    ASSERT_FALSE(done.failed) << done.error;
    EXPECT_TRUE(fs::is_symlink(launcher / "launcher_profiles.json"));
    const Json written = Json::parse(test::readTestFile(shared).value_or(""), nullptr, false);
    ASSERT_TRUE(written.is_object());
    EXPECT_EQ(written["profiles"]["zarnith"]["lastVersionId"], "fabric-loader-0.17.3-1.21.11");
    EXPECT_EQ(test::readTestFile(launcher / "launcher_profiles.json.zarnith-backup"), original);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.temp / "shared"), fs::directory_iterator()), 1);
}

// Linux allows any bytes in a folder name; the JSON file can only hold UTF-8.
TEST(LauncherProfileStep, AFolderPathThatIsNotUtf8FailsTheStepCleanly)
{
    DestinationRig rig;
    TempFolder temp;
    const fs::path launcher = temp / "mine\xFF\xFE";
    const std::string original = test::destinationFixture("minecraft/launcher_profiles.json");
    ASSERT_TRUE(test::writeTestFile(launcher / "launcher_profiles.json", original));

    const RunSnapshot done = test::runJob(profileContext(rig, launcher.string()));
    EXPECT_TRUE(done.failed);
    EXPECT_EQ(done.error, "the launcher folder's path isn't valid UTF-8 text, so launcher_profiles.json can't name "
                          "ZARNITH's game folder in it. Nothing was changed.");
    EXPECT_EQ(test::readTestFile(launcher / "launcher_profiles.json"), original);
}

} // namespace
} // namespace zarnith
