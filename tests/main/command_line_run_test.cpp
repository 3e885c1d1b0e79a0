// The real program: a command-line error is logged once, opens no window and exits with 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/config.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace zarnith {
namespace {

// Runs the built program once per row and compares the whole of both output streams, so a message
// logged twice, or another line beside it, fails the row.
TEST(CommandLineRun, ErrorsAreLoggedOnceWithExitCode2) {
    // message holds the expected text without its line break. Control bytes from an argument are
    // expected escaped: the single byte 0x1b must come out as the four visible characters \x1b.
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
         "--install-to needs a destination (minecraft, curseforge, modrinth, prism, folder, server) and --folder"},
        // Words from the command line reach the terminal shown, never acted on.
        {{"--screen", "home\x1b]0;PWNED\x07\r"}, "unknown screen: home\\x1b]0;PWNED\\x07\\x0d"},
        {{"\xe2\x80\xae--evil"}, "unknown argument: \\u202e--evil"},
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

// A Fabric service address that cannot be used stops every kind of run before it starts,
// rather than being quietly replaced by the public service.
TEST(CommandLineRun, AnUnusableFabricServiceStopsEveryRunWithExitCode2) {
    // value goes into the environment and shown is how the error must print it. They differ just
    // in the last row, where the escape byte and the line break become \x1b and \x0a, so the error
    // stays on one line.
    struct Case {
        std::string value;
        std::string shown;
    };
    // One row for each reason to refuse: a scheme other than HTTP, no scheme at all, a user name
    // before the host, and control bytes.
    const Case values[] = {
        {"ftp://meta.example", "ftp://meta.example"},
        {"127.0.0.1:8080", "127.0.0.1:8080"},
        {"http://user@meta.example", "http://user@meta.example"},
        {"http://meta.example\x1b[2J\n", "http://meta.example\\x1b[2J\\x0a"},
    };
    test::TempFolder temp;
    const std::string png = (temp / "never-written.png").string();
    const std::string folder = (temp / "never-created").string();
    // The window, a screenshot and an install without a window. With 4 values this makes 12 runs,
    // and both paths lie in the temporary folder so that whatever a run writes there can be seen
    // afterwards.
    const std::vector<std::string> modes[] = {
        {},
        {"--screenshot", png},
        {"--install-to", "folder", "--folder", folder, "--manifest-url", "http://127.0.0.1:9/list.json"},
    };
    for (const Case& value : values) {
        for (const auto& mode : modes) {
            const test::ProgramResult result = test::runInstaller(mode, {{"ZARNITH_FABRIC_META_URL", value.value},
                                                                         {"DISPLAY", std::nullopt},
                                                                         {"WAYLAND_DISPLAY", std::nullopt}}, 60);
            // The mode's argument count, 0, 2 or 6, tells the three modes apart in a failure
            // message.
            EXPECT_EQ(result.exitCode, 2) << value.shown << " " << mode.size();
            EXPECT_EQ(result.err, "ZARNITH_FABRIC_META_URL is not a usable URL: " + value.shown + "\n");
            EXPECT_EQ(result.out, "");
        }
    }
    // Checked once after all 12 runs: neither the picture nor the install folder may have been
    // created.
    EXPECT_TRUE(test::entries(temp.path()).empty());
    // Set but empty counts as not set: the run goes on (and fails to read the list).
    const test::ProgramResult empty = test::runInstaller(modes[2], {{"ZARNITH_FABRIC_META_URL", ""}}, 60);
    // Status 1 instead of 2 shows that the run got past the address check. Only the start of the
    // message is compared, as the rest depends on how the read fails.
    EXPECT_EQ(empty.exitCode, 1) << empty.err;
    EXPECT_TRUE(empty.err.starts_with("Couldn't read the release list: ")) << empty.err;
}

TEST(CommandLineRun, VersionAndHelpPrintToStandardOutputAndExit0) {
    // No display here either, so the flags must be answered without a window.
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
