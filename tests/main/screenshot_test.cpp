// The scripted screenshot run, end to end on the real binary with SDL's offscreen driver:
// exit codes, the PNG's size, the screen check and key presses reaching Dear ImGui.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace zarnith {
namespace {

using test::ProgramResult;
using test::TempFolder;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

std::optional<Picture> loadPng(const std::filesystem::path& path) {
    const std::optional<std::string> bytes = test::readTestFile(path);
    if (!bytes || bytes->empty())
        return std::nullopt;
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes->data()),
                                                  static_cast<int>(bytes->size()), &width, &height, &channels, 4);
    if (pixels == nullptr)
        return std::nullopt;
    Picture picture{width, height, std::vector<unsigned char>(pixels, pixels + size_t(width) * height * 4)};
    stbi_image_free(pixels);
    return picture;
}

class ScreenshotRun : public ::testing::Test {
protected:
    // A home without launchers and a private runtime folder, so runs see no user state.
    ProgramResult run(std::vector<std::string> arguments) {
        return test::runInstaller(arguments, {{"HOME", home.string()},
                                              {"XDG_DATA_HOME", std::nullopt},
                                              {"XDG_RUNTIME_DIR", runtime.string()}});
    }
    // Runs a screenshot and loads it; fails the test when the run or the PNG is not right.
    std::optional<Picture> shoot(const std::string& name, std::vector<std::string> arguments) {
        const std::filesystem::path png = out / (name + ".png");
        arguments.insert(arguments.begin(), {"--screenshot", png.string()});
        const ProgramResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::optional<Picture> picture = loadPng(png);
        EXPECT_TRUE(picture.has_value()) << png;
        return picture;
    }

    TempFolder home;
    TempFolder runtime;
    TempFolder out;
};

TEST_F(ScreenshotRun, EveryScreenIsSavedAtTheWindowSizeAndShowsAsExpected) {
    for (const char* screen : {"install", "notes", "options", "choose", "installing", "done", "failed", "manage"}) {
        const std::optional<Picture> picture = shoot(screen, {"--screen", screen, "--expect", screen});
        ASSERT_TRUE(picture.has_value()) << screen;
        EXPECT_EQ(picture->width, 1000) << screen;
        EXPECT_EQ(picture->height, 640) << screen;
    }
    // The sample release needs no list, so the record of accepted lists is never touched.
    EXPECT_FALSE(std::filesystem::exists(test::stateHome()));
}

TEST_F(ScreenshotRun, SizeAndScaleMultiply) {
    const struct {
        std::vector<std::string> arguments;
        int width, height;
    } cases[] = {
        {{"--scale", "2"}, 2000, 1280},
        {{"--size", "900x600", "--scale", "1.5"}, 1350, 900},
        {{"--size", "860x580", "--scale", "1"}, 860, 580},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::optional<Picture> picture = shoot("scaled" + std::to_string(i++), c.arguments);
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
    }
}

TEST_F(ScreenshotRun, AnUnwritablePathFailsWithExitCodeOne) {
    const std::filesystem::path png = out / "missing-folder" / "shot.png";
    const ProgramResult result = run({"--screenshot", png.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Screenshot failed: "), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(png));

    // In the chosen language.
    const std::string german = catalog::msg("Screenshot failed: %1$s", "").in(catalog::Language::German);
    ASSERT_NE(german, "Screenshot failed: ") << "the catalog lacks the message";
    const ProgramResult translated = run({"--language", "de", "--screenshot", png.string()});
    EXPECT_EQ(translated.exitCode, 1);
    EXPECT_NE(translated.err.find(german), std::string::npos) << translated.err;
}

// The PNG is checked by tools that read it strictly: pngcheck (every CRC, the zlib stream) and
// Python's PIL, whose pixels must equal what the program's own decoder reads.
TEST_F(ScreenshotRun, SavedFramesPassStrictPngReaders) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/pngcheck")) << "pngcheck is missing: run tools/bootstrap.sh";
    for (const char* scale : {"1", "2"}) {
        SCOPED_TRACE(std::string("scale ") + scale);
        const std::filesystem::path png = out / "strict.png";
        const ProgramResult shot = run({"--screenshot", png.string(), "--screen", "done", "--scale", scale});
        ASSERT_EQ(shot.exitCode, 0) << shot.err;

        const ProgramResult check = test::runProgram("/usr/bin/pngcheck", {png.string()});
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        EXPECT_EQ(check.out.rfind("OK: ", 0), 0u) << check.out;

        const std::filesystem::path raw = out / "strict.rgba";
        const ProgramResult pil = test::runProgram(
            "/usr/bin/python3",
            {"-c",
             "import sys\nfrom PIL import Image\nimage = Image.open(sys.argv[1])\nimage.verify()\n"
             "image = Image.open(sys.argv[1])\nprint(image.mode, image.size[0], image.size[1])\n"
             "open(sys.argv[2], 'wb').write(image.convert('RGBA').tobytes())",
             png.string(), raw.string()});
        ASSERT_EQ(pil.exitCode, 0) << pil.err;
        const std::optional<Picture> picture = loadPng(png);
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(pil.out, "RGBA " + std::to_string(picture->width) + " " + std::to_string(picture->height) + "\n");
        const std::optional<std::string> pilPixels = test::readTestFile(raw);
        ASSERT_TRUE(pilPixels.has_value());
        EXPECT_TRUE(*pilPixels == std::string(picture->rgba.begin(), picture->rgba.end()));
    }
}

// The command line allows 8192x8192 at scale 4, a frame of 4 GiB: the run refuses it before
// SDL makes any of it.
TEST_F(ScreenshotRun, AFrameTooLargeToHoldIsRefusedAtStart) {
    const struct {
        const char* size;
        const char* scale;
        const char* pixels;
    } cases[] = {
        {"8192x8192", "4", "32768x32768"},
        {"4097x4096", "2", "8194x8192"},
    };
    for (const auto& c : cases) {
        const std::filesystem::path png = out / "huge.png";
        const ProgramResult result = run({"--screenshot", png.string(), "--size", c.size, "--scale", c.scale});
        EXPECT_EQ(result.exitCode, 1) << c.size << ": " << result.err;
        EXPECT_NE(result.err.find(std::string("Cannot start: the window would be ") + c.pixels +
                                  " pixels, more than the 67108864 (8192x8192) a frame may have"),
                  std::string::npos)
            << result.err;
        EXPECT_FALSE(std::filesystem::exists(png));
    }
}

TEST_F(ScreenshotRun, AnotherScreenThanExpectedFailsWithExitCodeThree) {
    const std::filesystem::path png = out / "notes.png";
    const ProgramResult result = run({"--screenshot", png.string(), "--screen", "notes", "--expect", "options"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_NE(result.err.find("Expected the options screen, but notes is showing"), std::string::npos) << result.err;
    // The picture is still saved: it shows what was on screen instead.
    EXPECT_TRUE(loadPng(png).has_value());
}

// Presses go through Dear ImGui's keyboard navigation: Tab walks the header's tabs, the Install
// button and the Folders link in order, Shift+Tab walks backwards, Enter activates. The screen
// is checked after the frames that follow the last press.
TEST_F(ScreenshotRun, KeyPressesDriveKeyboardNavigation) {
    const struct {
        const char* keys;
        const char* screen;
    } cases[] = {
        {"tab,tab,enter", "notes"},
        {"tab,tab,tab,tab,enter", "choose"},
        {"shift+tab,enter", "options"},
        // Shift is held for its own press only: the next Tab goes forwards again.
        {"shift+tab,tab,enter", "install"},
        {"shift+tab,shift+tab,enter", "choose"},
        {"tab,tab,space", "notes"},
    };
    for (const auto& c : cases) {
        const std::filesystem::path png = out / "keys.png";
        const ProgramResult result = run({"--screenshot", png.string(), "--keys", c.keys, "--expect", c.screen});
        EXPECT_EQ(result.exitCode, 0) << c.keys << ": " << result.err;
    }
}

TEST_F(ScreenshotRun, ForcedDestinationIsPickedInTheChooser) {
    // Without a folder found for Prism Launcher, picking it shows a different chooser than
    // picking nothing; the run still ends on the chooser.
    const std::optional<Picture> nothing = shoot("chooser", {"--screen", "choose", "--expect", "choose"});
    const std::optional<Picture> prism =
        shoot("prism", {"--screen", "choose", "--destination", "prism", "--expect", "choose"});
    ASSERT_TRUE(nothing && prism);
    EXPECT_FALSE(nothing->rgba == prism->rgba);
}

} // namespace
} // namespace zarnith
