// The screens as the real program renders them in its screenshot run: PNGs decoded and probed
// at the places the layout fixes, for every destination, at several scales and window sizes,
// and after key presses that move through the screens.

#include "support/destination_rig.h"
#include "launchers/launchers.h"
#include "install/plan.h"
#include "install/run.h"
#include "release/release_list.h"
#include "support/run_program.h"
#include "support/png_probe.h"
#include "support/temp_folder.h"
#include "host/palette.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

namespace zarnith {
namespace {

namespace fs = std::filesystem;

using test::Rgb;
using test::rgbOf;
using test::Png;

class ScreensE2e : public ::testing::Test {
protected:
    // Runs a screenshot with the fake home and returns the exit code; the PNG goes to `picture`.
    int shoot(std::vector<std::string> arguments, Png& picture) {
        const fs::path png = folder / "shot.png";
        fs::remove(png);
        arguments.insert(arguments.begin(), {"--screenshot", png.string(), "--home", home.string()});
        const test::ProgramResult result = test::runInstaller(arguments, {}, 120);
        lastError = result.err;
        picture = test::readPng(png);
        return result.exitCode;
    }

    test::TempFolder folder;
    fs::path home = folder / "home";
    std::string lastError;
};

// px() at a scale.
float px(float length, float scale) {
    return std::round(length * scale);
}

// Where card i of the chooser starts, for a 640-unit-high window at scale 1 with a one-line footer.
constexpr float kListTop = 64 + 24 + 46 + 22 + 16;
constexpr float kCardStep = 60 + 8;

TEST_F(ScreensE2e, ChooserHighlightsTheForcedDestination) {
    fs::create_directories(home / ".minecraft");
    const char* names[] = {"minecraft", "curseforge", "modrinth", "prism", "folder"};
    for (int d = 0; d < kDestinationCount; ++d) {
        SCOPED_TRACE(names[d]);
        Png png;
        ASSERT_EQ(shoot({"--screen", "choose", "--destination", names[d], "--expect", "choose", "--scale", "1"}, png),
                  0)
            << lastError;
        ASSERT_EQ(png.width, 1000);
        // The left border of every card: copper light for the picked one only.
        for (int card = 0; card < kDestinationCount; ++card) {
            const Rgb border = png.at(40, kListTop + card * kCardStep + 30);
            EXPECT_EQ(border, rgbOf(card == d ? ui::kCopperLight : ui::kStoneLight)) << "card " << card;
        }
        // Install here is copper only when the picked destination's folder exists (only the
        // Minecraft Launcher's does here).
        const Rgb installHere = png.at(1000 - 40 - 8, 640 - 32 - 24 - 26);
        EXPECT_EQ(installHere, rgbOf(d == 0 ? ui::kCopper : ui::kStoneLight));
    }
}

TEST_F(ScreensE2e, EveryScreenForEveryDestination) {
    fs::create_directories(home / ".minecraft");
    for (const char* screen : {"installing", "done", "failed"}) {
        for (const char* destination : {"minecraft", "curseforge", "modrinth", "prism", "folder"}) {
            SCOPED_TRACE(std::string(screen) + " " + destination);
            Png png;
            ASSERT_EQ(shoot({"--screen", screen, "--destination", destination, "--expect", screen}, png), 0)
                << lastError;
            EXPECT_EQ(png.at(8, 8), rgbOf(ui::kStone)); // header
            EXPECT_EQ(png.at(8, 639), rgbOf(ui::kCharcoal)); // footer
        }
    }
}

TEST_F(ScreensE2e, HeaderAndInstallBarAtEachScale) {
    for (float scale : {1.0f, 1.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        Png png;
        char value[16];
        std::snprintf(value, sizeof value, "%g", scale);
        ASSERT_EQ(shoot({"--scale", value, "--expect", "install"}, png), 0) << lastError;
        ASSERT_EQ(png.width, int(1000 * scale));
        ASSERT_EQ(png.height, int(640 * scale));
        const float band = std::max(1.0f, px(3, scale));
        EXPECT_EQ(png.at(px(8, scale), px(8, scale)), rgbOf(ui::kStone));
        EXPECT_EQ(png.at(px(8, scale), px(64, scale) - 1), rgbOf(ui::kCharcoal));
        EXPECT_EQ(png.at(px(8, scale), px(64, scale) - band - 1), rgbOf(ui::kStone));

        const float footer = std::max(2 * px(16, scale), px(32, scale));
        const float barTop = png.height - footer - px(120, scale);
        EXPECT_EQ(png.at(px(8, scale), barTop), rgbOf(ui::kCharcoal));
        EXPECT_EQ(png.at(px(8, scale), barTop + band + 1), rgbOf(ui::kStone));
        const float middle = std::round(barTop + band + (px(120, scale) - band) / 2);
        const float centre = png.width / 2.0f;
        EXPECT_EQ(png.at(centre - px(124, scale), middle), rgbOf(ui::kCopper)); // Install, px(260) wide
        EXPECT_EQ(png.at(centre + px(124, scale), middle), rgbOf(ui::kCopper));
        EXPECT_EQ(png.at(centre - px(134, scale), middle), rgbOf(ui::kStone));
    }
}

// The forced installing screen is a preview 2.2 seconds into the Minecraft Launcher's plan.
TEST_F(ScreensE2e, ProgressBarFillAtTwoPointTwoSeconds) {
    fs::create_directories(home / ".minecraft");
    const ReleaseFile release = sampleRelease();
    InstallChoice choice;
    const Launcher minecraft = detectLaunchers(home.string())[0];
    choice.destination = minecraft.destination;
    choice.folder = minecraft.folder;
    choice.found = minecraft.found;
    const std::vector<InstallStep> steps = planInstall(release, choice);
    PreviewInstall preview(steps, release.sizeBytes, "1.0.3", 0.0);
    preview.update(2.2);
    const float progress = preview.snapshot().progress;
    ASSERT_GT(progress, 0.05f);
    ASSERT_LT(progress, 0.95f);

    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        Png png;
        char value[16];
        std::snprintf(value, sizeof value, "%g", scale);
        ASSERT_EQ(shoot({"--screen", "installing", "--scale", value, "--expect", "installing"}, png), 0) << lastError;
        const float top0 = px(64, scale);
        const float bottom = png.height - std::max(2 * px(16, scale), px(32, scale));
        const float width = std::min(png.width - 2 * px(40, scale), px(720, scale));
        const float height = px(28, scale) * 2 + px(14, scale) + px(40, scale) + px(12, scale) + px(28, scale) +
                             px(8, scale) + px(22, scale) + px(14, scale) + float(steps.size()) * px(32, scale) +
                             px(12, scale) + px(44, scale) + px(28, scale);
        const float left = std::round(png.width / 2.0f - width / 2);
        const float top = std::max(top0 + px(4, scale), std::round((top0 + bottom) / 2 - height / 2));
        const float barX = left + px(28, scale);
        const float barY = top + px(28, scale) * 2 + px(14, scale) + px(40, scale) + px(12, scale);
        const float t = std::max(1.0f, px(2, scale));
        const float inner = width - 2 * px(28, scale) - 2 * t;
        const float fillEnd = std::round(barX + t + inner * progress);
        const float y = barY + px(14, scale);
        // A few microseconds pass between the forced start and the frozen clock: allow a pixel.
        const Rgb filled = png.at(fillEnd - 2, y);
        EXPECT_TRUE(filled == rgbOf(ui::kCopper) || filled == rgbOf(ui::kCopperDark)) << filled;
        EXPECT_EQ(png.at(fillEnd + 1, y), rgbOf(ui::kNight));
        EXPECT_EQ(png.at(barX + t + 1, y), rgbOf(ui::kCopper));
        EXPECT_EQ(png.at(barX + t + inner - 1, y), rgbOf(ui::kNight));
    }
}

TEST_F(ScreensE2e, KeysMoveThroughTheScreens) {
    fs::create_directories(home / ".minecraft");
    const struct {
        std::vector<std::string> arguments;
        const char* keys;
        const char* lands;
    } cases[] = {
        // Past the three header tabs to Install, which opens the chooser.
        {{}, "tab,tab,tab,tab,enter", "choose"},
        {{}, "tab,tab,enter", "notes"},
        {{}, "tab,tab,tab,enter", "options"},
        // Escape, or Back after the cards, the folder link and the two check rows.
        {{"--screen", "choose"}, "tab,enter,escape", "install"},
        {{"--screen", "choose", "--destination", "minecraft"}, "tab,tab,tab,tab,tab,tab,tab,tab,tab,enter", "install"},
        // The first card chosen with the keyboard, then Install here, nine stops later.
        {{"--screen", "choose"}, "tab,space,tab,tab,tab,tab,tab,tab,tab,tab,tab,enter", "installing"},
        // Without the check rows, Back is two stops after the last card.
        {{"--screen", "choose", "--destination", "prism"}, "tab,tab,tab,tab,tab,tab,tab,enter", "install"},
        // Cancel, the only button of the progress screen, returns to the install tab.
        {{"--screen", "installing"}, "tab,enter", "install"},
        // The outcome's secondary button goes back to the start.
        {{"--screen", "done"}, "tab,tab,enter", "install"},
        {{"--screen", "failed"}, "tab,enter", "installing"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--keys", c.keys, "--expect", c.lands});
        SCOPED_TRACE(c.keys);
        Png png;
        EXPECT_EQ(shoot(arguments, png), 0) << lastError;
    }
}

TEST_F(ScreensE2e, NarrowAndWideWindows) {
    fs::create_directories(home / ".minecraft");
    for (const char* size : {"860x580", "1600x900"}) {
        for (const char* screen :
             {"install", "notes", "options", "choose", "installing", "done", "failed", "manage"}) {
            SCOPED_TRACE(std::string(size) + " " + screen);
            Png png;
            ASSERT_EQ(shoot({"--size", size, "--scale", "1", "--screen", screen, "--expect", screen}, png), 0)
                << lastError;
            EXPECT_EQ(png.width, std::stoi(size));
            EXPECT_EQ(png.at(8, 8), rgbOf(ui::kStone));
        }
    }
}

// A player's installation through the window in a real X server: the served release shows,
// Install opens the chooser, the Minecraft Launcher is picked, Install here installs into the
// launcher folder, the success screen appears and Close ends the program with exit code 0.
TEST(ScreensWindowed, InstallThroughTheWindow) {
    if (!fs::exists("/usr/bin/xvfb-run") || !fs::exists("/usr/bin/xdotool") || !fs::exists("/usr/bin/import"))
        GTEST_SKIP() << "xvfb-run, xdotool and ImageMagick's import are needed";
    test::DestinationRig rig;
    test::TempFolder home;
    test::TempFolder runtime;
    const fs::path launcher = home / ".minecraft";
    fs::copy(test::destinationData("minecraft"), launcher, fs::copy_options::recursive);

    // A real X session loads system libraries (D-Bus) that keep allocations until exit; leak
    // checking of the installer's own code is done by the offscreen runs.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string script = std::string(ZARNITH_SOURCE_DIR) + "/tests/main/screens_install_session.sh";
    const test::ProgramResult result = test::runProgram(
        "/usr/bin/xvfb-run",
        {"-a", "-s", "-screen 0 1280x1024x24", "/bin/sh", script, test::installerPath(), "--manifest-url", rig.listUrl,
         "--scale", "1"},
        {{"HOME", home.string()},
         {"XDG_DATA_HOME", std::nullopt},
         {"XDG_RUNTIME_DIR", runtime.string()},
         {"ZARNITH_FABRIC_META_URL", rig.server.origin()},
         {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"}},
        600);
    std::map<std::string, std::string> values;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);)
        if (const std::size_t equals = line.find('='); equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);

    ASSERT_FALSE(values["window"].empty()) << result.out << result.err;
    EXPECT_EQ(values["release"], "shown") << result.out << result.err;
    EXPECT_EQ(values["chooser"], "shown");
    EXPECT_EQ(values["chosen"], "minecraft");
    EXPECT_EQ(values["done"], "shown");
    EXPECT_EQ(values["exit"], "0") << result.err;
    EXPECT_EQ(test::readTestFile(launcher / "zarnith" / "mods" / "zarnith-1.0.3.jar"), rig.served.bytes);
    const std::string profiles = test::readTestFile(launcher / "launcher_profiles.json").value_or("");
    EXPECT_NE(profiles.find("ZARNITH"), std::string::npos);
}

} // namespace
} // namespace zarnith
