// Every text of every screen fits where the layout put it, in every language at the smallest
// window: each drawn line within the box it was given, none covering a button or tag, none
// shortened unless the window shortens that text by design (and then only between words), and
// in the pseudo-language every bracket that was opened closed again.

#include "app/app.h"
#include "app/every_screen.h"
#include "catalog/catalog.h"
#include "host/fonts.h"
#include "host/host.h"
#include "net/failure_text.h"
#include "release/deployment.h"
#include "support/temp_folder.h"
#include "support/test_jar.h"
#include "ui/text.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zarnith {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kEllipsis = "\u2026";
constexpr float kTolerance = 0.5f; // glyph advances are fractional; placement rounds to pixels

// The states beyond the regular walk: the release list being read or failing, folders that
// can't be used, long failures and the Manage view's problems.
std::vector<test::Screen> errorScreens(double clock) {
    const auto noRelease = [](App& app, const std::string& error) {
        app.releaseCheck.reset();
        app.release.reset();
        app.releaseError = error;
    };
    net::Response refused;
    refused.failure = net::Failure::ConnectionRefused;
    refused.host = "downloads.zarnith.dev";
    refused.detail = "Failed to connect to downloads.zarnith.dev port 443 after 3 ms: Couldn't connect to server";
    net::Response tls = refused;
    tls.failure = net::Failure::Tls;
    tls.detail = "SSL certificate problem: unable to get local issuer certificate";
    const std::string unreachable = net::withDetail(net::failureSentence(refused), refused.detail).str();
    const std::string insecure = net::withDetail(net::failureSentence(tls), tls.detail).str();
    // The certificate problems players meet have longer sentences of their own.
    const auto certificate = [&](net::Failure failure) {
        net::Response response = tls;
        response.failure = failure;
        return net::withDetail(net::failureSentence(response), response.detail).str();
    };
    const std::string untrusted = certificate(net::Failure::TlsUntrusted);
    const std::string wrongClock = certificate(net::Failure::TlsClock);
    const std::string otherName = certificate(net::Failure::TlsOtherName);
    return {
        {"install (checking)", [=](App& app) { noRelease(app, ""); }},
        {"notes (checking)", [=](App& app) {
             noRelease(app, "");
             app.showTab(Tab::Notes);
         }},
        {"install (unreachable)", [=](App& app) { noRelease(app, unreachable); }},
        {"install (insecure)", [=](App& app) { noRelease(app, insecure); }},
        {"install (untrusted certificate)", [=](App& app) { noRelease(app, untrusted); }},
        {"install (clock)", [=](App& app) { noRelease(app, wrongClock); }},
        {"install (certificate for another name)", [=](App& app) { noRelease(app, otherName); }},
        {"notes (unreachable)", [=](App& app) {
             noRelease(app, unreachable);
             app.showTab(Tab::Notes);
         }},
        {"choose/minecraft (no release)", [=](App& app) {
             noRelease(app, unreachable);
             app.showChooser();
             app.choose(Destination::MinecraftLauncher);
         }},
        {"choose/folder (not usable)", [](App& app) {
             app.showChooser();
             app.pickingFor = Destination::OtherFolder;
             app.picking = true;
             app.onFolderPicked("/nonexistent/zarnith fit test folder");
             app.choose(Destination::OtherFolder);
         }},
        {"choose/folder (dialog failed)", [=](App& app) {
             app.showChooser();
             app.choose(Destination::OtherFolder);
             app.onFolderPickFailed(catalog::tr("no folder dialog is available"));
             app.pickErrorAt = clock;
         }},
        {"failed (long)", [=](App& app) {
             app.config.preview = false;
             app.choose(Destination::PrismLauncher);
             app.showFailed();
             app.outcome.error = net::withDetail(
                 net::failureMessage(catalog::msg("Couldn't download ZARNITH"), tls), tls.detail);
         }},
        {"manage/minecraft (none)", [](App& app) {
             app.choose(Destination::MinecraftLauncher);
             app.showManage();
         }},
        {"manage/prism (update)", [](App& app) {
             app.choose(Destination::PrismLauncher);
             app.showManage();
             app.askAction(ManageAction::Update, 0);
         }},
        {"manage/minecraft (update the installation's)", [](App& app) {
             app.choose(Destination::MinecraftLauncher);
             app.showManage();
             app.askAction(ManageAction::Update, 0);
         }},
        {"manage/prism (removed in preview)", [](App& app) {
             app.choose(Destination::PrismLauncher);
             app.showManage();
             app.askAction(ManageAction::Remove, 0);
             app.confirmAction();
         }},
    };
}

// Letters and digits of any script but Chinese and Japanese, which are written without spaces.
bool isWordCharacter(unsigned int c) {
    if (c < 0x80)
        return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '\'';
    return !(c >= 0x2000 && c <= 0x206F) && !(c >= 0x2E80 && c <= 0x9FFF) && !(c >= 0xF900 && c <= 0xFAFF) &&
           !(c >= 0xFE30 && c <= 0xFFEF) && c != 0xA0 && c != 0xB7;
}

unsigned int firstCharacter(std::string_view text) {
    unsigned int c = 0;
    return text.empty() ? 0u : (ImTextCharFromUtf8(&c, text.data(), text.data() + text.size()) > 0 ? c : 0u);
}

unsigned int lastCharacter(std::string_view text) {
    std::size_t at = text.size();
    while (at > 0 && (static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80)
        --at;
    return at == 0 ? 0u : firstCharacter(text.substr(at - 1));
}

// A cut between `before` and `after` (the text on each side of it) that falls inside a word.
bool cutsAWord(std::string_view before, std::string_view after) {
    return isWordCharacter(lastCharacter(before)) && isWordCharacter(firstCharacter(after));
}

// Paths and file names may be shortened anywhere: their ends are what tell them apart.
bool isPath(std::string_view text) {
    return text.find('/') != std::string_view::npos || text.find('\\') != std::string_view::npos;
}

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
    }
}

// The shortening a run shows, if the window shortened it.
const ui::Shortening* shorteningOf(const ui::TextRunLog& log, const std::string& text) {
    for (const ui::Shortening& s : log.shortenings)
        for (std::string_view line : linesOf(s.shortened))
            if (line == text)
                return &s;
    return nullptr;
}

bool overlaps(ImVec2 aMin, ImVec2 aMax, ImVec2 bMin, ImVec2 bMax) {
    return aMin.x + kTolerance < bMax.x && bMin.x + kTolerance < aMax.x && aMin.y + kTolerance < bMax.y &&
           bMin.y + kTolerance < aMax.y;
}

// Two lines on top of each other. A line's rectangle is its face's full height, more than its
// ink, so stacked title lines touch: they collide only when they share most of a line.
bool linesCollide(const ui::TextRun& a, const ui::TextRun& b) {
    const float shared = std::min(a.lineMax.y, b.lineMax.y) - std::max(a.lineMin.y, b.lineMin.y);
    const float least = std::min(a.lineMax.y - a.lineMin.y, b.lineMax.y - b.lineMin.y);
    return a.lineMin.x + kTolerance < b.lineMax.x && b.lineMin.x + kTolerance < a.lineMax.x && shared > least / 2.0f;
}

bool sameBox(const ui::TextRun& a, const ui::TextRun& b) {
    return a.boxMin.x == b.boxMin.x && a.boxMin.y == b.boxMin.y && a.boxMax.x == b.boxMax.x &&
           a.boxMax.y == b.boxMax.y;
}

std::string where(const ui::TextRun& run) {
    std::ostringstream out;
    out << "\"" << run.text << "\" at " << run.lineMin.x << "," << run.lineMin.y << "-" << run.lineMax.x << ","
        << run.lineMax.y << " in box " << run.boxMin.x << "," << run.boxMin.y << "-" << run.boxMax.x << ","
        << run.boxMax.y;
    return out.str();
}

// Every fault of one screen's runs, one line each.
struct Checks {
    bool pseudo = false;      // brackets must close
    bool english = false;     // keeps its byte-wise middle cut, as it was laid out
    bool overlay = false;     // a bar lies over the screen's bottom on purpose: nothing to check under it
};

std::vector<std::string> faultsOf(const ui::TextRunLog& log, const Fonts& fonts, Checks checks) {
    std::vector<std::string> faults;
    const auto title = [&](const ui::TextRun& run) { return run.face == &fonts.pixel || run.face == &fonts.pixelMedium; };
    for (const ui::TextRun& run : log.runs) {
        if (run.lineMin.x < run.boxMin.x - kTolerance || run.lineMax.x > run.boxMax.x + kTolerance ||
            run.lineMin.y < run.boxMin.y - kTolerance || run.lineMax.y > run.boxMax.y + kTolerance)
            faults.push_back("outside its box: " + where(run));

        if (run.text.find(kEllipsis) != std::string::npos) {
            if (const ui::Shortening* s = shorteningOf(log, run.text)) {
                const std::size_t cut = run.text.find(kEllipsis);
                const std::string_view head = std::string_view(run.text).substr(0, cut);
                const std::string_view tail = std::string_view(run.text).substr(cut + kEllipsis.size());
                const std::string_view original = s->original;
                if (title(run) || run.solid) {
                    faults.push_back("a title or control shortened: \"" + s->original + "\" as " + where(run));
                } else if (!isPath(original) && !(checks.english && !tail.empty())) {
                    // The head is where it stands in the original (a later line of a message
                    // starts inside it); the tail, when there is one, is the original's end.
                    const std::size_t at = original.find(head);
                    const bool headCut = at == std::string_view::npos ||
                                         cutsAWord(head, original.substr(at + head.size()));
                    const bool tailCut = !tail.empty() && cutsAWord(original.substr(0, original.size() - tail.size()), tail);
                    if (headCut || tailCut)
                        faults.push_back("shortened inside a word: \"" + s->original + "\" as \"" + run.text + "\"");
                }
            }
        }

        if (run.solid && !checks.overlay)
            for (const ui::TextRun& other : log.runs)
                if (&other != &run && !sameBox(run, other) &&
                    overlaps(run.boxMin, run.boxMax, other.lineMin, other.lineMax))
                    faults.push_back("covers a control: " + where(other) + " over " + where(run));
    }
    for (std::size_t i = 0; i < log.runs.size() && !checks.overlay; ++i)
        for (std::size_t j = i + 1; j < log.runs.size(); ++j)
            if (linesCollide(log.runs[i], log.runs[j]))
                faults.push_back("overlap: " + where(log.runs[i]) + " and " + where(log.runs[j]));

    if (checks.pseudo) {
        // Lines of a message drawn shortened have lost their closing bracket with the rest; every
        // other opened bracket closes, on the same line or a later one of the same text.
        int depth = 0;
        std::vector<std::string> open;
        for (const ui::TextRun& run : log.runs) {
            if (shorteningOf(log, run.text) != nullptr)
                continue;
            for (char c : run.text) {
                if (c == '[')
                    ++depth;
                if (c == ']' && --depth < 0) {
                    faults.push_back("\"]\" without \"[\": \"" + run.text + "\"");
                    depth = 0;
                }
            }
            if (depth > 0)
                open.push_back(run.text);
            else
                open.clear();
        }
        if (depth > 0) {
            std::string texts;
            for (const std::string& text : open)
                texts += " \"" + text + "\"";
            faults.push_back("\"[\" never closed, from:" + texts);
        }
    }
    return faults;
}

TEST(FitTest, EveryTextFitsInEveryLanguageAtTheSmallestWindow) {
    struct RestoreLanguage {
        catalog::Language before = catalog::language();
        ~RestoreLanguage() { catalog::setLanguage(before); }
    } restoreLanguage;
    constexpr double kClock = 100.0;
    test::TempFolder home;
    // Prism Launcher with an older ZARNITH and a jar only named like it: Update, and a problem.
    const fs::path instances = home.path() / ".local/share/PrismLauncher/instances";
    ASSERT_TRUE(test::writeTestFile(instances / "ZARNITH/minecraft/mods/zarnith-1.0.2.jar",
                                    test::modJar("zarnith", "1.0.2")));
    ASSERT_TRUE(test::writeTestFile(instances / "Old Pack/minecraft/mods/zarnith-0.9.jar", "not a jar"));
    // More instances than the Manage list shows at this size: it scrolls, and every row it
    // shows fits.
    for (int i = 1; i <= 6; ++i)
        ASSERT_TRUE(test::writeTestFile(instances / ("Pack " + std::to_string(i)) / "minecraft/mods/zarnith-1.0.2.jar",
                                        test::modJar("zarnith", "1.0.2")));
    // The Minecraft Launcher's ZARNITH installation, with its own game folder, holds an older
    // ZARNITH: its update's question says what becomes of the installation.
    const fs::path minecraft = home.path() / ".minecraft";
    ASSERT_TRUE(test::writeTestFile(minecraft / "launcher_profiles.json",
                                    R"({"profiles":{"zarnith":{"name":"ZARNITH","lastVersionId":"fabric-loader-0.16.9-1.21.11","gameDir":")" +
                                        (minecraft / "zarnith").string() + R"("}}})"));
    ASSERT_TRUE(test::writeTestFile(minecraft / "zarnith/mods/zarnith-1.0.2.jar", test::modJar("zarnith", "1.0.2")));
    // A Modrinth App profile with ZARNITH whose versions are unknown: the chooser says why it
    // can't be updated and what installing does instead, under the description.
    ASSERT_TRUE(test::writeTestFile(home.path() / ".local/share/ModrinthApp/profiles/My pack/mods/zarnith-1.0.2.jar",
                                    test::modJar("zarnith", "1.0.2")));
    test::QuietServices services;
    std::string error;
    std::unique_ptr<Host> host = Host::create(HostOptions{860, 580, true, 1.0f}, error);
    ASSERT_NE(host, nullptr) << error;

    std::vector<test::Screen> screens = test::everyScreen(kClock);
    for (test::Screen& screen : errorScreens(kClock))
        screens.push_back(std::move(screen));

    for (const catalog::LanguageInfo& language : catalog::languages()) {
        catalog::setLanguage(language.language);
        for (const test::Screen& screen : screens) {
            Checks checks;
            checks.pseudo = language.language == catalog::Language::Pseudo;
            checks.english = language.language == catalog::Language::English;
            checks.overlay = screen.name.find("(dialog failed)") != std::string::npos;
            App app(services, host->assets(), test::previewConfig(home.path()));
            screen.show(app);
            // The listing of installed copies runs on a worker: its rows are drawn once it is done.
            ASSERT_TRUE(app.installed->waitIdle(10.0));
            ASSERT_TRUE(host->frame(app, kClock, std::string()));
            ui::TextRunLog log;
            ui::setTextRunLog(&log);
            const bool drawn = host->frame(app, kClock, std::string());
            ui::setTextRunLog(nullptr);
            ASSERT_TRUE(drawn);
            ASSERT_FALSE(log.runs.empty());
            for (const std::string& fault : faultsOf(log, host->fonts, checks))
                ADD_FAILURE() << language.code << ", " << screen.name << ": " << fault;
            if (screen.name == "choose/modrinth") {
                // The sentence that says what installing does is drawn whole; the description
                // above it gives way first.
                bool named = false;
                for (const ui::TextRun& run : log.runs)
                    named = named || run.text.find("My pack") != std::string::npos;
                EXPECT_TRUE(named) << language.code << ": the profile's sentence is missing";
                for (const ui::Shortening& shortening : log.shortenings)
                    EXPECT_EQ(shortening.original.find("My pack"), std::string::npos)
                        << language.code << ": cut \"" << shortening.original << "\" as \"" << shortening.shortened
                        << "\"";
            }
        }
    }
}

} // namespace
} // namespace zarnith
