// Text must stay readable over the art: every screen is rendered twice into a real offscreen
// host, once as usual and once with the text left out, so the text's pixels are exactly the
// ones that differ and the second render is what lies behind them. The contrast of each line's
// colour against those background pixels is measured the way WCAG defines it.

#include "app/app.h"
#include "app/every_screen.h"
#include "catalog/catalog.h"
#include "host/host.h"
#include "release/deployment.h"
#include "support/temp_folder.h"
#include "support/test_jar.h"
#include "ui/text.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zarnith {
namespace {

namespace fs = std::filesystem;

struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // RGBA, row after row

    const std::uint8_t* at(int x, int y) const { return &pixels[(std::size_t(y) * width + x) * 4]; }
};

// The frame just drawn, read back from the renderer. The software renderer draws straight into
// the window surface, which presenting leaves as it is.
Rgba readBack(Host& host) {
    Rgba shot;
    SDL_Surface* raw = SDL_RenderReadPixels(host.renderer, nullptr);
    if (raw == nullptr)
        return shot;
    SDL_Surface* rgba = SDL_ConvertSurface(raw, SDL_PIXELFORMAT_RGBA32);
    SDL_DestroySurface(raw);
    if (rgba == nullptr)
        return shot;
    shot.width = rgba->w;
    shot.height = rgba->h;
    shot.pixels.resize(std::size_t(rgba->w) * rgba->h * 4);
    for (int y = 0; y < rgba->h; ++y)
        std::copy_n(static_cast<const std::uint8_t*>(rgba->pixels) + std::size_t(y) * rgba->pitch,
                    std::size_t(rgba->w) * 4, &shot.pixels[std::size_t(y) * rgba->w * 4]);
    SDL_DestroySurface(rgba);
    return shot;
}

// WCAG relative luminance of an sRGB colour (channels 0…255, fractional for blends).
double linear(double channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(double r, double g, double b) {
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// The same for whole channel values, from a table: it runs for every background pixel.
double luminance(const std::uint8_t* p) {
    static const std::vector<double> table = [] {
        std::vector<double> t(256);
        for (int i = 0; i < 256; ++i)
            t[std::size_t(i)] = linear(i);
        return t;
    }();
    return 0.2126 * table[p[0]] + 0.7152 * table[p[1]] + 0.0722 * table[p[2]];
}

double contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct Measured {
    std::string text;
    bool title = false;
    int pixels = 0;        // glyph pixels found
    double contrast = 0.0; // against the background behind those pixels
    float inkLeft = 0.0f;  // the first and last columns with glyph pixels
    float inkRight = 0.0f;
};

// One line's contrast. A glyph pixel is one the text changed by at least half of what its
// colour could change there; the line's figure is the 2nd percentile over its glyph pixels, so
// that a stray bright speck of the art under one stroke does not decide it.
Measured measure(const ui::TextRun& run, const Rgba& with, const Rgba& without) {
    Measured m;
    m.text = run.text;
    const double r = run.color & 0xff, g = (run.color >> 8) & 0xff, b = (run.color >> 16) & 0xff;
    const double alpha = ((run.color >> 24) & 0xff) / 255.0;
    const double opaque = luminance(r, g, b);
    const int x0 = std::max(0, int(std::floor(run.min.x)) - 1), y0 = std::max(0, int(std::floor(run.min.y)) - 1);
    const int x1 = std::min(with.width, int(std::ceil(run.max.x)) + 1);
    const int y1 = std::min(with.height, int(std::ceil(run.max.y)) + 1);
    std::vector<double> ratios;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = with.at(x, y);
            const std::uint8_t* q = without.at(x, y);
            // The glyph's full colour here: a translucent colour blends with what is behind it.
            const double tr = alpha * r + (1 - alpha) * q[0];
            const double tg = alpha * g + (1 - alpha) * q[1];
            const double tb = alpha * b + (1 - alpha) * q[2];
            const double reach = std::max({std::abs(tr - q[0]), std::abs(tg - q[1]), std::abs(tb - q[2])});
            const double change = std::max({std::abs(double(p[0]) - q[0]), std::abs(double(p[1]) - q[1]),
                                            std::abs(double(p[2]) - q[2])});
            if (change == 0.0 || change < 0.5 * reach)
                continue;
            m.inkLeft = ratios.empty() ? float(x) : std::min(m.inkLeft, float(x));
            m.inkRight = std::max(m.inkRight, float(x + 1));
            const double text = alpha == 1.0 ? opaque : luminance(tr, tg, tb);
            ratios.push_back(contrast(text, luminance(q)));
        }
    }
    m.pixels = int(ratios.size());
    if (ratios.empty())
        return m;
    const std::size_t k = ratios.size() * 2 / 100;
    std::nth_element(ratios.begin(), ratios.begin() + std::ptrdiff_t(k), ratios.end());
    m.contrast = ratios[k];
    return m;
}

bool hasInk(const std::string& text) {
    return text.find_first_not_of(" ") != std::string::npos;
}

TEST(LegibilityTest, TextContrastOnEveryScreenAtEachScaleAndSize) {
    struct Setting {
        float scale;
        int width, height;
        catalog::Language language = catalog::Language::English;
    };
    // English at every size; each other language, with its own glyphs (Cyrillic, the Chinese
    // subset), at the smallest.
    std::vector<Setting> settings = {{1.0f, 860, 580}, {1.0f, 1600, 900}, {2.0f, 860, 580}, {2.0f, 1600, 900}};
    for (const catalog::LanguageInfo& info : catalog::languages())
        if (info.language != catalog::Language::English && info.language != catalog::Language::Pseudo)
            settings.push_back({1.0f, 860, 580, info.language});
    struct RestoreLanguage {
        catalog::Language before = catalog::language();
        ~RestoreLanguage() { catalog::setLanguage(before); }
    } restoreLanguage;
    constexpr double kBody = 4.5;
    constexpr double kTitle = 3.0;
    const double clock = 100.0;

    // The lowest contrast per screen over every setting, for the record: of all its text, and of
    // the text between header and footer alone (the screen's own, over art or panels).
    struct Lowest {
        double body = 100.0, title = 100.0, ownBody = 100.0, ownTitle = 100.0;
    };
    std::map<std::string, Lowest> lowest;

    for (const Setting& setting : settings) {
        const std::string where = std::to_string(setting.width) + "x" + std::to_string(setting.height) + " at " +
                                  std::to_string(int(setting.scale)) + "x in " + catalog::info(setting.language).code;
        SCOPED_TRACE(where);
        catalog::setLanguage(setting.language);
        test::TempFolder home;
        // Prism Launcher with an older ZARNITH where the installation would replace it, and a jar
        // only named like it elsewhere: the state line, Update, and a warning in the list.
        const fs::path instances = home.path() / ".local/share/PrismLauncher/instances";
        ASSERT_TRUE(test::writeTestFile(instances / "ZARNITH/minecraft/mods/zarnith-1.0.2.jar",
                                        test::modJar("zarnith", "1.0.2")));
        ASSERT_TRUE(test::writeTestFile(instances / "Old Pack/minecraft/mods/zarnith-0.9.jar", "not a jar"));
        test::QuietServices services;
        std::string error;
        std::unique_ptr<Host> host =
            Host::create(HostOptions{setting.width, setting.height, true, setting.scale}, error);
        ASSERT_NE(host, nullptr) << error;

        for (const test::Screen& screen : test::everyScreen(clock)) {
            SCOPED_TRACE(screen.name);
            App app(services, host->assets(), test::previewConfig(home.path()));
            screen.show(app);
            ASSERT_TRUE(host->frame(app, clock, std::string()));

            ui::TextRunLog log;
            ui::setTextRunLog(&log);
            ASSERT_TRUE(host->frame(app, clock, std::string()));
            const Rgba with = readBack(*host);
            const std::size_t runs = log.runs.size();
            log.hideText = true;
            ASSERT_TRUE(host->frame(app, clock, std::string()));
            ui::setTextRunLog(nullptr);
            const Rgba without = readBack(*host);
            ASSERT_GT(with.width, 0);
            ASSERT_EQ(with.width, without.width);
            ASSERT_EQ(log.runs.size(), 2 * runs) << "both renders draw the same text";

            Lowest& low = lowest[screen.name];
            const float headerBottom = std::round(64.0f * host->layoutScale());
            float footerTop = float(with.height);
            for (std::size_t i = 0; i < runs; ++i)
                if (log.runs[i].min.y > with.height / 2 && std::string_view(kDisclaimer).find(log.runs[i].text) == 0)
                    footerTop = std::min(footerTop, log.runs[i].min.y);
            for (std::size_t i = 0; i < runs; ++i) {
                const ui::TextRun& run = log.runs[i];
                // Disabled controls are exempt, as WCAG has it; they are dimmed on purpose.
                if (!hasInk(run.text) || run.inactive)
                    continue;
                Measured m = measure(run, with, without);
                m.title = run.face == &host->fonts.pixel || run.face == &host->fonts.pixelMedium;
                EXPECT_GT(m.pixels, 0) << "\"" << m.text << "\" cannot be seen";
                if (m.pixels == 0)
                    continue;
                // Seen from end to end: nothing drawn later covers part of the line.
                const float bearing = 0.6f * (run.max.y - run.min.y); // side bearings, a final full stop
                if (m.text.front() != ' ') {
                    EXPECT_LE(m.inkLeft, run.min.x + bearing) << "\"" << m.text << "\" is covered at its start";
                }
                if (m.text.back() != ' ') {
                    EXPECT_GE(m.inkRight, run.max.x - bearing) << "\"" << m.text << "\" is covered at its end";
                }
                const double needed = m.title ? kTitle : kBody;
                EXPECT_GE(m.contrast, needed) << "\"" << m.text << "\"";
                double& all = m.title ? low.title : low.body;
                all = std::min(all, m.contrast);
                if (run.min.y >= headerBottom && run.max.y <= footerTop) {
                    double& own = m.title ? low.ownTitle : low.ownBody;
                    own = std::min(own, m.contrast);
                }
            }
        }
    }

    std::printf("lowest contrast per screen: body and title text of the whole window, then of the screen\n"
                "between header and footer (100 = no text of that kind)\n");
    for (const auto& [name, low] : lowest)
        std::printf("  %-32s %6.2f %6.2f   %6.2f %6.2f\n", name.c_str(), low.body, low.title, low.ownBody,
                    low.ownTitle);
}

} // namespace
} // namespace zarnith
