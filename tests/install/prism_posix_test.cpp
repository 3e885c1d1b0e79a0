/*
 * Runs Prism installs over staging folders planted by hand, then checks how the instances folder
 * is read from prismlauncher.cfg. The fixture lays out a Prism data folder with one foreign
 * instance, and install() runs a job against it. The second test needs no job: it writes a
 * settings file and calls prismInstancesFolder directly.
 */
#include "install/prism.h"
#include "launchers/launcher_files.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <string>

#include "support/destination_rig.h"

// Staging left by killed runs beside a link, which only the Linux tests can plant, and instance
// folders named in the settings as Linux paths.
namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::DestinationRig;
using test::TempFolder;
using Json = nlohmann::ordered_json;

// A Prism data folder with settings and a user's instance, built anew for each test.
class PrismLeftovers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running on half a data folder.
        ASSERT_TRUE(test::writeTestFile(temp / "prismlauncher.cfg", test::destinationFixture("prism/prismlauncher.cfg")));
        for (const char* file : { "instance.cfg", "mmc-pack.json" }) {
            ASSERT_TRUE(test::writeTestFile(temp / "instances/Vanilla" / file,
                                            test::destinationFixture(std::string("prism/instances/Vanilla/") + file)));
        }
    }

    RunSnapshot install() { return test::runJob(rig.context(Destination::PrismLauncher, temp.string())); }

    DestinationRig rig;
    TempFolder temp;
    // Initialised from temp, so it must stay declared after it.
    const fs::path instance = temp / "instances/ZARNITH";
};

// What a killed run leaves: its staging folder with a partial jar. The next run clears every
// staging folder of ours (no live run holds one, as they all hold the folder's lock) and
// nothing else.
TEST_F(PrismLeftovers, StagingLeftByKilledRunsIsCleared)
{
    // An update works in place and needs no staging of its own, yet it has to clear old staging
    // too.
    for (const bool existing : { false, true }) {
        SCOPED_TRACE(existing ? "updating an instance" : "new instance");
        // Both are reset because create_symlink throws when the link from the first round still
        // exists.
        fs::remove_all(temp / "instances/.tmp");
        fs::remove_all(instance);
        if (existing) {
            ASSERT_TRUE(test::writeTestFile(instance / "instance.cfg", "[General]\nname=ZARNITH\n"));
        }
        const fs::path staging = temp / "instances/.tmp";
        // The two folders of ours share just the "zarnith-" prefix; what follows it may have any
        // form.
        ASSERT_TRUE(test::writeTestFile(staging / "zarnith-1765800000/minecraft/mods/zarnith-1.0.3.jar", "partial"));
        ASSERT_TRUE(test::writeTestFile(staging / "zarnith-aB3xYz/instance.cfg", "[General]\n"));
        ASSERT_TRUE(test::writeTestFile(staging / "other-launcher-work/file", "theirs"));
        ASSERT_TRUE(test::writeTestFile(temp / "outside/keep.txt", "keep"));
        // The link carries our prefix but leads outside. Clearing that followed it would delete
        // keep.txt.
        fs::create_symlink(temp / "outside", staging / "zarnith-link");

        const RunSnapshot done = install();
        ASSERT_FALSE(done.failed) << done.error;
        std::set<std::string> left;
        for (const auto& entry : fs::directory_iterator(staging))
            left.insert(entry.path().filename().string());
        // The link itself must stay as well, since it isn't a folder.
        EXPECT_EQ(left, (std::set<std::string>{ "other-launcher-work", "zarnith-link" }));
        EXPECT_TRUE(fs::is_symlink(staging / "zarnith-link"));
        EXPECT_EQ(test::readTestFile(temp / "outside/keep.txt"), "keep");
        EXPECT_EQ(test::readTestFile(instance / "minecraft/mods/zarnith-1.0.3.jar"), rig.served.bytes);
    }
}

TEST(PrismInstancesFolder, ReadsInstanceDirFromTheSettings)
{
    TempFolder temp;
    const fs::path data = temp / "prism";
    // A relative value is joined to the data folder and an absolute one stands alone. The first
    // line that begins with the key settles the matter, even when its value is empty:
    // "InstanceDir=" followed by "InstanceDir=later" gives the default folder.
    const struct {
        const char* name;
        std::optional<std::string> config; // no value: no file
        fs::path expected;
    } cases[] = {
        { "no settings file", std::nullopt, data / "instances" },
        { "no InstanceDir line", "[General]\nLanguage=en_US\n", data / "instances" },
        { "relative value", "[General]\nInstanceDir=games\n", data / "games" },
        { "absolute quoted value, CRLF lines", "[General]\r\nInstanceDir=\"/srv/prism inst\"\r\n", "/srv/prism inst" },
        { "absolute plain value", "InstanceDir=/srv/x\n", "/srv/x" },
        { "empty value", "InstanceDir=\nInstanceDir=later\n", data / "instances" },
        { "the first line decides", "InstanceDir=first\nInstanceDir=second\n", data / "first" },
        { "a lone quote is a name", "InstanceDir=\"\n", data / "\"" },
        { "key must start the line", " InstanceDir=x\nMyInstanceDir=y\n", data / "instances" },
        { "real settings", test::destinationFixture("prism/prismlauncher.cfg"), data / "instances" },
    };
    for (const auto& c : cases) {
        // Removes the previous row's settings, which a row without a file would otherwise read.
        fs::remove_all(data);
        fs::create_directories(data);
        if (c.config) {
            ASSERT_TRUE(test::writeTestFile(data / "prismlauncher.cfg", *c.config));
        }
        EXPECT_EQ(prismInstancesFolder(data), c.expected) << c.name;
    }
}

} // namespace
} // namespace zarnith
