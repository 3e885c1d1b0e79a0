// The windowed run of the real binary in a real X server (Xvfb): the window's title, closing it
// like a window manager does, and the start-up failure path. Idle CPU and memory are measured
// and printed, not asserted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "support/http_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace zarnith {
namespace {

using test::HttpServer;
using test::ProgramResult;
using test::ServedRelease;
using test::TempFolder;

std::map<std::string, std::string> keyValues(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (const size_t equals = line.find('='); equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

bool haveXvfb() {
    return std::filesystem::exists("/usr/bin/xvfb-run") && std::filesystem::exists("/usr/bin/xdotool");
}

class WindowedRun : public ::testing::Test {
protected:
    test::EnvironmentChanges environment() const {
        return {{"HOME", home.string()}, {"XDG_DATA_HOME", std::nullopt}, {"XDG_RUNTIME_DIR", runtime.string()}};
    }

    TempFolder home;
    TempFolder runtime;
};

TEST_F(WindowedRun, OpensTheWindowSleepsWhileIdleAndEndsWhenClosed) {
    if (!haveXvfb())
        GTEST_SKIP() << "xvfb-run and xdotool are needed";
    HttpServer server;
    const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {ServedRelease{}});

    // A real X session loads system libraries (D-Bus, the GL driver) that keep allocations
    // until exit; leak checking of the installer's own code is done by the offscreen runs.
    test::EnvironmentChanges environment = this->environment();
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.push_back({"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"});

    const std::string script = std::string(ZARNITH_SOURCE_DIR) + "/tests/main/windowed_session.sh";
    const ProgramResult result =
        test::runProgram("/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", "/bin/sh", script,
                                               test::installerPath(), "4", "--manifest-url", listUrl},
                         environment);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto values = keyValues(result.out);
    ASSERT_FALSE(values.count("window") == 0 || values.at("window").empty()) << result.out << result.err;
    EXPECT_EQ(values.at("title"), "ZARNITH Installer");
    ASSERT_TRUE(values.count("exit")) << result.out << result.err;
    EXPECT_EQ(values.at("exit"), "0") << result.err;
    // The window read the served release list.
    EXPECT_GE(server.hits("/v1/downloads.json"), 1);

    // The window draws with the software renderer and never loads a graphics driver.
    EXPECT_EQ(values.at("gl_libraries"), "0");

    const double ticks = std::stod(values.at("idle_ticks"));
    const double perSecond = std::stod(values.at("ticks_per_second"));
    const double seconds = std::stod(values.at("idle_seconds"));
    std::cout << "[ figures ] shown after " << values.at("shown_after") << " s; idle CPU "
              << 100.0 * ticks / perSecond / seconds << " % over " << seconds << " s; resident "
              << values.at("rss_kb") << " kB\n";
}

// A renderer named in SDL's own variable still wins over the installer's choice.
TEST_F(WindowedRun, TheRendererNamedInTheEnvironmentIsHonoured) {
    if (!haveXvfb())
        GTEST_SKIP() << "xvfb-run and xdotool are needed";
    HttpServer server;
    const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {ServedRelease{}});
    test::EnvironmentChanges environment = this->environment();
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.push_back({"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"});
    environment.push_back({"SDL_RENDER_DRIVER", "opengl"});

    const std::string script = std::string(ZARNITH_SOURCE_DIR) + "/tests/main/windowed_session.sh";
    const ProgramResult result =
        test::runProgram("/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", "/bin/sh", script,
                                               test::installerPath(), "0", "--manifest-url", listUrl},
                         environment);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto values = keyValues(result.out);
    ASSERT_TRUE(values.count("gl_libraries")) << result.out << result.err;
    EXPECT_NE(values.at("gl_libraries"), "0");
    EXPECT_EQ(values.at("exit"), "0") << result.err;
}

TEST_F(WindowedRun, AHostThatCannotStartEndsWithExitCodeOne) {
    TempFolder out;
    const std::string png = (out / "shot.png").string();
    const struct {
        std::vector<std::string> arguments;
        test::EnvironmentChanges environment;
    } cases[] = {
        // No display at all for the window.
        {{}, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}},
        // A video driver that does not exist, forced from outside.
        {{"--screenshot", png}, {{"SDL_VIDEO_DRIVER", "nonesuch"}}},
    };
    for (const auto& c : cases) {
        test::EnvironmentChanges environment = this->environment();
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        const ProgramResult result = test::runInstaller(c.arguments, environment, 120);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find("Cannot start: SDL_Init: "), std::string::npos) << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(png));
}

} // namespace
} // namespace zarnith
