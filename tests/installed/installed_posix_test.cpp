/*
 * Checks how installed copies of ZARNITH are found in a plain mods folder and in Prism instances,
 * and what becomes of files that only look like copies. Each listing test plants real copies among
 * decoys, lists them and compares the result as text, with the tree read before and after to show
 * that listing writes nothing. The last test puts a named pipe where a jar should be and calls the
 * file readers directly, then the listing.
 */
#include "installed/installed.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "installed/copies.h"
#include "files/files.h"
#include "files/zip_reader.h"
#include "support/message_text.h"
#include "listing_probe.h"
#include "support/temp_folder.h"
#include "support/test_jar.h"

// Listings with links in the way, which only the Linux tests can plant.
namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::writeTestFile;
using test::names;
using test::skippedHas;
using test::tree;

// The version inside stays 1.0.2 whatever file name these bytes are written under.
const std::string kCopy = test::modJar("zarnith", "1.0.2");

TEST(Installed, AFolderHoldsCopiesByTheirIdNotTheirName)
{
    TempFolder temp;
    const fs::path folder = temp / "mods";
    ASSERT_TRUE(writeTestFile(folder / "zarnith-1.0.2.jar", kCopy));
    ASSERT_TRUE(writeTestFile(folder / "Renamed.JAR", test::modJar("zarnith", "1.0.1")));
    ASSERT_TRUE(writeTestFile(folder / "sodium-0.6.jar", test::modJar("sodium", "0.6")));
    ASSERT_TRUE(writeTestFile(folder / "zarnith-addon-1.jar", test::modJar("zarnith-addon", "1")));
    // A jar that can't be read is listed only if its name is like ZARNITH's: this one is, with its
    // problem, while broken-other.jar below is left out.
    ASSERT_TRUE(writeTestFile(folder / "zarnith-broken.jar", "not a zip"));
    ASSERT_TRUE(writeTestFile(folder / "zarnith-forge.jar", test::makeZip({{"mods.toml", "x"}})));
    // The doubled backslash puts a JSON escape into the file, so the control character appears
    // only once the JSON is parsed. Such a version is withheld and the copy listed as a problem.
    ASSERT_TRUE(writeTestFile(folder / "zarnith-odd.jar", test::modJar("zarnith", "1.0\\u001b[2J")));
    ASSERT_TRUE(writeTestFile(folder / "broken-other.jar", "not a zip either"));
    ASSERT_TRUE(writeTestFile(folder / "zarnith-notes.txt", kCopy));
    ASSERT_TRUE(writeTestFile(temp / "outside" / "zarnith-9.jar", kCopy));
    fs::create_symlink(temp / "outside" / "zarnith-9.jar", folder / "zarnith-9.jar");
    fs::create_directories(folder / "zarnith-folder.jar");

    const auto before = tree(temp.path());
    const Installed installed = listInstalled({Destination::OtherFolder, folder.string(), true});
    EXPECT_EQ(tree(temp.path()), before) << "listing changed the folder";

    ASSERT_EQ(installed.copies.size(), 5u);
    // The fields are instance, file, version, Minecraft, loader and loader version; a plain folder
    // fills only the second and third. Capitals sort first, which puts Renamed.JAR at index 0 for
    // the checks below.
    EXPECT_EQ(names(installed.copies), (std::vector<std::string>{"|Renamed.JAR|1.0.1|||", "|zarnith-1.0.2.jar|1.0.2|||",
                                                                 "|zarnith-broken.jar||||", "|zarnith-forge.jar||||",
                                                                 "|zarnith-odd.jar||||"}));
    EXPECT_TRUE(installed.copies[1].copy.readable());
    EXPECT_EQ(installed.copies[1].copy.size, kCopy.size());
    EXPECT_EQ(installed.copies[2].copy.problem, "not a ZIP archive");
    EXPECT_EQ(installed.copies[3].copy.problem, "it has no fabric.mod.json");
    EXPECT_EQ(installed.copies[4].copy.problem, "its fabric.mod.json has no plain version");
    EXPECT_TRUE(skippedHas(installed, "zarnith-9.jar: it is a link that leads out of"));

    // A folder that doesn't exist gives an empty list.
    EXPECT_TRUE(listInstalled({Destination::OtherFolder, (temp / "none").string(), false}).copies.empty());
}

TEST(Installed, PrismInstancesWithTheirVersions)
{
    TempFolder temp;
    const fs::path data = temp / "PrismLauncher";
    // A relative InstanceDir counts from the data folder, so instances are looked for in games.
    // The copy under instances/Default must therefore not appear.
    ASSERT_TRUE(writeTestFile(data / "prismlauncher.cfg", "[General]\nInstanceDir=games\n"));
    const fs::path games = data / "games";
    const std::string pack = R"({"components":[{"uid":"net.minecraft","version":"1.21.11"},
        {"uid":"net.fabricmc.intermediary","version":"1.21.11"},{"uid":"net.fabricmc.fabric-loader","version":"0.17.3"}],
        "formatVersion":1})";
    ASSERT_TRUE(writeTestFile(games / "ZARNITH" / "mmc-pack.json", pack));
    ASSERT_TRUE(writeTestFile(games / "ZARNITH" / "minecraft" / "mods" / "zarnith-1.0.2.jar", kCopy));
    ASSERT_TRUE(writeTestFile(games / "ZARNITH" / "minecraft" / "saves" / "World" / "level.dat", "world"));
    // Components is a number instead of a list: the copy is still listed, without versions, and
    // the file is reported as skipped. This instance also keeps its game in .minecraft rather than
    // minecraft.
    ASSERT_TRUE(writeTestFile(games / "Dotted" / "mmc-pack.json", "{\"components\": 5}"));
    ASSERT_TRUE(writeTestFile(games / "Dotted" / ".minecraft" / "mods" / "zarnith-1.0.1.jar", test::modJar("zarnith", "1.0.1")));
    ASSERT_TRUE(writeTestFile(games / "Vanilla" / "minecraft" / "mods" / "sodium.jar", test::modJar("sodium", "1")));
    // The .tmp folder is no instance, so the copy below it must stay out of the list.
    ASSERT_TRUE(writeTestFile(games / ".tmp" / "zarnith-1" / "minecraft" / "mods" / "zarnith-1.0.3.jar", kCopy));
    ASSERT_TRUE(writeTestFile(temp / "elsewhere" / "minecraft" / "mods" / "zarnith-1.0.0.jar", kCopy));
    fs::create_directory_symlink(temp / "elsewhere", games / "Linked");
    ASSERT_TRUE(writeTestFile(data / "instances" / "Default" / "minecraft" / "mods" / "zarnith-1.jar", kCopy));

    const auto before = tree(temp.path());
    const Installed installed = listInstalled({Destination::PrismLauncher, data.string(), true});
    EXPECT_EQ(tree(temp.path()), before);
    EXPECT_EQ(names(installed.copies), (std::vector<std::string>{"Dotted|zarnith-1.0.1.jar|1.0.1|||",
                                                                 "ZARNITH|zarnith-1.0.2.jar|1.0.2|1.21.11|fabric|0.17.3"}));
    EXPECT_TRUE(skippedHas(installed, "Linked: it is a link that leads out of"));
    EXPECT_TRUE(skippedHas(installed, "mmc-pack.json: it has no list of components; the versions of its instance are unknown"));
}

// A copy or a launcher's file swapped for a pipe after the listing looked at it: every read
// gives up at once instead of waiting for a writer that never comes.
TEST(Installed, APipeInPlaceOfAFileIsNeverWaitedFor)
{
    TempFolder temp;
    const fs::path pipe = temp / "zarnith-1.0.2.jar";
    // Opening a pipe to read normally blocks until something opens it to write. Nothing here does,
    // so a reader that waited would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(fileSha256(pipe), std::nullopt);
    std::string text;
    catalog::Message error;
    EXPECT_FALSE(readFile(pipe, text, error));
    // Refused is the outcome expected for a file that may not be read as an archive.
    EXPECT_EQ(formats::zipFileMember(pipe, "fabric.mod.json", kMaxModJsonBytes, text, error), formats::ZipOutcome::Refused);

    // Listed among the unreadable copies, as a jar named like ZARNITH that can't be read.
    const Installed installed = listInstalled({Destination::OtherFolder, temp.string(), true});
    // The pipe still takes its place in the list, so the player learns that something is there.
    ASSERT_EQ(installed.copies.size(), 1u);
    EXPECT_FALSE(installed.copies[0].copy.readable());
}

} // namespace
} // namespace zarnith
