// A real Host on SDL's offscreen driver with the software renderer: frames saved as PNG and
// read back, scaling, events, the folder-dialog queue, live redraw and the window icon.

#include "host/host.h"
#include "host/resources.h"
#include "host/rune.h"
#include "host/blit.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zarnith {

// Stands in for the application: the host only needs its `frame`.
class App {
public:
    // Counts the call and keeps the arguments before drawing, so a test can tell how often and
    // with what the host called, even when no draw function is set.
    void frame(const ImRect& area, float scale, double time) {
        ++frames;
        lastArea = area;
        lastScale = scale;
        lastTime = time;
        if (draw)
            draw(area, scale);
    }

    // Set by the test and run inside the host's frame, where Dear ImGui calls are allowed. Tests
    // capture by reference, so they can change what is drawn between frames.
    std::function<void(const ImRect&, float)> draw;
    int frames = 0;
    ImRect lastArea;
    float lastScale = 0.0f;
    double lastTime = 0.0;
};

namespace {

namespace fs = std::filesystem;

// A global, because the log callback is a plain function; SetUp empties it so that each test sees
// its own messages.
std::vector<std::string> gLog;

void collectLog(void*, int, SDL_LogPriority, const char* message) {
    gLog.emplace_back(message);
}

// Matches the start of a line, since the rest often carries an error text that depends on the
// system.
bool logged(const std::string& start) {
    for (const std::string& line : gLog)
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

// A decoded picture: rows from the top, four bytes per pixel, without padding.
struct Png {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    // Does no bounds check, so x and y must lie inside the picture and the picture must have
    // loaded. In a 1000 pixel wide one, (60, 45) starts at byte (45 * 1000 + 60) * 4 = 180240.
    SDL_Color at(int x, int y) const {
        const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

// A missing file is not reported here: it gives a Png of width 0 without pixels, which is why
// tests look at the width before they read colours.
Png readPng(const fs::path& path) {
    Png png;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int channels = 0;
    // Asks for four channels whatever the file has, so the offsets in Png::at hold; channels
    // receives the file's own count and is not used.
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()),
                                            &png.width, &png.height, &channels, 4);
    if (pixels) {
        png.rgba.assign(pixels, pixels + static_cast<std::size_t>(png.width) * png.height * 4);
        stbi_image_free(pixels);
    }
    return png;
}

::testing::AssertionResult sameColour(SDL_Color got, Uint8 r, Uint8 g, Uint8 b) {
    // Alpha has to be 255 as well: a saved frame with the right colour but a transparent pixel
    // fails.
    if (got.r == r && got.g == g && got.b == b && got.a == 255)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << int(got.r) << "," << int(got.g) << "," << int(got.b)
                                         << "," << int(got.a) << " want " << int(r) << "," << int(g) << ","
                                         << int(b) << ",255";
}

// Gives each test its own folder, captured log output and at most one running host, which start
// creates and TearDown destroys.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and the test name keep test programs that run side by side out of
        // each other's folders.
        folder = fs::temp_directory_path() /
                 ("zarnith-host-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        gLog.clear();
        SDL_SetLogOutputFunction(collectLog, nullptr);
    }
    void TearDown() override {
        // The host goes first, while its folder still exists and while its log messages still land
        // in gLog.
        host.reset();
        SDL_SetLogOutputFunction(SDL_GetDefaultLogOutputFunction(), nullptr);
        fs::remove_all(folder);
    }

    // Creates the host on the offscreen driver whatever the options say. A test that wants a
    // second host resets the first one beforehand, because the assignment would otherwise create
    // the new host while the old one is still alive.
    Host& start(HostOptions options) {
        options.offscreen = true;
        std::string error;
        host = Host::create(options, error);
        EXPECT_NE(host, nullptr) << error;
        // There is no host to return a reference to, so the exception ends the test; the EXPECT
        // before it has already recorded the reason.
        if (!host)
            throw std::runtime_error(error);
        return *host;
    }

    // Handles whatever start-up left in the queue.
    void drain() {
        // Stops at the first call that finds nothing to handle. The limit of 100 keeps a queue
        // that fills again and again from hanging the test.
        for (int i = 0; i < 100 && host->processEvents(false); ++i) {
        }
    }

    fs::path folder;
    std::unique_ptr<Host> host;
};

// A copper block at design position (10, 20), 100 x 50 units.
void drawBlock(const ImRect& area, float scale) {
    // At scale 1 the block fills x 10 to 109 and y 20 to 69; at scale 2 it fills 20 to 219 and 40
    // to 139. The pixel checks rely on these edges.
    const ImVec2 min(area.Min.x + 10 * scale, area.Min.y + 20 * scale);
    ImGui::GetWindowDrawList()->AddRectFilled(min, ImVec2(min.x + 100 * scale, min.y + 50 * scale),
                                              IM_COL32(0xB9, 0x7B, 0x4B, 0xFF));
}

TEST_F(HostTest, DrawsTheAppAndSavesTheFrameAsPng) {
    // The last value is the scale, and 0 leaves the choice to the host.
    Host& h = start({1000, 640, true, 0.0f});
    EXPECT_FLOAT_EQ(h.layoutScale(), 1.0f); // automatic, offscreen: the display's 1.0
    App app;
    app.draw = drawBlock;
    const fs::path path = folder / "frame.png";
    ASSERT_TRUE(h.frame(app, 12.5, path.string()));
    EXPECT_EQ(app.frames, 1);
    EXPECT_DOUBLE_EQ(app.lastTime, 12.5);
    EXPECT_FLOAT_EQ(app.lastScale, 1.0f);
    EXPECT_EQ(app.lastArea.Min.x, 0.0f);
    EXPECT_EQ(app.lastArea.Max.x, 1000.0f);
    EXPECT_EQ(app.lastArea.Max.y, 640.0f);
    // The flag must be down again after a frame, or the live redraw would take the host to be busy
    // still.
    EXPECT_FALSE(h.inFrame);

    const Png png = readPng(path);
    ASSERT_EQ(png.width, 1000);
    ASSERT_EQ(png.height, 640);
    EXPECT_TRUE(sameColour(png.at(60, 45), 0xB9, 0x7B, 0x4B));   // the block
    EXPECT_TRUE(sameColour(png.at(109, 69), 0xB9, 0x7B, 0x4B));  // its last pixel
    EXPECT_TRUE(sameColour(png.at(110, 70), 0x17, 0x16, 0x15));  // background
    EXPECT_TRUE(sameColour(png.at(999, 639), 0x17, 0x16, 0x15));
}

// Sizes in the options are design units, multiplied by the scale. The minimum of 860 x 580 grows
// with them: at 1.25 it is 1075 x 725 while 1000 x 640 becomes 1250 x 800.
TEST_F(HostTest, WindowSizeFollowsTheScale) {
    const struct {
        HostOptions options;
        int width, height;         // window and PNG
        int minWidth, minHeight;   // window minimum
    } cases[] = {
        {{1000, 640, true, 1.0f}, 1000, 640, 860, 580},
        {{1000, 640, true, 2.0f}, 2000, 1280, 1720, 1160},
        {{1000, 640, true, 1.25f}, 1250, 800, 1075, 725},
        {{1200, 700, true, 0.0f}, 1200, 700, 860, 580},
        {{700, 500, true, 1.0f}, 860, 580, 860, 580}, // raised to the minimum
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.options.width) + "x" + std::to_string(c.options.height) + " at " +
                     std::to_string(c.options.scale));
        Host& h = start(c.options);
        int w = 0, hgt = 0;
        SDL_GetWindowSize(h.window, &w, &hgt);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(hgt, c.height);
        SDL_GetWindowMinimumSize(h.window, &w, &hgt);
        EXPECT_EQ(w, c.minWidth);
        EXPECT_EQ(hgt, c.minHeight);
        // A scale of 0 has no expected number of its own; the comparison of the applied and the
        // layout scale still covers it.
        if (c.options.scale > 0) {
            EXPECT_FLOAT_EQ(h.layoutScale(), c.options.scale);
        }
        EXPECT_FLOAT_EQ(h.appliedScale, h.layoutScale());

        App app;
        app.draw = drawBlock;
        const fs::path path = folder / "scaled.png";
        ASSERT_TRUE(h.frame(app, 0.0, path.string()));
        EXPECT_FLOAT_EQ(app.lastScale, h.layoutScale());
        const Png png = readPng(path);
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        const float s = h.layoutScale();
        // Samples the same design points at each scale. At 1.25 the first falls on pixel (75, 56),
        // inside the block, and the second on x 143, beyond its right edge at 137.5.
        EXPECT_TRUE(sameColour(png.at(int(60 * s), int(45 * s)), 0xB9, 0x7B, 0x4B));
        EXPECT_TRUE(sameColour(png.at(int(115 * s), int(45 * s)), 0x17, 0x16, 0x15));
        // The next case needs a window made from its own options, so this host has to be gone
        // first.
        host.reset();
    }
}

TEST_F(HostTest, UnwritableScreenshotFailsAndTheNextFrameStillWorks) {
    Host& h = start({1000, 640, true, 1.0f});
    App app;
    EXPECT_FALSE(h.frame(app, 0.0, (folder / "missing" / "shot.png").string()));
    EXPECT_TRUE(logged("Screenshot failed: ")) << (gLog.empty() ? "" : gLog.back());
    // The parent folder must not be created just to make the save succeed.
    EXPECT_FALSE(fs::exists(folder / "missing"));
    EXPECT_FALSE(h.inFrame);
    EXPECT_TRUE(h.frame(app, 0.0, (folder / "ok.png").string()));
    EXPECT_TRUE(h.frame(app, 0.0, "")); // no screenshot asked: nothing written, still true
    // The frame whose screenshot failed counts too: the application was laid out, and just the
    // saving went wrong.
    EXPECT_EQ(app.frames, 3);
    EXPECT_EQ(readPng(folder / "ok.png").width, 1000);
}

TEST_F(HostTest, LoadsTheFiveFacesWithTheSystemFallbacks) {
    Host& h = start({1000, 640, true, 1.0f});
    const Fonts& fonts = *h.assets().fonts;
    const struct {
        const char* name;
        const Face& face;
        float scale;
    } faces[] = {
        {"pixel", fonts.pixel, 1.2f},         {"pixelMedium", fonts.pixelMedium, 1.2f},
        {"regular", fonts.regular, 1.362f},   {"bold", fonts.bold, 1.362f},
        {"extraBold", fonts.extraBold, 1.362f},
    };
    for (const auto& f : faces) {
        ASSERT_NE(f.face.font, nullptr) << f.name;
        EXPECT_FLOAT_EQ(f.face.scale, f.scale) << f.name;
        // An ASCII letter, an accented one, the em dash and the euro sign stand for the ranges
        // that every face must draw.
        for (ImWchar c : {ImWchar('A'), ImWchar(0xE9), ImWchar(0x2014), ImWchar(0x20AC)})
            EXPECT_TRUE(f.face.font->IsGlyphInFont(c)) << f.name << " " << c;
    }
    // Dear ImGui falls back to the first font in the atlas when no default is set, so the order of
    // loading matters.
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0], fonts.regular.font); // the default font
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 5);

    // Latin Extended, Cyrillic and the Chinese subset are in every face; the characters of the
    // languages' own names in the LANGUAGE row are always part of the subset.
    for (const auto& f : faces)
        for (ImWchar c : {ImWchar(0x0142), ImWchar(0x0416), ImWchar(0x041F), ImWchar(0x7B80), ImWchar(0x4F53)})
            EXPECT_TRUE(f.face.font->IsGlyphInFont(c)) << f.name << " U+" << std::hex << unsigned(c);

    // Greek is embedded nowhere: only the two faces with a system font merged in have it.
    const ImWchar omega = 0x03A9;
    // Without a system font there is no Greek to find, so the rest of the test, the drawing
    // included, is skipped and not failed.
    if (fallbackFonts(false).empty())
        GTEST_SKIP() << "no general system font installed";
    EXPECT_TRUE(fonts.regular.font->IsGlyphInFont(omega));
    EXPECT_TRUE(fonts.bold.font->IsGlyphInFont(omega));
    EXPECT_FALSE(fonts.extraBold.font->IsGlyphInFont(omega));
    EXPECT_FALSE(fonts.pixel.font->IsGlyphInFont(omega));

    // And they draw text in a frame without trouble.
    App app;
    app.draw = [&](const ImRect& area, float) {
        // The text mixes Latin, Ж, the euro sign and 简, so a single call draws from the embedded
        // font and the Chinese subset.
        ImGui::GetWindowDrawList()->AddText(fonts.bold.font, 30.0f, area.Min, IM_COL32_WHITE,
                                            "Zarnith \xD0\x96 \xE2\x82\xAC \xE7\xAE\x80");
    };
    EXPECT_TRUE(h.frame(app, 0.0, ""));
}

TEST_F(HostTest, AssetsPointIntoTheHost) {
    Host& h = start({1000, 640, true, 1.0f});
    // The struct is a copy, but its pointers lead into the host's own members, so they are valid
    // just as long as the host is.
    const Assets assets = h.assets();
    EXPECT_EQ(assets.fonts, &h.fonts);
    ASSERT_EQ(assets.home, &h.home);
    ASSERT_EQ(assets.done, &h.done);
    EXPECT_EQ(assets.home->width, 1920);
    EXPECT_EQ(assets.home->height, 960);
    EXPECT_EQ(assets.done->width, 1920);
    EXPECT_EQ(assets.done->height, 900);
    const int sides[3] = {32, 64, 128};
    // The first index is the platform and the second the size, from 32 to 128 pixels a side.
    for (int platform = 0; platform < 4; ++platform) {
        for (int size = 0; size < 3; ++size) {
            ASSERT_EQ(assets.marks[platform][size], &h.marks[platform][size]);
            EXPECT_FALSE(assets.marks[platform][size]->empty());
            EXPECT_EQ(assets.marks[platform][size]->width, sides[size]);
        }
    }
    // The fifth row has no pictures, so code that draws marks must expect a null pointer there.
    for (int size = 0; size < 3; ++size)
        EXPECT_EQ(assets.marks[4][size], nullptr);
    EXPECT_FALSE(logged("Artwork: "));
}

// The pictures start blank and are decoded by the frame that first draws them, before it is
// rendered: the frame looks as it would with the picture decoded beforehand.
TEST_F(HostTest, APictureIsDecodedByTheFrameThatFirstDrawsIt) {
    Host& h = start({1000, 640, true, 1.0f});
    std::string error;
    // The reference picture is decoded right here, on the same renderer. As a local it goes out of
    // scope when the test body ends, before TearDown destroys the host with that renderer.
    const Texture decoded = Texture::decode(h.renderer, {res::kArtDone, res::kArtDoneSize}, error);
    ASSERT_FALSE(decoded.empty()) << error;
    // The draw function captures this pointer by reference, so pointing it at the other texture
    // changes the picture without a new function.
    const Texture* drawn = h.assets().done;
    App app;
    app.draw = [&](const ImRect& area, float) {
        const float w = static_cast<float>(drawn->width);
        // Inside this function h is the picture's height and hides the host of the same name.
        const float h = static_cast<float>(drawn->height);
        ui::addBlit(ImGui::GetWindowDrawList(), {drawn->handle, {0.0f, 0.0f, w, h}, area});
    };
    ASSERT_TRUE(h.frame(app, 0.0, (folder / "first.png").string()));
    drawn = &decoded;
    ASSERT_TRUE(h.frame(app, 0.0, (folder / "decoded.png").string()));

    const Png first = readPng(folder / "first.png");
    const Png expected = readPng(folder / "decoded.png");
    ASSERT_EQ(first.width, 1000);
    // Byte for byte: a picture that arrived one frame late would leave the background in the first
    // file.
    EXPECT_TRUE(first.rgba == expected.rgba);
    // Two empty frames would also be equal, so one pixel has to show that something was drawn.
    EXPECT_FALSE(sameColour(expected.at(500, 320), 0x17, 0x16, 0x15)); // the art, not the background

    // A picture drawn through Dear ImGui's own image call is decoded the same way.
    const Texture eager = Texture::decode(h.renderer, res::platformMark(3, 2), error);
    const Texture* mark = &h.marks[3][2];
    app.draw = [&](const ImRect& area, float) {
        // The handle passes through Dear ImGui's texture id here instead of addBlit, so this
        // checks a second way for the host to learn which picture a frame uses.
        ImGui::GetWindowDrawList()->AddImage(ImTextureRef(reinterpret_cast<ImTextureID>(mark->handle)), area.Min,
                                             ImVec2(area.Min.x + 128, area.Min.y + 128));
    };
    ASSERT_TRUE(h.frame(app, 0.0, (folder / "mark.png").string()));
    mark = &eager;
    ASSERT_TRUE(h.frame(app, 0.0, (folder / "eager.png").string()));
    EXPECT_TRUE(readPng(folder / "mark.png").rgba == readPng(folder / "eager.png").rgba);
    EXPECT_FALSE(sameColour(readPng(folder / "eager.png").at(64, 64), 0x17, 0x16, 0x15));
    EXPECT_FALSE(logged("Artwork: "));
}

// Frames that are laid out but not rendered still apply the font atlas changes they cause, so
// the frame drawn after them is the one a run of drawn frames ends with.
TEST_F(HostTest, UnseenFramesLeaveTheNextDrawnFrameAsDrawnFramesWould) {
    // Runs the same series of growing texts on a fresh host, with the first frames either drawn or
    // just laid out, and saves the last one for comparison.
    const auto run = [&](bool unseen, const std::string& name) {
        Host& h = start({1000, 640, true, 1.0f});
        App app;
        float size = 0.0f; // every frame asks for glyphs at a new size, so the atlas keeps changing
        app.draw = [&](const ImRect& area, float) {
            // Draws each size from 12 up to the current one, doubling each time. At y = 2 * s, a
            // line ends before the next one begins: 12 covers 24 to 36, and 24 starts at 48.
            for (float s = 12.0f; s <= size; s *= 2.0f)
                ImGui::GetWindowDrawList()->AddText(h.fonts.regular.font, s, ImVec2(area.Min.x + 10, area.Min.y + s * 2),
                                                    IM_COL32(0xE7, 0xA6, 0x6B, 0xFF), "ZARNITH Installer 0123");
        };
        // Four frames, at 12, 24, 48 and 96. The loop leaves size at 192, so the saved frame after
        // it draws five lines, one of them at a size not asked for before, and the count comes to
        // five.
        for (size = 12.0f; size <= 96.0f; size *= 2.0f) {
            if (unseen)
                h.unseenFrame(app, 0.0);
            else
                ASSERT_TRUE(h.frame(app, 0.0, std::string()));
        }
        ASSERT_TRUE(h.frame(app, 0.0, (folder / name).string()));
        EXPECT_EQ(app.frames, 5);
        // Drops the font atlas along with the host, so the second run cannot profit from glyphs
        // the first one made.
        host.reset();
    };
    run(false, "drawn.png");
    run(true, "unseen.png");
    const Png drawn = readPng(folder / "drawn.png");
    ASSERT_EQ(drawn.width, 1000);
    EXPECT_TRUE(drawn.rgba == readPng(folder / "unseen.png").rgba);
    int painted = 0; // the text is there, at every size
    // Looks at every second pixel in both directions, which is 500 * 320 = 160000 samples, and
    // counts those that differ from the background.
    for (int y = 0; y < drawn.height; y += 2)
        for (int x = 0; x < drawn.width; x += 2)
            painted += !sameColour(drawn.at(x, y), 0x17, 0x16, 0x15);
    EXPECT_GT(painted, 2000);
}

// The limit is on the area in real pixels after scaling. The second case is just over it: 4097 x
// 4096 at scale 2 is 8194 x 8192, or 67125248 pixels.
TEST_F(HostTest, RefusesAWindowLargerThanAFrameMayBe) {
    const struct {
        HostOptions options;
        const char* message;
    } cases[] = {
        {{8192, 8192, true, 4.0f}, "the window would be 32768x32768 pixels, more than the 67108864 (8192x8192) a frame may have"},
        {{4097, 4096, true, 2.0f}, "the window would be 8194x8192 pixels, more than the 67108864 (8192x8192) a frame may have"},
    };
    for (const auto& c : cases) {
        std::string error;
        // Calls create directly, because start would throw on the null result that is expected
        // here.
        EXPECT_EQ(Host::create(c.options, error), nullptr);
        EXPECT_EQ(error, c.message);
    }
}

TEST_F(HostTest, WaitsForEventsAndHandlesQuit) {
    Host& h = start({1000, 640, true, 1.0f});
    // Events left over from start-up would make the next call return true.
    drain();
    EXPECT_FALSE(h.processEvents(false));
    EXPECT_FALSE(h.processEvents(true)); // nothing arrives within the wait
    EXPECT_FALSE(h.quit);

    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
    // No window has this number. The event still counts as handled, so the call returns true, but
    // it must not end the program.
    event.window.windowID = SDL_GetWindowID(h.window) + 1000; // another window
    ASSERT_TRUE(SDL_PushEvent(&event));
    EXPECT_TRUE(h.processEvents(true));
    EXPECT_FALSE(h.quit);

    event.window.windowID = SDL_GetWindowID(h.window);
    ASSERT_TRUE(SDL_PushEvent(&event));
    EXPECT_TRUE(h.processEvents(false));
    EXPECT_TRUE(h.quit);
}

TEST_F(HostTest, QuitEventAndRequestBothEndTheLoop) {
    Host& h = start({1000, 640, true, 1.0f});
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_QUIT;
    ASSERT_TRUE(SDL_PushEvent(&event));
    EXPECT_TRUE(h.processEvents(true));
    EXPECT_TRUE(h.quit);

    // The flag belongs to one host: a new one starts without it, even though the one before had
    // been told to quit.
    host.reset();
    Host& second = start({1000, 640, true, 1.0f});
    EXPECT_FALSE(second.quit);
    static_cast<HostServices&>(second).requestQuit();
    EXPECT_TRUE(second.quit);
}

TEST_F(HostTest, FolderDialogAnswersAreQueuedInOrder) {
    Host& h = start({1000, 640, true, 1.0f});
    drain();
    // The callback gets the number of the host's event type in place of a pointer, so it can queue
    // an answer without holding on to a host.
    void* type = reinterpret_cast<void*>(static_cast<std::uintptr_t>(h.folderEvent));
    // SDL reports a cancelled dialog as a list whose first entry is null and a failure as a null
    // list. A blank first entry is treated as cancelled too.
    const char* const cancelledEmpty[] = {nullptr};
    const char* const cancelledBlank[] = {"", nullptr};
    const char* const chosen[] = {"/home/j\xC3\xB6rg/My Games", "/second", nullptr};
    const char* const chosenAgain[] = {"/srv/mods", nullptr};

    Host::onFolderChosen(type, cancelledEmpty, -1);
    Host::onFolderChosen(type, cancelledBlank, -1);
    EXPECT_FALSE(h.processEvents(false)); // a cancelled dialog queues nothing

    // Just the first entry of a list is used, so "/second" does not show up in the result below.
    Host::onFolderChosen(type, chosen, -1);
    // SDL's error text becomes the message. Once it is cleared, the next failure has none and gets
    // the general sentence instead.
    SDL_SetError("the portal went away");
    Host::onFolderChosen(type, nullptr, -1);
    SDL_ClearError();
    Host::onFolderChosen(type, nullptr, -1);
    Host::onFolderChosen(type, chosenAgain, -1);
    // One call works through the whole queue, so all four answers are ready afterwards.
    EXPECT_TRUE(h.processEvents(false));

    // Folders and errors are kept apart, each in order of arrival, and taking them empties the
    // list, as the second round shows.
    EXPECT_EQ(h.takePickedFolders(), (std::vector<std::string>{"/home/j\xC3\xB6rg/My Games", "/srv/mods"}));
    EXPECT_EQ(h.takePickErrors(),
              (std::vector<std::string>{"the portal went away", "no folder dialog is available"}));
    EXPECT_TRUE(h.takePickedFolders().empty());
    EXPECT_TRUE(h.takePickErrors().empty());

    // An answer still queued when the host goes away is freed with it (the leak checker of a
    // sanitizer build would see it otherwise).
    Host::onFolderChosen(type, chosenAgain, -1);
}

TEST_F(HostTest, FolderDialogWithoutAnyDialogServiceQueuesAnError) {
    // No portal or zenity driver can serve this name, so SDL answers with an error.
    SDL_SetHint(SDL_HINT_FILE_DIALOG_DRIVER, "none-at-all");
    Host& h = start({1000, 640, true, 1.0f});
    static_cast<HostServices&>(h).pickFolder(folder.string());
    std::vector<std::string> errors;
    // The answer may arrive some time after the request, so this waits for events up to 20 times
    // and stops at the first error.
    for (int i = 0; i < 20 && errors.empty(); ++i) {
        h.processEvents(true);
        errors = h.takePickErrors();
    }
    // Reset before the assertion: a failed ASSERT leaves the test at once, and the hint would stay
    // set for the tests after it.
    SDL_ResetHint(SDL_HINT_FILE_DIALOG_DRIVER);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(errors[0].empty());
    EXPECT_TRUE(h.takePickedFolders().empty());
}

TEST_F(HostTest, DisplayScaleChangesRescaleTheWindow) {
    Host& h = start({1000, 640, true, 1.0f});
    SDL_SetWindowSize(h.window, 1100, 700); // as if the user resized it
    // Window changes may be applied later by the driver; this waits until the new size is in
    // effect.
    SDL_SyncWindow(h.window);
    drain();

    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED;
    event.window.windowID = SDL_GetWindowID(h.window);
    // Sets the scale by hand, as there is no real display to change it, and then sends the event
    // that makes the host compare it with the applied one. The event is captured by reference, so
    // a later change of its type takes effect here.
    const auto scaleTo = [&](float scale) {
        h.scale = scale;
        EXPECT_TRUE(SDL_PushEvent(&event));
        drain();
        SDL_SyncWindow(h.window);
        int w = 0, hgt = 0;
        SDL_GetWindowSize(h.window, &w, &hgt);
        return std::pair{w, hgt};
    };

    EXPECT_EQ(scaleTo(1.005f), (std::pair{1100, 700})); // below 0.01: untouched
    EXPECT_FLOAT_EQ(h.appliedScale, 1.0f);
    // The current size is multiplied by new over applied scale: 1100 * 1.5 = 1650 and 700 * 1.5 =
    // 1050. The minimum follows, 860 * 1.5 = 1290 and 580 * 1.5 = 870.
    EXPECT_EQ(scaleTo(1.5f), (std::pair{1650, 1050})); // keeps the user's proportion
    EXPECT_FLOAT_EQ(h.appliedScale, 1.5f);
    int w = 0, hgt = 0;
    SDL_GetWindowMinimumSize(h.window, &w, &hgt);
    EXPECT_EQ(std::pair(w, hgt), (std::pair{1290, 870}));
    event.type = SDL_EVENT_WINDOW_DISPLAY_CHANGED;
    // Moving to another display takes the same path. The window can return to 1100 x 700 just
    // because the minimum shrinks with it; 1290 x 870 would hold it larger.
    EXPECT_EQ(scaleTo(1.0f), (std::pair{1100, 700}));
    EXPECT_FLOAT_EQ(h.appliedScale, 1.0f);
}

TEST_F(HostTest, LiveRedrawDrawsOnResizeExposesOnly) {
    Host& h = start({1000, 640, true, 1.0f});
    App app, other;
    h.enableLiveRedraw(app);
    h.enableLiveRedraw(other); // once only
    EXPECT_EQ(h.liveApp, &app);

    SDL_Event expose;
    SDL_zero(expose);
    expose.type = SDL_EVENT_WINDOW_EXPOSED;
    expose.window.windowID = SDL_GetWindowID(h.window);
    expose.window.data1 = 1; // exposed during a live resize
    ASSERT_TRUE(SDL_PushEvent(&expose)); // the watch runs as the event is queued
    EXPECT_EQ(app.frames, 1);
    // The caller passes no time in this case, so the host supplies its own clock.
    EXPECT_GT(app.lastTime, 0.0);
    EXPECT_EQ(other.frames, 0);

    expose.window.data1 = 0; // an ordinary expose: the frame loop handles it
    ASSERT_TRUE(SDL_PushEvent(&expose));
    EXPECT_EQ(app.frames, 1);

    // Never a frame inside a frame.
    App outer;
    outer.draw = [&](const ImRect&, float) {
        // Pushed from inside a running frame, the event reaches the watch at once, while the host
        // is still busy with outer. The watch must leave app alone, so its count stays at 1.
        expose.window.data1 = 1;
        SDL_PushEvent(&expose);
    };
    EXPECT_TRUE(h.frame(outer, 0.0, ""));
    EXPECT_EQ(outer.frames, 1);
    EXPECT_EQ(app.frames, 1);
    // The watch does not take events off the queue, so the pushed exposes are still waiting here.
    drain();
}

TEST_F(HostTest, ClipboardAndClock) {
    Host& h = start({1000, 640, true, 1.0f});
    static_cast<HostServices&>(h).copyToClipboard("sha256: 0f\xC3\xA9");
    // SDL hands over a copy that the caller has to free.
    char* text = SDL_GetClipboardText();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "sha256: 0f\xC3\xA9");
    SDL_free(text);
    EXPECT_FALSE(h.minimized());
    const double first = h.seconds();
    EXPECT_GT(first, 0.0);
    EXPECT_GE(h.seconds(), first);
}

TEST(RuneIcon, PaintsEachCellAsAnOpaqueBlockInItsColour) {
    SDL_Surface* icon = createRuneIcon();
    ASSERT_NE(icon, nullptr) << SDL_GetError();
    EXPECT_EQ(icon->w, 64);
    EXPECT_EQ(icon->h, 64);
    const std::map<char, SDL_Color> colours = {
        {'c', {0xB9, 0x7B, 0x4B, 0xFF}}, {'d', {0x75, 0x46, 0x2D, 0xFF}}, {'e', {0x17, 0x16, 0x15, 0xFF}},
        {'h', {0xE7, 0xA6, 0x6B, 0xFF}}, {'s', {0x26, 0x24, 0x23, 0xFF}},
    };
    const ui::RuneRows& rows = ui::runeRows();
    int mismatches = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Each cell is 4 x 4 pixels, 16 cells a side. Pixel (13, 6) belongs to column 3 of row
            // 1.
            const char letter = rows[y / 4][x / 4];
            // Letters without an entry in the map are expected in the colour of 's'.
            const SDL_Color want = colours.count(letter) ? colours.at(letter) : colours.at('s');
            SDL_Color got{};
            ASSERT_TRUE(SDL_ReadSurfacePixel(icon, x, y, &got.r, &got.g, &got.b, &got.a));
            // Counted instead of checked one by one, so a wrong colour gives a single failure and
            // not up to 4096 of them.
            if (got.r != want.r || got.g != want.g || got.b != want.b || got.a != 0xFF)
                ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The surface belongs to the caller of createRuneIcon.
    SDL_DestroySurface(icon);
}

} // namespace
} // namespace zarnith
