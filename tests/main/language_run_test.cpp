// The real program in the player's language: chosen by --language or the environment, English
// byte for byte under LC_ALL=C. The expected texts come from the catalog itself, so the tests
// hold whatever the catalogs already translate.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "main/command_line.h"
#include "main/config.h"
#include "support/http_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using catalog::Language;
using catalog::msg;

// Runs the installer with different options and locale variables and compares its output with
// texts rendered in the test process. Most command-line cases ask for the screen "bogus", which
// makes the program end with one translatable sentence before any window is needed; the help cases
// compare the whole text. The fixture further down does real installations from a local server.
// Expected texts mostly come from msg(...).in(language), and two English literals, the help and
// one installation, pin them to fixed wording. Both display variables are unset for the
// command-line runs so that they don't depend on a desktop.
const test::EnvironmentChanges kNoDisplay = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};

// `changes` is a copy, so the rows of a test's table stay as written while the display variables
// are added.
test::EnvironmentChanges withoutDisplay(test::EnvironmentChanges changes)
{
    changes.insert(changes.end(), kNoDisplay.begin(), kNoDisplay.end());
    return changes;
}

// helpText() takes no language and follows the one set for the whole process, so it is switched
// for the call and then set to English, whatever it was before. The installer runs as a separate
// process and isn't affected by this.
std::string helpIn(Language language)
{
    catalog::setLanguage(language);
    const std::string help = helpText();
    catalog::setLanguage(Language::English);
    return help;
}

// The English help, wrapped to an 80-column terminal.
const std::string kEnglishHelp = std::string(R"(Usage: zarnith-installer [OPTION VALUE]...
Installs the ZARNITH mod into a Minecraft launcher. Without options it opens
the installer window.

Options:
  --install-to NAME    install without a window into the destination NAME, then
                       exit
  --folder PATH        the folder --install-to installs into and
                       --uninstall-from removes from (required with them); with
                       --install-to and --instance, the launcher's data folder;
                       with --status, one more folder to look in
  --no-profile         with --install-to: add no entry to the launcher
  --accept-eula        with --install-to server: accept Minecraft's EULA
                       (https://aka.ms/MinecraftEULA) in the server's eula.txt
  --allow-version-change
                       with --install-to server: install even when the world in
                       the folder is for another Minecraft version (back it up
                       first)
  --no-cache           take no jar from the download cache and keep none there
  --offline            with --install-to: use no network, only the release
                       list, jar and Fabric answers earlier runs kept
  --jar PATH           with --install-to: install this jar if the list names it
  --status FORMAT      list every ZARNITH in the launchers found (and in
                       --folder, read as --destination), as text or json, then
                       exit; 1 when a copy differs from its release or the
                       release list can't be read
  --uninstall-from NAME
                       remove ZARNITH from --folder read as the destination
                       NAME, then exit
  --instance INSTANCE  with --uninstall-from prism, modrinth or curseforge: the
                       instance's or profile's folder name; with --install-to
                       modrinth or curseforge: update ZARNITH in that profile
                       or instance instead of making a package
  --manifest-url URL   read the release list from URL instead of the official
                       one
  --home PATH          look for the launchers in PATH instead of the user's
                       home folder
  --destination NAME   destination to pre-select in the window
  --screenshot PATH    draw one screen offscreen, write it to PATH as PNG, then
                       exit
  --screen NAME        screen to show first: install, notes, options, choose,
                       installing, done, failed, manage
  --expect NAME        with --screenshot: the screen that must be showing at
                       the end
  --keys LIST          with --screenshot: key presses to replay first, e.g.
                       tab,shift+tab,enter (tab, left, right, up, down, space,
                       enter, escape; shift+ holds Shift)
  --size WxH           window size in layout units, at least 860x580 (default
                       1000x640)
  --scale X            fixed layout scale from 0.5 to 4 instead of the
                       automatic one
  --language CODE      the language of the window and the messages: en, de, es,
                       fr, pl, ru, pt_BR, zh_CN; by default the one the
                       environment names (LANGUAGE, LC_ALL, LC_MESSAGES, LANG)
  --version            print the version and exit (alone or with --language)
  --help, -h           print this help and exit (alone or with --language)

Destinations: minecraft (Minecraft Launcher), curseforge (CurseForge), modrinth
(Modrinth App), prism (Prism Launcher), folder (any other folder), server (a
dedicated server's folder: Fabric's server launcher, ZARNITH in mods/, start.sh
and start.bat).

Exit codes:
  0  the window was closed, the screenshot was written, or the installation
     succeeded
  1  the installer could not start, the screenshot could not be written, or the
     installation failed
  2  the command line is wrong, or ZARNITH_FABRIC_META_URL or
     ZARNITH_MOJANG_META_URL is not a usable URL
  3  --expect named another screen than the one showing
  130, 143  Ctrl+C (SIGINT) or SIGTERM ended the program; an installation was
            cancelled first

Environment:
  ZARNITH_FABRIC_META_URL  Fabric metadata service to use instead of
                           https://meta.fabricmc.net (an http or https URL; any
                           other value stops the program)
  ZARNITH_MOJANG_META_URL  Mojang metadata service (the Java a server needs) to
                           use instead of https://piston-meta.mojang.com (an
                           http or https URL; any other value stops the
                           program)
Release lists are signed: see "How downloads are checked" in README.md.
)");

TEST(LanguageRun, LanguageOptionPicksTheLanguageOrExits2)
{
    // Output and error text are compared in full, so a stray line on either stream fails the case.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string err;
    };
    // The sentence in one language with the bad name filled in for %1$s. Only the sentence is
    // translated; "bogus" stays as typed.
    const auto badScreen = [](Language language) {
        return msg("unknown screen: %1$s", "bogus").in(language) + "\n";
    };
    const Case cases[] = {
        {{"--language", "de", "--screen", "bogus"}, 2, "", badScreen(Language::German)},
        {{"--language", "pt-BR", "--screen", "bogus"}, 2, "", badScreen(Language::BrazilianPortuguese)},
        {{"--language", "zh", "--screen", "bogus"}, 2, "", badScreen(Language::SimplifiedChinese)},
        {{"--language", "qps", "--screen", "bogus"}, 2, "", badScreen(Language::Pseudo)},
        // Placed after the argument it judges.
        {{"--screen", "bogus", "--language", "ru"}, 2, "", badScreen(Language::Russian)},
        {{"--language", "en", "--screen", "bogus"}, 2, "", "unknown screen: bogus\n"},
        // An unknown code is the error, whatever else is wrong, and it reaches the terminal escaped.
        {{"--language", "xx"}, 2, "", "unknown language: xx\n"},
        {{"--bogus", "--language", "de_"}, 2, "", "unknown language: de_\n"},
        {{"--language", "de\x1b]0;PWNED\x07\r"}, 2, "", "unknown language: de\\x1b]0;PWNED\\x07\\x0d\n"},
        {{"--language", "\xe2\x80\xae" "de"}, 2, "", "unknown language: \\u202ede\n"},
        {{"--language", "xx", "--help"}, 2, "", "unknown language: xx\n"},
        {{"--language"}, 2, "", "unknown argument: --language\n"},
        // Beside --help and --version, on either side.
        {{"--language", "de", "--help"}, 0, helpIn(Language::German), ""},
        {{"-h", "--language", "zh_CN"}, 0, helpIn(Language::SimplifiedChinese), ""},
        {{"--language", "fr", "--version"}, 0, std::string("ZARNITH Installer ") + kInstallerVersion + "\n", ""},
    };
    for (const Case& test : cases) {
        std::string shown;
        for (const std::string& arg : test.args)
            shown += arg + " ";
        const test::ProgramResult result = test::runInstaller(test.args, kNoDisplay, 60);
        EXPECT_EQ(result.exitCode, test.exitCode) << shown << result.err;
        EXPECT_EQ(result.out, test.out) << shown;
        EXPECT_EQ(result.err, test.err) << shown;
    }
}

// The environment as gettext reads it; --language wins over it.
TEST(LanguageRun, EnvironmentPicksTheLanguage)
{
    struct Case {
        test::EnvironmentChanges environment;
        std::vector<std::string> extra;
        Language language;
    };
    // LC_ALL beats LC_MESSAGES, which beats LANG, and the winner is the locale. LANGUAGE goes
    // before it, but only when the locale isn't C or POSIX. With LANGUAGE=ja:pl_PL:de there is no
    // Japanese catalog, so the next entry, pl_PL, gives Polish and de is not reached.
    // LANG=ja_JP.UTF-8 has nothing else to try and ends in English, and pt_PT gets the Brazilian
    // texts. The last two rows show --language winning, with C standing for English.
    const Case cases[] = {
        {{{"LANG", "de_DE.UTF-8"}}, {}, Language::German},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "C"}}, {}, Language::English},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "POSIX"}, {"LANGUAGE", "fr"}}, {}, Language::English},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "fr_FR.UTF-8"}}, {}, Language::French},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "ru_RU.UTF-8"}}, {}, Language::Russian},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "zh_CN:de"}}, {}, Language::SimplifiedChinese},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ja:pl_PL:de"}}, {}, Language::Polish},
        {{{"LANGUAGE", "de"}}, {}, Language::English}, // LANGUAGE alone: the "C" locale
        {{{"LANG", "ja_JP.UTF-8"}}, {}, Language::English},
        {{{"LANG", "pt_PT.UTF-8"}}, {}, Language::BrazilianPortuguese},
        {{{"LANG", "de_DE.UTF-8"}}, {"--language", "es"}, Language::Spanish},
        {{{"LANG", "de_DE.UTF-8"}}, {"--language", "C"}, Language::English},
    };
    for (const Case& test : cases) {
        std::string shown;
        for (const auto& [name, value] : test.environment)
            shown += name + "=" + value.value_or("") + " ";
        std::vector<std::string> args = test.extra;
        // Every row ends in the same error, so the language of that one sentence shows which one
        // was picked.
        args.insert(args.end(), {"--screen", "bogus"});
        const test::ProgramResult result = test::runInstaller(args, withoutDisplay(test.environment), 60);
        EXPECT_EQ(result.exitCode, 2) << shown;
        EXPECT_EQ(result.err, msg("unknown screen: %1$s", "bogus").in(test.language) + "\n") << shown;
    }
}

TEST(LanguageRun, HelpUnderLcAllCIsTheEnglishText)
{
    // First the text built in this process, then the child's: a failure here points at the help
    // text itself, one below at how the program read its locale.
    EXPECT_EQ(helpIn(Language::English), kEnglishHelp);
    const test::EnvironmentChanges environments[] = {
        {},                                                                          // the tests' default
        {{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "de"}},              // C wins
        {{"LC_ALL", "C.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANGUAGE", "fr"}}, // so does C.UTF-8
    };
    for (const auto& environment : environments) {
        const test::ProgramResult result = test::runInstaller({"--help"}, withoutDisplay(environment), 60);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, kEnglishHelp);
        EXPECT_EQ(result.err, "");
    }
}

// Installs from a local server into a plain folder and rebuilds the expected lines from the
// catalog. SetUp puts a list with one release on the server; install() adds the language, as
// variables or as extra options, to a fixed command line; installedLines() gives what a successful
// run should print.
class LanguageHeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        served.bytes = test::HttpReply::patternBytes(200000);
        listUrl = server.serveReleaseList("/v1/downloads.json", {served});
    }

    test::ProgramResult install(const fs::path& folder, const test::EnvironmentChanges& language,
                                std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments = {"--install-to", "folder", "--folder", folder.string(),
                                              "--manifest-url", listUrl};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        // HOME lies in the test's folder and XDG_DATA_HOME is unset, so that paths taken from them
        // lead into that folder and not the real user's. The variables in `language` are added
        // after these.
        test::EnvironmentChanges environment = {{"ZARNITH_FABRIC_META_URL", server.origin()},
                                                {"HOME", temp.string()},
                                                {"XDG_DATA_HOME", std::nullopt}};
        environment.insert(environment.end(), language.begin(), language.end());
        return test::runInstaller(arguments, environment);
    }

    // What an installation into a folder prints, in `language`.
    static std::string installedLines(Language language, const fs::path& folder)
    {
        const auto line = [&](const catalog::Message& message) { return message.in(language) + "\n"; };
        // The step is a message of its own passed into another message, and in(language) renders
        // both, so the word and the step come out in the same language. The two leading spaces are
        // not part of any translated text.
        const auto done = [&](const catalog::Message& step) { return "  " + line(msg("done: %1$s", step)); };
        // The order is that of the printed steps for the folder destination. Version and jar name
        // are written out here and have to agree with what a default ServedRelease offers.
        return line(msg("Installing ZARNITH %1$s (%2$s) into %3$s", "1.0.3", "zarnith-1.0.3.jar", folder.string())) +
               done(msg("Read the release list")) + done(msg("Download ZARNITH %1$s", "1.0.3")) +
               done(msg("Check the file")) + done(msg("Copy ZARNITH into the folder")) + line(msg("Installed."));
    }

    test::HttpServer server;
    test::ServedRelease served;
    std::string listUrl;
    test::TempFolder temp;
};

TEST_F(LanguageHeadlessTest, LcAllCPrintsTheEnglishLines)
{
    const fs::path folder = temp / "english";
    const auto result = install(folder, {{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "de:fr"}});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Spelled out instead of built from the catalog, so a changed English wording or step order is
    // noticed.
    EXPECT_EQ(result.out, "Installing ZARNITH 1.0.3 (zarnith-1.0.3.jar) into " + folder.string() + "\n"
                          "  done: Read the release list\n"
                          "  done: Download ZARNITH 1.0.3\n"
                          "  done: Check the file\n"
                          "  done: Copy ZARNITH into the folder\n"
                          "Installed.\n");
    EXPECT_EQ(result.err, "");
    // Ties installedLines() to the literal above, since the next test relies on that helper alone
    // for its expected output.
    EXPECT_EQ(installedLines(Language::English, folder), result.out);
}

TEST_F(LanguageHeadlessTest, PrintsItsLinesInTheChosenLanguage)
{
    struct Case {
        const char* name;
        test::EnvironmentChanges environment;
        std::vector<std::string> extra;
        Language language;
    };
    // German comes from the option against an English environment, Chinese from the environment
    // alone, so both ways are tried on a real installation.
    const Case cases[] = {
        {"german", {{"LANG", "en_US.UTF-8"}}, {"--language", "de"}, Language::German},
        {"chinese", {{"LANG", "zh_CN.UTF-8"}}, {}, Language::SimplifiedChinese},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = temp / c.name;
        const auto result = install(folder, c.environment, c.extra);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, installedLines(c.language, folder));
        EXPECT_EQ(result.err, "");

        // A failure before the job, with a sentence inside a sentence.
        test::ServedRelease other;
        // With a different profile id the list can still be read but holds no release the
        // installer can use, which brings up the nested sentence.
        other.profileId = "another-profile";
        server.serveReleaseList("/v1/downloads.json", {other});
        const auto failed = install(temp / (std::string(c.name) + "-failed"), c.environment, c.extra);
        // The original list is put back before the checks, because the next case installs from the
        // same URL and would otherwise find no release either.
        server.serveReleaseList("/v1/downloads.json", {served});
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_EQ(failed.out, "");
        // The reason is passed as a message, not as text; if only the outer sentence were
        // translated, the inner one would stay English and the comparison would fail.
        EXPECT_EQ(failed.err, msg("No release to install: %1$s", msg("the list has none")).in(c.language) + "\n");
    }
}

} // namespace
} // namespace zarnith
