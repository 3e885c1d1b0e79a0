// The real program taking ZARNITH out of a folder it installed into.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_jar.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::entries;
using test::TempFolder;
using test::writeTestFile;

test::ProgramResult uninstall(const std::vector<std::string>& arguments)
{
    // The first of the arguments becomes the value of --uninstall-from, so callers start with the
    // destination.
    std::vector<std::string> all = {"--uninstall-from"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return test::runInstaller(all, {{"DISPLAY", std::nullopt}}, 60);
}

TEST(Uninstall, RemovesTheCopiesAndSaysWhatItLeft)
{
    TempFolder temp;
    const fs::path folder = temp / "mods";
    ASSERT_TRUE(writeTestFile(folder / "zarnith-1.0.3.jar", test::modJar("zarnith", "1.0.3")));
    ASSERT_TRUE(writeTestFile(folder / "sodium.jar", test::modJar("sodium", "1")));
    ASSERT_TRUE(writeTestFile(folder / "zarnith-\x1b]0;x\x07.jar", "broken"));

    const auto result = uninstall({"folder", "--folder", folder.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "  removed: " + (folder / "zarnith-1.0.3.jar").string() + "\n"
                          "  left: " + folder.string() + "/zarnith-\\x1b]0;x\\x07.jar: it can't be read (not a ZIP archive)\n"
                          "Removed. Worlds, settings and other mods are as they were.\n");
    EXPECT_EQ(entries(folder), (std::set<std::string>{"sodium.jar", "zarnith-\x1b]0;x\x07.jar"}));

    const auto again = uninstall({"folder", "--folder", folder.string()});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out.substr(again.out.find("Nothing")), "Nothing of ZARNITH was found in " + folder.string() + ".\n");

    const auto missing = uninstall({"folder", "--folder", (temp / "none").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "There is no folder " + (temp / "none").string() + ".\n");
    EXPECT_FALSE(fs::exists(temp / "none"));
}

TEST(Uninstall, CommandLineErrorsExitTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {"prism", "--folder", "/tmp/x"},
        {"steam", "--folder", "/tmp/x"},
        {"folder"},
        {"folder", "--folder", "/tmp/x", "--status", "text"},
        {"folder", "--folder", "/tmp/x", "--install-to", "folder"},
    };
    // Refused arguments exit with 2, apart from the 1 of a run that fails, and leave stdout empty.
    for (const auto& args : cases) {
        const auto result = uninstall(args);
        EXPECT_EQ(result.exitCode, 2) << args[0] << " " << result.err;
        EXPECT_EQ(result.out, "");
    }
    // Calls the program directly because uninstall() would add the very option whose absence is
    // tested.
    const auto alone = test::runInstaller({"--instance", "A"}, {{"DISPLAY", std::nullopt}}, 60);
    EXPECT_EQ(alone.exitCode, 2);
    EXPECT_EQ(alone.err, "--instance needs --uninstall-from, or --install-to modrinth or curseforge\n");
}

} // namespace
} // namespace zarnith
