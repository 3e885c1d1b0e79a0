// The real program: a command-line error is logged once, opens no window and exits with 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/config.h"
#include "support/run_program.h"

namespace zarnith {
namespace {

TEST(CommandLineRun, ErrorsAreLoggedOnceWithExitCode2) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--screen"}, "unknown argument: --screen"},
        {{"--size", "859x580"}, "--size expects WIDTHxHEIGHT, at least 860x580"},
        {{"--scale", "nan"}, "--scale expects 0.5 to 4"},
        {{"--screenshot", "x.png", "--keys", "Tab"}, "--keys expects names such as tab,shift+tab,enter,space"},
        {{"--screen", "home"}, "unknown screen: home"},
        {{"--destination", "steam"}, "unknown destination: steam"},
        {{"--screen", "choose", "--expect", "done"}, "--keys and --expect need --screenshot"},
        {{"--version", "extra"}, "unknown argument: --version"},
        {{"--help", "--screen", "x"}, "unknown argument: --help"},
        {{"--Help"}, "unknown argument: --Help"},
        {{"--install-to", "folder"},
         "--install-to needs a destination (minecraft, curseforge, modrinth, prism, folder) and --folder"},
    };
    for (const Case& test : cases) {
        // No display: an attempt to open a window would fail loudly instead of exiting 2.
        const test::ProgramResult result = test::runInstaller(test.args, {{"DISPLAY", std::nullopt},
                                                                          {"WAYLAND_DISPLAY", std::nullopt}}, 60);
        EXPECT_EQ(result.exitCode, 2) << test.message;
        EXPECT_EQ(result.err, test.message + "\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST(CommandLineRun, VersionAndHelpPrintToStandardOutputAndExit0) {
    const test::EnvironmentChanges noDisplay = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
    const test::ProgramResult version = test::runInstaller({"--version"}, noDisplay, 60);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("ZARNITH Installer ") + kInstallerVersion + "\n");
    EXPECT_EQ(version.err, "");
    for (const char* flag : {"--help", "-h"}) {
        const test::ProgramResult help = test::runInstaller({flag}, noDisplay, 60);
        EXPECT_EQ(help.exitCode, 0) << flag;
        EXPECT_TRUE(help.out.starts_with("Usage: zarnith-installer")) << help.out;
        EXPECT_NE(help.out.find("ZARNITH_FABRIC_META_URL"), std::string::npos);
        EXPECT_EQ(help.err, "") << flag;
    }
}

} // namespace
} // namespace zarnith
