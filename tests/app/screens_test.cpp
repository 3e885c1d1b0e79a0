// The installer's screens drawn by the real App into a real offscreen Host, read back from PNG,
// and driven by Dear ImGui key and mouse events. The platform services are recorded instead of
// performed, so that clipboard, quit, URL and folder-dialog requests can be checked.

#include "app/app.h"
#include "app/draw_helpers.h"
#include "catalog/catalog.h"
#include "format/format.h"
#include "host/host.h"
#include "install/plan.h"
#include "release/deployment.h"
#include "net/urls.h"
#include "support/png_probe.h"
#include "support/temp_folder.h"
#include "host/palette.h"
#include "ui/text.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stb_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zarnith {
namespace {

namespace fs = std::filesystem;

class RecordingServices final : public HostServices {
public:
    void pickFolder(const std::string& startFolder) override { pickedFrom.push_back(startFolder); }
    void copyToClipboard(const std::string& text) override { clipboard.push_back(text); }
    void requestQuit() override { ++quits; }
    bool openUrl(const std::string& url) override {
        opened.push_back(url);
        return true;
    }

    std::vector<std::string> pickedFrom;
    std::vector<std::string> clipboard;
    std::vector<std::string> opened;
    int quits = 0;
};

using test::Png;
using test::readPng;
using test::Rgb;
using test::rgbOf;

// Makes launcher data folders under a fake home, as the detection expects them.
void makeLauncherFolder(const fs::path& home, Destination destination) {
    switch (destination) {
    case Destination::MinecraftLauncher:
        fs::create_directories(home / ".minecraft");
        break;
    case Destination::PrismLauncher:
        fs::create_directories(home / ".local/share/PrismLauncher");
        break;
    case Destination::ModrinthApp:
        fs::create_directories(home / ".local/share/ModrinthApp");
        break;
    case Destination::CurseForge:
        fs::create_directories(home / "Documents/curseforge/minecraft");
        break;
    default:
        break;
    }
}

class ScreensTest : public ::testing::Test {
protected:
    void TearDown() override {
        app.reset();
        host.reset();
        catalog::setLanguage(catalog::Language::English); // process-wide: the next test starts in English
    }

    // A host drawing offscreen at a fixed scale and an App over a fake home: in preview mode, or
    // reading its release list from a loopback port where nothing listens.
    void start(float scale = 1.0f, int width = 1000, int height = 640, bool preview = true) {
        std::string error;
        host = Host::create(HostOptions{width, height, true, scale}, error);
        ASSERT_NE(host, nullptr) << error;
        AppConfig config;
        config.version = "0.1.3";
        config.home = home.string();
        config.preview = preview;
        config.source.url = preview ? kReleaseListUrl : "http://127.0.0.1:9/v1/downloads.json";
        config.source.custom = !preview;
        config.source.profileId = "zarnith-default";
        config.source.trustedHost = kDownloadHost;
        config.findDownloadsFolder = [folder = (home / "Downloads").string()] { return folder; };
        app = std::make_unique<App>(services, host->assets(), std::move(config));
    }

    float px(float length) const { return std::round(length * host->layoutScale()); }
    float px1(float length) const { return std::max(1.0f, px(length)); }

    void frame() { ASSERT_TRUE(host->frame(*app, clock, std::string())); }

    // Draws a frame and reads it back.
    Png shot(const char* name = "screen") {
        const fs::path path = home / (std::string(name) + ".png");
        EXPECT_TRUE(host->frame(*app, clock, path.string()));
        if (const char* keep = std::getenv("ZARNITH_KEEP_SCREENS"))
            fs::copy_file(path, fs::path(keep) / path.filename(), fs::copy_options::overwrite_existing);
        return readPng(path);
    }

    // One key press spans two frames, as in the scripted run.
    void press(ImGuiKey key, bool shift = false) {
        ImGuiIO& io = ImGui::GetIO();
        if (shift)
            io.AddKeyEvent(ImGuiMod_Shift, true);
        io.AddKeyEvent(key, true);
        frame();
        io.AddKeyEvent(key, false);
        if (shift)
            io.AddKeyEvent(ImGuiMod_Shift, false);
        frame();
    }

    void pressAll(std::initializer_list<ImGuiKey> keys) {
        for (ImGuiKey key : keys)
            press(key);
    }

    // A mouse click at a window position: move, press, release, one frame each.
    void click(ImVec2 pos) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(pos.x, pos.y);
        frame();
        io.AddMouseButtonEvent(ImGuiMouseButton_Left, true);
        frame();
        io.AddMouseButtonEvent(ImGuiMouseButton_Left, false);
        frame();
    }

    // The body band between header and footer at the current scale (one-line footer).
    ImRect body() const {
        const ImRect area(0, 0, float(windowWidth()), float(windowHeight()));
        const float footer = std::max(2.0f * px(16), px(32));
        return ImRect(0, px(64), area.Max.x, area.Max.y - footer);
    }

    int windowWidth() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(host->window, &w, &h);
        return w;
    }
    int windowHeight() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(host->window, &w, &h);
        return h;
    }

    test::TempFolder home;
    RecordingServices services;
    std::unique_ptr<Host> host;
    std::unique_ptr<App> app;
    double clock = 100.0;
};

// Every screen at every scale the command line allows in steps: the bands the layout fixes sit
// where they should, in the colours they should.
TEST_F(ScreensTest, BandsOfEveryScreenAtEachScale) {
    makeLauncherFolder(home.path(), Destination::MinecraftLauncher);
    for (float scale : {1.0f, 1.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        start(scale);
        const ImRect b = body();
        const std::string tag = std::to_string(int(scale * 10));

        Png png = shot(("install-" + tag).c_str());
        ASSERT_EQ(png.width, windowWidth());
        // Header: stone with a charcoal band along its bottom.
        EXPECT_EQ(png.at(px(8), px(8)), rgbOf(ui::kStone));
        EXPECT_EQ(png.at(px(8), px(64) - 1), rgbOf(ui::kCharcoal));
        EXPECT_EQ(png.at(px(8), px(64) - px1(3) - 1), rgbOf(ui::kStone));
        // Install bar: the bottom px(120) of the body, stone under a charcoal band.
        const float barTop = b.Max.y - px(120);
        EXPECT_EQ(png.at(px(8), barTop), rgbOf(ui::kCharcoal));
        EXPECT_EQ(png.at(px(8), barTop + px1(3) + 1), rgbOf(ui::kStone));
        EXPECT_EQ(png.at(px(8), b.Max.y - 1), rgbOf(ui::kStone));
        // The Install button's copper face, px(260) wide and centred in the bar.
        const float middle = std::round(barTop + px1(3) + (px(120) - px1(3)) / 2.0f);
        EXPECT_EQ(png.at(b.GetCenter().x - px(130) + px(6), middle), rgbOf(ui::kCopper));
        EXPECT_EQ(png.at(b.GetCenter().x + px(130) - px(6), middle), rgbOf(ui::kCopper));
        EXPECT_EQ(png.at(b.GetCenter().x - px(130) - px(4), middle), rgbOf(ui::kStone));
        // Footer: charcoal under a one-pixel stone line.
        EXPECT_EQ(png.at(px(4), b.Max.y), rgbOf(ui::kStone));
        EXPECT_EQ(png.at(px(4), windowHeight() - 1), rgbOf(ui::kCharcoal));

        app->showTab(Tab::Notes);
        png = shot(("notes-" + tag).c_str());
        EXPECT_EQ(png.at(px(20), b.Min.y + px(20)), rgbOf(ui::kStone));
        EXPECT_EQ(png.at(px(40) + px(4), b.Min.y + px(40) + px(3) + px(4)), rgbOf(ui::kPaper)); // the page

        app->showTab(Tab::Options);
        png = shot(("options-" + tag).c_str());
        EXPECT_EQ(png.at(px(20), b.Min.y + px(20)), rgbOf(ui::kStone));

        app->showChooser();
        png = shot(("choose-" + tag).c_str());
        EXPECT_EQ(png.at(px(20), b.Min.y + px(20)), rgbOf(ui::kStone));
        app->choose(Destination::MinecraftLauncher);
        shot(("choose-minecraft-" + tag).c_str());
        app->choose(Destination::OtherFolder);
        shot(("choose-folder-" + tag).c_str());

        app->showInstalling(clock, 2.2);
        shot(("installing-" + tag).c_str());
        app->showDone();
        shot(("done-" + tag).c_str());
        app->showFailed();
        shot(("failed-" + tag).c_str());
        app.reset();
        host.reset();
    }
}

// How many pixels of a colour a region holds.
int countColour(const Png& png, const ImRect& region, Rgb colour) {
    int count = 0;
    for (int y = int(region.Min.y); y < int(region.Max.y); ++y)
        for (int x = int(region.Min.x); x < int(region.Max.x); ++x)
            if (png.at(float(x), float(y)) == colour)
                ++count;
    return count;
}

TEST_F(ScreensTest, ProgressBarFillFollowsThePreviewRun) {
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        start(scale);
        app->showInstalling(clock, 2.2);
        ASSERT_NE(app->run, nullptr);
        app->run->update(clock);
        const RunSnapshot snapshot = app->run->snapshot();
        ASSERT_FALSE(snapshot.finished);
        ASSERT_GT(snapshot.progress, 0.0f);
        ASSERT_LT(snapshot.progress, 1.0f);
        const Png png = shot();
        EXPECT_EQ(app->viewName(), std::string("installing"));

        // The panel, its inner column and the bar, by the layout rules.
        const ImRect b = body();
        const float width = std::min(b.GetWidth() - 2 * px(40), px(720));
        const float height = px(28) + px(28) + px(14) + px(40) + px(12) + px(28) + px(8) + px(22) + px(14) +
                             float(snapshot.steps.size()) * px(32) + px(12) + px(44) + px(28);
        const float left = std::round(b.GetCenter().x - width / 2);
        const float top = std::max(b.Min.y + px(4), std::round(b.GetCenter().y - height / 2));
        const float barX = left + px(28);
        const float barY = top + px(28) + px(28) + px(14) + px(40) + px(12);
        const float barWidth = width - 2 * px(28);
        const float t = px1(2);
        const float fillEnd = std::round(barX + t + (barWidth - 2 * t) * snapshot.progress);
        const float y = barY + px(14);

        EXPECT_EQ(png.at(left + 2 * px1(2), top + px(20)), rgbOf(ui::kStone)); // panel face
        EXPECT_EQ(png.at(barX, y), rgbOf(ui::kCharcoal));                     // bar border
        EXPECT_EQ(png.at(barX + t + 1, y), rgbOf(ui::kCopper));               // start of the fill
        const Rgb last = png.at(fillEnd - 1, y);
        EXPECT_TRUE(last == rgbOf(ui::kCopper) || last == rgbOf(ui::kCopperDark)) << last;
        EXPECT_EQ(png.at(fillEnd, y), rgbOf(ui::kNight)); // the empty track
        EXPECT_EQ(png.at(barX + barWidth - t - 1, y), rgbOf(ui::kNight));
        app.reset();
        host.reset();
    }
}

// Keyboard navigation through the screens: Tab reaches the Install button after the three
// header tabs, Enter opens the chooser, a card is chosen with the keyboard, Escape goes back.
TEST_F(ScreensTest, KeyboardMovesThroughTheScreens) {
    makeLauncherFolder(home.path(), Destination::MinecraftLauncher);
    start();
    frame();
    pressAll({ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Enter});
    ASSERT_EQ(std::string(app->viewName()), "choose");
    EXPECT_FALSE(app->hasChoice);

    // The header tabs are disabled here, so the first Tab lands on the first card.
    pressAll({ImGuiKey_Tab, ImGuiKey_Space});
    EXPECT_TRUE(app->hasChoice);
    EXPECT_EQ(app->chosen, Destination::MinecraftLauncher);
    pressAll({ImGuiKey_Tab, ImGuiKey_Enter});
    EXPECT_EQ(app->chosen, Destination::CurseForge);
    EXPECT_EQ(std::string(app->viewName()), "choose");

    press(ImGuiKey_Escape);
    EXPECT_EQ(std::string(app->viewName()), "install");

    // The focused card has gone with its screen, so Tab starts again at the first header tab.
    pressAll({ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Enter});
    ASSERT_EQ(std::string(app->viewName()), "choose");
    EXPECT_FALSE(app->hasChoice); // the chooser opens with nothing picked
    pressAll({ImGuiKey_Tab, ImGuiKey_Enter});
    EXPECT_EQ(app->chosen, Destination::MinecraftLauncher);
    // Four more cards, the details panel's folder link and two check rows, Back, then Install here.
    pressAll({ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab,
              ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Enter});
    EXPECT_EQ(std::string(app->viewName()), "installing");
    EXPECT_EQ(app->choice.destination, Destination::MinecraftLauncher);
}

TEST_F(ScreensTest, InstallHereNeedsAFoundFolder) {
    makeLauncherFolder(home.path(), Destination::MinecraftLauncher);
    start();
    const ImRect b = body();
    const float buttonY = b.Max.y - px(24) - px(52) / 2;
    const ImVec2 installHere(b.Max.x - px(40) - px(20), buttonY);

    app->showChooser();
    click(installHere); // nothing chosen
    EXPECT_EQ(std::string(app->viewName()), "choose");

    app->choose(Destination::PrismLauncher); // not found under this home
    click(installHere);
    EXPECT_EQ(std::string(app->viewName()), "choose");

    app->choose(Destination::MinecraftLauncher);
    click(installHere);
    EXPECT_EQ(std::string(app->viewName()), "installing");
}

TEST_F(ScreensTest, HeaderTabsWorkOnlyInTheTabViews) {
    start();
    const ImVec2 optionsTab(windowWidth() - px(24) - px(20), px(30));
    app->showChooser();
    click(optionsTab);
    EXPECT_EQ(std::string(app->viewName()), "choose");
    app->showTab(Tab::Install);
    click(optionsTab);
    EXPECT_EQ(std::string(app->viewName()), "options");
}

TEST_F(ScreensTest, CopyChecksumShowsCopiedForTwoAndAHalfSeconds) {
    start();
    app->showTab(Tab::Notes);
    Png png = shot("notes-before-copy");
    const ImRect whole(0, 0, float(png.width), float(png.height));
    EXPECT_EQ(countColour(png, whole, rgbOf(ui::kMoss)), 0);

    pressAll({ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Enter});
    ASSERT_EQ(services.clipboard.size(), 1u);
    EXPECT_EQ(services.clipboard[0], app->release->sha256);
    EXPECT_EQ(app->copiedAt, clock);
    png = shot("notes-copied");
    EXPECT_GT(countColour(png, whole, rgbOf(ui::kMoss)), 20);

    clock += 2.0;
    press(ImGuiKey_Enter); // a second copy restarts the feedback
    EXPECT_EQ(services.clipboard.size(), 2u);
    clock += 2.0;
    EXPECT_GT(countColour(shot(), whole, rgbOf(ui::kMoss)), 20);
    clock += 0.6;
    EXPECT_EQ(countColour(shot(), whole, rgbOf(ui::kMoss)), 0);
}

// The text runs one frame draws.
std::vector<ui::TextRun> textOf(const std::function<void()>& drawFrame) {
    ui::TextRunLog log;
    ui::setTextRunLog(&log);
    drawFrame();
    ui::setTextRunLog(nullptr);
    return log.runs;
}

const ui::TextRun* findRun(const std::vector<ui::TextRun>& runs, std::string_view text) {
    for (const ui::TextRun& run : runs)
        if (run.text == text)
            return &run;
    return nullptr;
}

// A changelog ten times the page's height scrolls: by keyboard once the page has focus, and by
// the wheel over it. The last line can be reached both ways, and only then.
TEST_F(ScreensTest, LongReleaseNotesScroll) {
    start();
    const ImRect b = body();
    const float pageRows = std::floor((b.GetHeight() - 2 * px(40) - px(8)) / px(32));
    const int lines = int(10 * pageRows);
    std::string changelog;
    for (int i = 1; i <= lines; ++i)
        changelog += "Change " + std::to_string(i) + (i < lines ? "\n" : "");
    app->release->changelog = changelog;
    const std::string last = "Change " + std::to_string(lines);
    const ImRect journal(px(40), b.Min.y + px(40), px(40) + std::round(0.56f * (b.GetWidth() - 2 * px(40))),
                         b.Max.y - px(40) - px(8));
    // Drawn on the page and not cut by its edge: a whole line of the 17-unit notes, or of the
    // 12-unit label (the header tab of the same name is not on the page).
    const auto drawsInside = [&](const std::vector<ui::TextRun>& runs, const std::string& text) {
        const float whole = px(text == "RELEASE NOTES" ? 12 : 17);
        return std::any_of(runs.begin(), runs.end(), [&](const ui::TextRun& run) {
            return run.text == text && run.min.y >= journal.Min.y && run.max.y <= journal.Max.y &&
                   run.max.y - run.min.y >= whole;
        });
    };
    const auto thisFrame = [&] { return textOf([&] { frame(); }); };

    app->showTab(Tab::Notes);
    frame();
    auto runs = thisFrame();
    EXPECT_TRUE(drawsInside(runs, "RELEASE NOTES")); // the top, as the screenshot run shows it
    EXPECT_TRUE(drawsInside(runs, "Change 1"));
    EXPECT_FALSE(drawsInside(runs, last));
    // The scroll bar's thumb, at the top of its track near the page's right edge.
    const Png top = shot("notes-long-top");
    const float barX = journal.Max.x - px1(3) - px(8) - 1;
    EXPECT_EQ(top.at(barX, journal.Min.y + px(16) + 2), rgbOf(ui::kPaperMuted));
    EXPECT_EQ(top.at(barX, journal.Max.y - px(16) - 2), rgbOf(ui::kPaperShade));

    // Keyboard: the page comes after the three header tabs; Down moves one line, Page Down a page.
    pressAll({ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab});
    press(ImGuiKey_DownArrow);
    EXPECT_EQ(app->notesScroll, 1.0f);
    EXPECT_EQ(std::string(app->viewName()), "notes");
    int presses = 0;
    while (!drawsInside(thisFrame(), last) && presses < 3 * lines) {
        press(ImGuiKey_PageDown);
        ++presses;
    }
    EXPECT_TRUE(drawsInside(thisFrame(), last));
    EXPECT_GE(presses, 9); // about ten pages, less the one already showing
    EXPECT_LE(presses, 11);
    press(ImGuiKey_End);
    const float bottom = app->notesScroll;
    EXPECT_TRUE(drawsInside(thisFrame(), last));
    press(ImGuiKey_DownArrow); // nothing further down
    EXPECT_EQ(app->notesScroll, bottom);
    const Png end = shot("notes-long-end");
    EXPECT_EQ(end.at(barX, journal.Max.y - px(16) - 2), rgbOf(ui::kPaperMuted));
    pressAll({ImGuiKey_UpArrow, ImGuiKey_UpArrow});
    EXPECT_EQ(app->notesScroll, bottom - 2.0f);
    EXPECT_FALSE(drawsInside(thisFrame(), last));
    press(ImGuiKey_Home);
    EXPECT_EQ(app->notesScroll, 0.0f);
    EXPECT_TRUE(drawsInside(thisFrame(), "RELEASE NOTES"));

    // The wheel over the page, from the top: three lines a notch, down to the last line.
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(journal.GetCenter().x, journal.GetCenter().y);
    frame();
    int notches = 0;
    while (!drawsInside(thisFrame(), last) && notches < 3 * lines) {
        io.AddMouseWheelEvent(0.0f, -1.0f);
        frame();
        ++notches;
    }
    EXPECT_TRUE(drawsInside(thisFrame(), last));
    EXPECT_EQ(notches, int(std::ceil((bottom - 1.0f) / 3.0f))); // the last line shows one line before the end
    const float reached = app->notesScroll;
    io.AddMouseWheelEvent(0.0f, 2.0f);
    frame();
    EXPECT_EQ(app->notesScroll, reached - 6.0f);
}

// A requirement the release does not name leaves no empty row: the rows below move up.
TEST_F(ScreensTest, NotesLeaveOutRowsWithoutAValue) {
    start();
    app->showTab(Tab::Notes);
    app->release->javaRequirement = ">=21";
    auto runs = textOf([&] { frame(); });
    ASSERT_NE(findRun(runs, "Java"), nullptr);
    EXPECT_NE(findRun(runs, "21 or newer"), nullptr);
    const ui::TextRun* file = findRun(runs, "THE FILE");
    ASSERT_NE(file, nullptr);
    const float withJava = file->min.y;

    app->release->javaRequirement.clear();
    runs = textOf([&] { frame(); });
    EXPECT_EQ(findRun(runs, "Java"), nullptr);
    file = findRun(runs, "THE FILE");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->min.y, withJava - px(28));
}

TEST_F(ScreensTest, OptionsChangeAndUseDefault) {
    makeLauncherFolder(home.path(), Destination::MinecraftLauncher);
    start();
    app->showTab(Tab::Options);
    frame();
    // Tabs, then the first row's Change (no Use default while the detected folder is in use).
    pressAll({ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Enter});
    ASSERT_EQ(services.pickedFrom.size(), 1u);
    EXPECT_EQ(services.pickedFrom[0], app->launchers[0].folder);

    const fs::path elsewhere = home / "elsewhere";
    fs::create_directories(elsewhere);
    app->onFolderPicked(elsewhere.string());
    ASSERT_EQ(app->folders[0].folder, elsewhere.string());
    frame();
    // "Use default" now stands before Change in the first row, one Shift+Tab back.
    press(ImGuiKey_Tab, true);
    press(ImGuiKey_Enter);
    EXPECT_EQ(app->folders[0].folder, app->launchers[0].folder);
    EXPECT_TRUE(app->folders[0].found);
    EXPECT_EQ(services.pickedFrom.size(), 1u);
}

TEST_F(ScreensTest, FoundLineColourFollowsTheLaunchersFound) {
    struct Case {
        bool withLauncher;
        ImU32 present;
        ImU32 absent;
    };
    for (const Case& c : {Case{true, ui::kMoss, ui::kCopperLight}, Case{false, ui::kCopperLight, ui::kMoss}}) {
        SCOPED_TRACE(c.withLauncher);
        if (c.withLauncher)
            makeLauncherFolder(home.path(), Destination::PrismLauncher);
        start();
        const Png png = shot();
        const ImRect b = body();
        const ImRect rightOfButton(b.GetCenter().x + px(130), b.Max.y - px(120), b.Max.x, b.Max.y);
        EXPECT_GT(countColour(png, rightOfButton, rgbOf(c.present)), 20);
        // The Folders link is copper light either way; below it only the found line has colour.
        const ImRect foundLine(rightOfButton.Min.x, b.Max.y - px(60) - px(36) + px(44), b.Max.x, b.Max.y);
        EXPECT_EQ(countColour(png, foundLine, rgbOf(c.absent)), 0);
        app.reset();
        host.reset();
        fs::remove_all(home / ".local");
    }
}

TEST_F(ScreensTest, OutcomeButtons) {
    start();
    // Preview success: Close asks the host to quit; the secondary never shows the file.
    app->choose(Destination::CurseForge);
    app->showDone();
    frame();
    pressAll({ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Enter});
    EXPECT_EQ(services.opened.size(), 0u);
    EXPECT_EQ(std::string(app->viewName()), "install");

    // Focus comes back to the same button when the screen shows again; Close is one step back.
    app->showDone();
    frame();
    press(ImGuiKey_Tab);
    press(ImGuiKey_Tab, true);
    press(ImGuiKey_Enter);
    EXPECT_EQ(services.quits, 1);
    EXPECT_EQ(std::string(app->viewName()), "done"); // the host ends the program

    // Failure: the primary button, Try again, starts the same choice again.
    app->showFailed();
    frame();
    press(ImGuiKey_Enter);
    EXPECT_EQ(std::string(app->viewName()), "installing");
    EXPECT_EQ(app->choice.destination, Destination::CurseForge);
}

TEST_F(ScreensTest, ShowTheFileOpensThePackageFolderAfterARealRun) {
    start();
    app->config.preview = false; // as after a real CurseForge installation
    app->choose(Destination::CurseForge);
    app->showDone();
    ASSERT_FALSE(app->outcome.packFile.empty());
    frame();
    pressAll({ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Enter});
    ASSERT_EQ(services.opened.size(), 1u);
    EXPECT_EQ(services.opened[0], fileUrl(home.path() / "Downloads"));
    EXPECT_EQ(std::string(app->viewName()), "done");
}

TEST_F(ScreensTest, FolderDialogErrorBarShowsForEightSeconds) {
    start(2.0f);
    app->showChooser();
    frame();
    app->onFolderPickFailed("no portal");
    const ImRect b = body();
    const float barTop = b.Max.y - px(44);
    Png png = shot("pick-error");
    EXPECT_EQ(png.at(px(4), barTop), rgbOf(ui::kCopperDark));
    EXPECT_EQ(png.at(px(4), barTop + px(20)), rgbOf(ui::kCharcoal)); // 0xf5 over stone, nearly charcoal
    clock += 8.0;
    png = shot();
    EXPECT_EQ(png.at(px(4), barTop), rgbOf(ui::kCopperDark));
    clock += 0.1;
    png = shot();
    EXPECT_EQ(png.at(px(4), barTop), rgbOf(ui::kStone));
}

TEST_F(ScreensTest, InstallTabWithoutARelease) {
    start(1.0f, 1000, 640, false);
    const ImRect b = body();
    const float barTop = b.Max.y - px(120);
    const float middle = std::round(barTop + px1(3) + (px(120) - px1(3)) / 2.0f);
    const ImVec2 buttonFace(b.GetCenter().x - px(124), middle);

    // Checking: the Install button is disabled (stone face, not copper) and does nothing.
    if (!app->release && app->releaseError.empty()) {
        const Png png = shot("install-checking");
        EXPECT_EQ(png.at(buttonFace.x, buttonFace.y), rgbOf(ui::kStoneLight));
    }
    // Nothing listens on the port: the check fails soon (the bound only guards against a hang).
    for (int i = 0; i < 6000 && app->releaseError.empty(); ++i) {
        frame();
        SDL_Delay(5);
    }
    ASSERT_FALSE(app->releaseError.empty());
    ASSERT_FALSE(app->release);
    click(buttonFace);
    EXPECT_EQ(std::string(app->viewName()), "install");
    const Png png = shot("install-unreachable");
    EXPECT_EQ(png.at(buttonFace.x, buttonFace.y), rgbOf(ui::kStoneLight));

    // Past the header tabs (the disabled Install button is skipped) to "Try again".
    const ReleaseCheck* before = app->releaseCheck.get();
    pressAll({ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Enter});
    EXPECT_NE(app->releaseCheck.get(), before);

    app->showTab(Tab::Notes);
    shot("notes-unreachable");
}

// At the narrowest window the version block is about 240 units wide: the failure's sentence
// stays inside the install bar (its advice dropped when it does not fit), and "Try again"
// stands on the label's line.
TEST_F(ScreensTest, UnreachableVersionBlockWrapsAtTheNarrowestWindow) {
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        start(scale, 860, 580, false);
        for (int i = 0; i < 6000 && app->releaseError.empty(); ++i) {
            frame();
            SDL_Delay(5);
        }
        // Port 9 on loopback: nothing listens, the connection is refused.
        ASSERT_EQ(app->releaseError.rfind("Couldn't reach 127.0.0.1. Check your internet connection, then try again.\n", 0),
                  0u)
            << app->releaseError;
        const Png png = shot(("install-unreachable-narrow-" + std::to_string(int(scale))).c_str());

        const ImRect b = body();
        const float barTop = b.Max.y - px(120);
        const float middle = std::round(barTop + px1(3) + (px(120) - px1(3)) / 2.0f);
        const float leftX = b.Min.x + px(32);
        const float leftWidth = std::round(b.GetCenter().x - px(130)) - b.Min.x - 2.0f * px(32);
        const float rowTop = middle - px(36);
        const float errorTop = rowTop + px(20) + std::round(px(18) * 1.45f);
        // The sentence's lines (copper light) lie below the field, inside the block and the bar.
        const int text = countColour(png, ImRect(leftX, errorTop, leftX + leftWidth, b.Max.y), rgbOf(ui::kCopperLight));
        EXPECT_GT(text, 0);
        // Nothing below the lines that fit above the bar's bottom edge.
        EXPECT_EQ(countColour(png, ImRect(leftX, errorTop + 2.0f * px(19), leftX + leftWidth, b.Max.y),
                              rgbOf(ui::kCopperLight)),
                  0);
        EXPECT_EQ(countColour(png, ImRect(leftX + leftWidth, errorTop, b.GetCenter().x - px(130), b.Max.y),
                              rgbOf(ui::kCopperLight)),
                  0)
            << "text runs into the Install button";
        // "Try again" in the label's row, right of "VERSION".
        EXPECT_GT(countColour(png, ImRect(leftX + px(70), rowTop, leftX + leftWidth, rowTop + px(18)),
                              rgbOf(ui::kCopperLight)),
                  0);
        app.reset();
        host.reset();
    }
}

// The failure screen shows libcurl's words under the sentence, in muted type, only when they fit.
TEST_F(ScreensTest, FailureScreenShowsTheDetailWhereItFits) {
    start(1.0f, 860, 580, true);
    app->showFailed();
    const std::string sentence =
        "Couldn't download ZARNITH: couldn't reach downloads.zarnith.dev. Check your internet connection, then try again.";
    // The detail sits between the sentence and the buttons: the "Try again" face moves down.
    auto buttonTopWith = [&](const std::string& error, const char* name) {
        app->outcome.error = catalog::Message::verbatim(error);
        const Png png = shot(name);
        for (float y = body().Min.y; y < body().Max.y; ++y)
            if (png.at(px(48) + px(8), y) == rgbOf(ui::kCopper))
                return y;
        return -1.0f;
    };
    const float plain = buttonTopWith(sentence, "failed-plain");
    ASSERT_GT(plain, 0.0f);
    const float detailed = buttonTopWith(
        sentence + "\nFailed to connect to downloads.zarnith.dev port 443 after 3 ms: Couldn't connect to server",
        "failed-detail");
    EXPECT_GE(detailed, plain + px(20)) << "the detail is missing";
    // Far more detail than the screen can hold: it is left out rather than pushed off the screen.
    std::string endless;
    for (int i = 0; i < 40; ++i)
        endless += "more words of detail ";
    EXPECT_EQ(buttonTopWith(sentence + "\n" + endless, "failed-too-much"), plain);
}

// Whatever the width, a message is never cut inside a word: its lines are its own words in
// order, at most the lines allowed, and the detail goes before any sentence does.
TEST_F(ScreensTest, FittedMessagesKeepWholeWords) {
    start(1.0f, 860, 580, true);
    const ui::TextStyle style{&host->fonts.regular, 14.0f, 0.0f, ui::kCopperLight};
    const std::string sentence = "Couldn't reach downloads.zarnith.dev. Check your internet connection, then try again.";
    const std::string message = sentence + "\nFailed to connect to downloads.zarnith.dev port 443 after 3 ms: Couldn't "
                                           "connect to server";
    auto words = [](const std::string& text) {
        std::vector<std::string> out;
        std::string word;
        for (char c : text + " ") {
            if (c == ' ' || c == '\n') {
                if (!word.empty())
                    out.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        return out;
    };
    const std::vector<std::string> all = words(message);
    for (float width : {120.0f, 240.0f, 320.0f, 480.0f, 2000.0f}) {
        for (std::size_t maxLines : {1u, 2u, 3u, 6u}) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(maxLines));
            const std::vector<std::string> lines = fitMessage(style, message, width, maxLines);
            ASSERT_LE(lines.size(), maxLines);
            std::string joined;
            for (const std::string& line : lines) {
                joined += line + " ";
                if (words(line).size() > 1) {
                    EXPECT_LE(ui::textWidth(style, line), width) << line;
                }
            }
            const bool shortened = joined.find("\u2026") != std::string::npos;
            if (shortened) {
                EXPECT_TRUE(lines.back().ends_with("\u2026")) << lines.back();
                joined.resize(joined.find("\u2026"));
            }
            const std::vector<std::string> shown = words(joined);
            ASSERT_LE(shown.size(), all.size());
            EXPECT_TRUE(std::equal(shown.begin(), shown.end(), all.begin())) << joined;
            // Only the whole message may show the detail.
            if (joined.find("Failed to connect") != std::string::npos) {
                EXPECT_EQ(shown.size(), all.size());
            }
        }
    }
    // Room enough: the whole sentence and the detail.
    EXPECT_EQ(fitMessage(style, message, 2000.0f, 2).size(), 2u);
    EXPECT_EQ(fitMessage(style, message, 2000.0f, 1), std::vector<std::string>{sentence});
}

// Chinese is written without spaces: a message gives up whole sentences at its full stops, and a
// sentence that still does not fit is cut between two characters, within the width.
TEST_F(ScreensTest, FittedChineseMessagesEndAtFullStopsAndCutBetweenCharacters) {
    catalog::setLanguage(catalog::Language::SimplifiedChinese); // the window then carries the Chinese glyphs
    start(1.0f, 860, 580, true);
    const ui::TextStyle style{&host->fonts.regular, 14.0f, 0.0f, ui::kCopperLight};
    const std::string first = "无法连接到 downloads.zarnith.dev。";
    const std::string second = "请检查你的网络连接，然后再试"
                               "一次";
    EXPECT_EQ(fitMessage(style, first + second + "！", ui::textWidth(style, first) + 1.0f, 1),
              std::vector<std::string>{first});
    for (float width : {60.0f, 90.0f, 150.0f}) {
        SCOPED_TRACE(width);
        const std::vector<std::string> lines = fitMessage(style, second, width, 1);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_LE(ui::textWidth(style, lines[0]), width);
        ASSERT_TRUE(lines[0].ends_with("…"));
        const std::string kept = lines[0].substr(0, lines[0].size() - 3);
        EXPECT_FALSE(kept.empty());
        EXPECT_TRUE(second.starts_with(kept));
    }
}

// The LANGUAGE row names every language in its own script, reached by keyboard after the folder
// rows and by the mouse; a pick changes the header's tabs (and the row itself) in the very next
// frame, and the language in use is no control.
TEST_F(ScreensTest, LanguageRowChangesTheLanguageAtOnce) {
    using catalog::Language;
    start();
    app->showTab(Tab::Options);
    frame();
    const auto tabLabel = [](Language language) { return format::upper(catalog::msg("Options").in(language)); };
    auto runs = textOf([&] { frame(); });
    EXPECT_NE(findRun(runs, "English"), nullptr);
    EXPECT_NE(findRun(runs, tabLabel(Language::English)), nullptr);

    // The header's three tabs and the four rows' Change come first; English, in use, is skipped.
    pressAll({ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab,
              ImGuiKey_Tab, ImGuiKey_Enter});
    EXPECT_EQ(catalog::language(), Language::German);
    EXPECT_TRUE(services.pickedFrom.empty());
    runs = textOf([&] { frame(); });
    EXPECT_NE(findRun(runs, "Deutsch"), nullptr);
    EXPECT_NE(findRun(runs, tabLabel(Language::German)), nullptr);
    EXPECT_EQ(std::string(app->viewName()), "options");

    // Each language is on the row by its own name, whichever is in use; the pseudo-language never.
    for (const Language language : {Language::Spanish, Language::French, Language::Polish, Language::Russian,
                                    Language::BrazilianPortuguese, Language::SimplifiedChinese, Language::English}) {
        runs = textOf([&] { frame(); });
        for (const catalog::LanguageInfo& offered : catalog::languages())
            EXPECT_EQ(findRun(runs, offered.nativeName) != nullptr, offered.language != Language::Pseudo)
                << offered.code << " while in " << catalog::info(catalog::language()).code;
        const ui::TextRun* name = findRun(runs, catalog::info(language).nativeName);
        ASSERT_NE(name, nullptr);
        click(ImVec2((name->min.x + name->max.x) / 2.0f, (name->min.y + name->max.y) / 2.0f));
        EXPECT_EQ(catalog::language(), language);
        EXPECT_NE(findRun(textOf([&] { frame(); }), tabLabel(language)), nullptr);
    }

    // Chosen on the command line, the pseudo-language shows by its name, and the row leaves it.
    catalog::setLanguage(Language::Pseudo);
    runs = textOf([&] { frame(); });
    const ui::TextRun* pseudo = findRun(runs, catalog::info(Language::Pseudo).nativeName);
    ASSERT_NE(pseudo, nullptr);
    const ui::TextRun* english = findRun(runs, "English");
    ASSERT_NE(english, nullptr);
    click(ImVec2((english->min.x + english->max.x) / 2.0f, (english->min.y + english->max.y) / 2.0f));
    EXPECT_EQ(catalog::language(), Language::English);
}

// In the pseudo-language every text the window writes itself comes out accented and bracketed:
// a run with a word in it that carries no mark escaped the catalog, unless it is shown as given
// (names, paths, the release's own texts, the legal notice) or written by the layers below.
TEST_F(ScreensTest, PseudoLanguageReachesEveryTextTheWindowWrites) {
    makeLauncherFolder(home.path(), Destination::MinecraftLauncher);
    makeLauncherFolder(home.path(), Destination::PrismLauncher);
    start();
    catalog::setLanguage(catalog::Language::Pseudo);
    ASSERT_TRUE(app->release.has_value());
    const ReleaseFile& release = *app->release;

    std::vector<std::string> asGiven = {kDisclaimer,
                                        release.changelog,
                                        release.fileName,
                                        "ZARNITH " + std::string(format::versionCore(release.version)),
                                        "Java Edition " + release.minecraft,
                                        "Minecraft " + release.minecraft + " \u00b7 " + format::loaderName(release.loader) +
                                            " \u00b7 " + format::channelName(release.channel),
                                        format::loaderName(release.loader) + " Loader",
                                        format::requirement(release.loaderRequirement),
                                        format::requirement(release.javaRequirement),
                                        format::bytes(release.sizeBytes),
                                        "Minecraft Java SHA-256",
                                        home.path().string()};
    for (const catalog::LanguageInfo& language : catalog::languages())
        asGiven.push_back(language.nativeName); // each language by its own name
    for (std::size_t at = 0; at + 32 <= release.sha256.size(); at += 32)
        asGiven.push_back(release.sha256.substr(at, 16) + " " + release.sha256.substr(at + 16, 16));
    for (int d = 0; d < kDestinationCount; ++d) {
        const catalog::Message name = destinationMessage(static_cast<Destination>(d));
        const std::string english = name.in(catalog::Language::English);
        asGiven.insert(asGiven.end(), {english, format::upper(english), name.str(), format::upper(name.str()),
                                       app->folders[d].folder});
    }
    const auto givenPart = [&](std::string_view part) {
        return std::any_of(asGiven.begin(), asGiven.end(),
                           [&](const std::string& text) { return text.find(part) != std::string::npos; });
    };
    const auto hasWord = [](std::string_view text) {
        int letters = 0;
        for (char c : text) {
            letters = std::isalpha(static_cast<unsigned char>(c)) ? letters + 1 : 0;
            if (letters == 3)
                return true;
        }
        return false;
    };
    const auto marked = [](std::string_view text) {
        for (std::string_view mark : {"[", "]", "~", "á", "é", "í", "ó", "ú", "ý", "ç", "ñ", "Á", "É", "Í", "Ó",
                                      "Ú", "Ý", "Ç", "Ñ"})
            if (text.find(mark) != std::string_view::npos)
                return true;
        return false;
    };
    // Shortened runs are checked piece by piece on both sides of the ellipsis.
    const auto escaped = [&](const std::string& text) {
        if (!hasWord(text) || marked(text))
            return false;
        std::string_view rest = text;
        while (!rest.empty()) {
            const std::size_t cut = rest.find("\u2026");
            const std::string_view part = rest.substr(0, cut);
            if (hasWord(part) && !givenPart(part))
                return true;
            rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 3);
        }
        return false;
    };

    std::vector<std::pair<std::string, std::function<void()>>> screens = {
        {"install", [&] { app->showTab(Tab::Install); }},
        {"notes", [&] { app->showTab(Tab::Notes); }},
        {"options", [&] { app->showTab(Tab::Options); }},
        {"choose", [&] { app->showChooser(); }},
        {"manage", [&] {
             app->choose(Destination::MinecraftLauncher);
             app->showManage();
         }},
    };
    for (int d = 0; d < kDestinationCount; ++d) {
        const auto destination = static_cast<Destination>(d);
        screens.push_back({"choose/" + std::to_string(d), [&, destination] {
                               app->showChooser();
                               app->choose(destination);
                           }});
        screens.push_back({"done/" + std::to_string(d), [&, destination] {
                               app->choose(destination);
                               app->showDone();
                           }});
    }
    std::size_t markedRuns = 0;
    for (const auto& [name, show] : screens) {
        SCOPED_TRACE(name);
        show();
        frame();
        for (const ui::TextRun& run : textOf([&] { frame(); })) {
            EXPECT_FALSE(escaped(run.text)) << run.text;
            markedRuns += marked(run.text) ? 1 : 0;
        }
    }
    EXPECT_GT(markedRuns, screens.size() * 3);
}

TEST(ScreenTextsTest, PlaceNames) {
    const std::pair<Destination, const char*> cases[] = {
        {Destination::MinecraftLauncher, "the Minecraft Launcher"},
        {Destination::CurseForge, "CurseForge"},
        {Destination::ModrinthApp, "the Modrinth App"},
        {Destination::PrismLauncher, "Prism Launcher"},
        {Destination::OtherFolder, "your folder"},
    };
    for (const auto& [destination, name] : cases)
        EXPECT_EQ(placeName(destination), name);
}

TEST(ScreenTextsTest, HowToPlay) {
    ReleaseFile release = sampleRelease();
    InstallChoice choice;
    const struct {
        Destination destination;
        bool createInstallation;
        const char* text;
    } cases[] = {
        {Destination::MinecraftLauncher, true,
         "Open the Minecraft Launcher, choose the ZARNITH installation and press Play."},
        {Destination::MinecraftLauncher, false,
         "Open the Minecraft Launcher and start Minecraft 1.21.11 with Fabric Loader."},
        {Destination::CurseForge, true, "Open CurseForge, choose the ZARNITH profile in My Modpacks and press Play."},
        {Destination::ModrinthApp, true,
         "Open the Modrinth App, choose the ZARNITH profile in your library and press Play."},
        {Destination::PrismLauncher, true, "Open Prism Launcher, choose the ZARNITH instance and press Launch."},
        {Destination::OtherFolder, true,
         "ZARNITH is in the folder you chose. Start that game with Minecraft 1.21.11 and Fabric Loader 0.16.5 or "
         "newer."},
        {static_cast<Destination>(7), true, ""},
    };
    for (const auto& c : cases) {
        choice.destination = c.destination;
        choice.createInstallation = c.createInstallation;
        EXPECT_EQ(howToPlay(choice, release), c.text);
    }
    // An empty requirement still leaves the words around it.
    release.loaderRequirement.clear();
    choice.destination = Destination::OtherFolder;
    EXPECT_EQ(howToPlay(choice, release),
              "ZARNITH is in the folder you chose. Start that game with Minecraft 1.21.11 and Fabric Loader .");
}

} // namespace
} // namespace zarnith
