/*
 * Checks how the installer's arguments are read by calling the parser directly with hand-built
 * argument arrays, without starting the program. parse returns an empty string on success or a
 * single error message, and fills a CommandLine that the tests then inspect. requestOf and
 * languageOption look at the same arguments on their own, so their tests also hold them against
 * what parse says. The help text is checked twice, against the options parse accepts and for its
 * layout in each catalog language. The layout test changes the shared catalog language and must
 * put English back, because the messages compared here are English.
 */
#include "main/command_line.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace zarnith {
namespace {

// The messages parse must return, compared as whole strings: a rewording in the parser needs the
// same change here.
constexpr const char* kSize = "--size expects WIDTHxHEIGHT, at least 860x580";
constexpr const char* kScale = "--scale expects 0.5 to 4";
constexpr const char* kKeys = "--keys expects names such as tab,shift+tab,enter,space";
constexpr const char* kNeedScreenshot = "--keys and --expect need --screenshot";
constexpr const char* kServerOnly = "--accept-eula and --allow-version-change need --install-to server";
constexpr const char* kServerNoProfile = "--no-profile does not apply to --install-to server";
constexpr const char* kInstallTo =
    "--install-to needs a destination (minecraft, curseforge, modrinth, prism, folder, server) and --folder";

std::string parseArgs(std::initializer_list<const char*> args, CommandLine& out) {
    // The first element takes the place of the program name, which parse skips. Without it the
    // first word under test would be lost.
    std::vector<const char*> argv{"zarnith-installer"};
    argv.insert(argv.end(), args);
    return parse(static_cast<int>(argv.size()), argv.data(), out);
}

// For tests that look at the error alone.
std::string parseArgs(std::initializer_list<const char*> args) {
    CommandLine ignored;
    return parseArgs(args, ignored);
}

TEST(CommandLine, NoArgumentsGiveTheDefaults) {
    CommandLine c;
    EXPECT_EQ(parseArgs({}, c), "");
    EXPECT_EQ(c.screen, "install");
    EXPECT_EQ(c.width, 1000);
    EXPECT_EQ(c.height, 640);
    // 0 lies outside the 0.5 to 4 that --scale accepts, so it can only mean that no scale was
    // given.
    EXPECT_EQ(c.scale, 0.0f);
    EXPECT_TRUE(c.keys.empty());
    EXPECT_FALSE(c.noProfile);
}

TEST(CommandLine, SizeGrammar) {
    struct Case {
        const char* value;
        bool ok;
        // Compared for accepted rows only; the zeros in the others are fillers.
        int width, height;
    };
    // Both ends of the range are allowed: 860 and 8192 pass, 859 and 8193 fail. The separator is a
    // lower-case x, and signs, spaces and a third number are refused. 99999999999 does not fit a
    // 32-bit int and must be refused, not wrapped round to some other width.
    const Case cases[] = {
        {"860x580", true, 860, 580},  {"8192x8192", true, 8192, 8192}, {"1600x900", true, 1600, 900},
        {"859x580", false, 0, 0},     {"860x579", false, 0, 0},        {"8193x600", false, 0, 0},
        {"860X580", false, 0, 0},     {"1000x", false, 0, 0},          {"x640", false, 0, 0},
        {"+1000x640", false, 0, 0},   {"1000x640x2", false, 0, 0},     {"-1000x640", false, 0, 0},
        {" 1000x640", false, 0, 0},   {"1000x 640", false, 0, 0},      {"99999999999x640", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& test : cases) {
        CommandLine c;
        const std::string error = parseArgs({"--size", test.value}, c);
        if (test.ok) {
            EXPECT_EQ(error, "") << test.value;
            EXPECT_EQ(c.width, test.width) << test.value;
            EXPECT_EQ(c.height, test.height) << test.value;
        } else {
            EXPECT_EQ(error, kSize) << test.value;
        }
    }
}

TEST(CommandLine, ScaleGrammar) {
    struct Case {
        const char* value;
        float scale; // 0: rejected
    };
    // Text after the number is ignored, so 2x is 2, while a leading space is refused. nan needs
    // its own row because it compares false with both bounds: a check for below 0.5 or above 4
    // would let it through.
    const Case cases[] = {{"0.5", 0.5f}, {"4", 4.0f}, {"2x", 2.0f},   {"1.5", 1.5f}, {"2e0", 2.0f},
                          {"4.01", 0},   {"0.49", 0},  {"nan", 0},    {"abc", 0},    {"inf", 0},
                          {"", 0},       {"-2", 0},    {" 2", 0}};
    for (const Case& test : cases) {
        CommandLine c;
        const std::string error = parseArgs({"--scale", test.value}, c);
        if (test.scale > 0) {
            EXPECT_EQ(error, "") << test.value;
            EXPECT_FLOAT_EQ(c.scale, test.scale) << test.value;
        } else {
            EXPECT_EQ(error, kScale) << test.value;
        }
    }
}

TEST(CommandLine, KeysGrammar) {
    CommandLine c;
    // One trailing comma is allowed and adds no key. An empty entry anywhere else is an error, as
    // the bad lists further down show.
    ASSERT_EQ(parseArgs({"--screenshot", "s.png", "--keys", "tab,"}, c), "");
    ASSERT_EQ(c.keys.size(), 1u);
    EXPECT_EQ(c.keys[0].key, ImGuiKey_Tab);
    EXPECT_FALSE(c.keys[0].shift);

    CommandLine all;
    ASSERT_EQ(parseArgs({"--screenshot", "s.png", "--keys", "tab,left,right,up,down,space,enter,escape,shift+tab"}, all),
              "");
    // In the order of the list above. The last entry is Tab again, for shift+tab; the shift flag
    // alone tells it from the first.
    const ImGuiKey expected[] = {ImGuiKey_Tab,       ImGuiKey_LeftArrow, ImGuiKey_RightArrow, ImGuiKey_UpArrow, ImGuiKey_DownArrow,
                                 ImGuiKey_Space,     ImGuiKey_Enter,     ImGuiKey_Escape,     ImGuiKey_Tab};
    // An assertion that ends the test, since the loop below would otherwise read past the end of a
    // shorter list.
    ASSERT_EQ(all.keys.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(all.keys[i].key, expected[i]) << i;
        EXPECT_EQ(all.keys[i].shift, i == 8) << i;
    }

    // Names are lower-case, take at most one shift+ before a key, and have no spaces around the
    // commas.
    for (const char* bad : {",tab", "tab,,enter", "Tab", "shift+", "shift+shift+tab", "tab, enter", ","})
        EXPECT_EQ(parseArgs({"--screenshot", "s.png", "--keys", bad}), kKeys) << bad;

    // An empty list is valid and means no keys, unlike a list holding just a comma.
    CommandLine empty;
    EXPECT_EQ(parseArgs({"--screenshot", "s.png", "--keys", ""}, empty), "");
    EXPECT_TRUE(empty.keys.empty());
}

TEST(CommandLine, KeysAccumulateAndOtherOptionsOverwrite) {
    CommandLine c;
    ASSERT_EQ(parseArgs({"--screenshot", "a.png", "--keys", "tab", "--screen", "notes", "--keys", "enter,escape", "--screen",
                         "options", "--screenshot", "b.png"},
                        c),
              "");
    // One key from the first --keys and two from the second, in the order given. The other options
    // keep their last value.
    ASSERT_EQ(c.keys.size(), 3u);
    EXPECT_EQ(c.keys[2].key, ImGuiKey_Escape);
    EXPECT_EQ(c.screen, "options");
    EXPECT_EQ(c.screenshot, "b.png");
}

TEST(CommandLine, ValuesAreTakenWhateverTheyLookLike) {
    CommandLine c;
    // --home takes the next word even though it names an option, and --folder takes an empty one.
    // The screen keeps its default, which shows that --screen was not read a second time as an
    // option.
    ASSERT_EQ(parseArgs({"--home", "--screen", "--folder", ""}, c), "");
    EXPECT_EQ(c.home, "--screen");
    EXPECT_EQ(c.folder, "");
    EXPECT_EQ(c.screen, "install");
}

TEST(CommandLine, ErrorsAndTheirOrder) {
    struct Case {
        // The list does not own its words' array. That array lives as long as cases because the
        // rows are written in place; a row copied out to outlive cases would point at nothing.
        std::initializer_list<const char*> args;
        std::string error;
    };
    // Rows with two faults fix which one is reported: size before scale when it comes first, a bad
    // screen before a bad destination, that before the missing --screenshot, and that before a bad
    // --install-to. An empty error means the row must be accepted.
    const Case cases[] = {
        {{"--screen"}, "unknown argument: --screen"},
        {{"--verbose"}, "unknown argument: --verbose"},
        {{"--Screen", "notes"}, "unknown argument: --Screen"},
        {{"--no-profile", "x"}, "unknown argument: x"},
        {{"--jar", "/tmp/zarnith.jar"}, "--jar needs --install-to"},
        {{"--screen", "Notes"}, "unknown screen: Notes"},
        {{"--screenshot", "s.png", "--expect", "home"}, "unknown screen: home"},
        {{"--destination", "steam"}, "unknown destination: steam"},
        {{"--screen", "choose", "--expect", "done"}, kNeedScreenshot},
        {{"--keys", "tab"}, kNeedScreenshot},
        {{"--install-to", "folder"}, kInstallTo},
        {{"--install-to", "desktop", "--folder", "/tmp/x"}, kInstallTo},
        // The walk stops at the first error; later checks come in their order.
        {{"--size", "1x1", "--scale", "9"}, kSize},
        {{"--screen", "bad", "--destination", "bad"}, "unknown screen: bad"},
        {{"--destination", "bad", "--keys", "tab"}, "unknown destination: bad"},
        {{"--keys", "tab", "--install-to", "x"}, kNeedScreenshot},
        // A server is a target of the command line, never a card of the window.
        {{"--destination", "server"}, "unknown destination: server"},
        {{"--screenshot", "s.png", "--destination", "server"}, "unknown destination: server"},
        {{"--accept-eula", "--install-to", "folder", "--folder", "/tmp/x"}, kServerOnly},
        {{"--allow-version-change"}, kServerOnly},
        {{"--no-profile", "--install-to", "server", "--folder", "/tmp/x"}, kServerNoProfile},
        {{"--install-to", "server", "--folder", "/tmp/x", "--accept-eula", "--allow-version-change"}, ""},
        {{"--status", "text", "--folder", "/tmp/x", "--destination", "server"}, ""},
        {{"--uninstall-from", "server", "--folder", "/tmp/x"}, ""},
    };
    // The first word labels a failure, so a row needs at least one argument.
    for (const Case& test : cases)
        EXPECT_EQ(parseArgs(test.args), test.error) << *test.args.begin();
}

TEST(CommandLine, HeadlessOptions) {
    CommandLine c;
    // --no-profile takes no value, so the --screenshot after it is still read as an option.
    // --install-to and --screenshot may stand together.
    ASSERT_EQ(parseArgs({"--install-to", "folder", "--folder", "/tmp/mods", "--no-profile", "--screenshot", "s.png"}, c), "");
    EXPECT_EQ(c.installTo, "folder");
    EXPECT_EQ(c.folder, "/tmp/mods");
    EXPECT_TRUE(c.noProfile);
}

TEST(CommandLine, NamesAreCaseSensitive) {
    for (const char* name : {"install", "notes", "options", "choose", "installing", "done", "failed", "manage"})
        EXPECT_TRUE(isScreenName(name)) << name;
    // Names must match exactly: a capital, a longer word or a trailing space is enough to refuse
    // one.
    for (const char* name : {"Install", "", "chooser", "done "})
        EXPECT_FALSE(isScreenName(name)) << name;
    EXPECT_EQ(destinationFromName("minecraft"), Destination::MinecraftLauncher);
    EXPECT_EQ(destinationFromName("curseforge"), Destination::CurseForge);
    EXPECT_EQ(destinationFromName("modrinth"), Destination::ModrinthApp);
    EXPECT_EQ(destinationFromName("prism"), Destination::PrismLauncher);
    EXPECT_EQ(destinationFromName("folder"), Destination::OtherFolder);
    EXPECT_EQ(destinationFromName("Prism"), std::nullopt);
    EXPECT_EQ(destinationFromName(""), std::nullopt);
}

Request requestFor(std::initializer_list<const char*> args) {
    std::vector<const char*> argv{"zarnith-installer"};
    argv.insert(argv.end(), args);
    return requestOf(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, VersionAndHelpCountOnlyAlone) {
    struct Case {
        std::initializer_list<const char*> args;
        Request request;
    };
    // A flag that is another option's value does not count: in --screen --help, the second word is
    // a screen name. Likewise --language --help leaves no flag over, and a second --language pair
    // makes the run an ordinary one.
    const Case cases[] = {
        {{"--version"}, Request::Version},
        {{"--help"}, Request::Help},
        {{"-h"}, Request::Help},
        {{}, Request::Run},
        {{"--version", "extra"}, Request::Run},
        {{"--help", "--screen", "x"}, Request::Run},
        {{"--screen", "--help"}, Request::Run},
        {{"--Help"}, Request::Run},
        {{"-V"}, Request::Run},
        {{"--version="}, Request::Run},
        // Beside one --language CODE, before or after.
        {{"--language", "de", "--help"}, Request::Help},
        {{"-h", "--language", "zh"}, Request::Help},
        {{"--version", "--language", "fr"}, Request::Version},
        {{"--language", "de", "--language", "fr", "--help"}, Request::Run},
        {{"--language", "--help"}, Request::Run},
        {{"--language", "de", "--screen", "notes"}, Request::Run},
    };
    // The row without arguments has no first word to read, hence the fixed label.
    for (const Case& test : cases)
        EXPECT_EQ(requestFor(test.args), test.request) << (test.args.size() ? *test.args.begin() : "(none)");
    // Not alone, they are ordinary words and fail the way they always did.
    EXPECT_EQ(parseArgs({"--version", "extra"}), "unknown argument: --version");
    // Here -h is taken as the value of --screen and then fails as a screen name.
    EXPECT_EQ(parseArgs({"--screen", "-h"}), "unknown screen: -h");
}

// The help names exactly the options parse knows, each with its value, and every one of them
// parses with a sample of that value.
TEST(CommandLine, HelpListsEveryOptionParseAccepts) {
    const std::string help = helpText();
    // Written out by hand: a new option must be added here as well as to the help, and it also
    // changes the count of 23 in the column test below.
    const std::set<std::string> expected = {"--install-to", "--folder",     "--no-profile", "--no-cache", "--jar", "--manifest-url",
                                            "--home",       "--destination", "--screenshot", "--screen",
                                            "--expect",     "--keys",        "--size",       "--scale",
                                            "--version",    "--help",        "--status",     "--uninstall-from",
                                            "--instance",   "--language",    "--accept-eula", "--allow-version-change",
                                            "--offline"};
    std::set<std::string> listed;
    // Group 1 is the option and group 4 its placeholder; WxH needs its own alternative because x
    // is lower-case. The final character is consumed, so an option alone on its line must be
    // followed by its description: another option directly below would lack the line break its
    // match starts with.
    const std::regex line(R"(\n  (--[a-z-]+)(, -h)?( ([A-Z]+|WxH))?[ \n])");
    // The iterator refers to help and line without copying them, so both must be named variables
    // that outlive the loop.
    for (auto it = std::sregex_iterator(help.begin(), help.end(), line); it != std::sregex_iterator(); ++it) {
        const std::string option = (*it)[1];
        // Empty for a switch, since an unmatched group converts to an empty string.
        const std::string value = (*it)[4];
        // Recorded before the skips below, so options tested elsewhere still count in the
        // comparison with expected.
        listed.insert(option);
        if (option == "--version" || option == "--help")
            continue;
        // Runs of their own, which exclude --screenshot: StatusCommandLine and Uninstall test them.
        if (option == "--status" || option == "--uninstall-from" || option == "--instance" || option == "--jar")
            continue;
        // Only with --install-to: KeptListTest runs it.
        if (option == "--offline")
            continue;
        // Switches of --install-to server alone: ErrorsAndTheirOrder and ServerOptions test them.
        if (option == "--accept-eula" || option == "--allow-version-change")
            continue;
        // One valid value for each placeholder word. NAME is missing because its sample depends on
        // the option: notes is a screen, while folder is both a destination and an install target.
        static const std::map<std::string, std::string> kSamples = {
            {"", ""}, {"PATH", "/tmp/x"}, {"URL", "http://127.0.0.1/"}, {"LIST", "tab"}, {"WxH", "900x600"}, {"X", "2"},
            {"CODE", "de"}};
        const bool screen = option == "--screen" || option == "--expect";
        const std::string sample = value == "NAME" ? (screen ? "notes" : "folder") : kSamples.count(value) ? kSamples.at(value) : "?";
        // A placeholder without a sample stops the test here, until one is added above.
        ASSERT_NE(sample, "?") << option << " " << value;
        // The screenshot satisfies --keys and --expect, and the folder satisfies --install-to.
        // When the option under test is one of these two, it is simply given twice and the later
        // value wins. The pointers lead into option and sample, which live until the end of this
        // pass.
        std::vector<const char*> args{"--screenshot", "s.png", "--folder", "/tmp/x", option.c_str()};
        if (!value.empty())
            args.push_back(sample.c_str());
        std::vector<const char*> argv{"zarnith-installer"};
        argv.insert(argv.end(), args.begin(), args.end());
        CommandLine c;
        EXPECT_EQ(parse(static_cast<int>(argv.size()), argv.data(), c), "") << option << " " << value;
    }
    // Equality catches both an option missing from the help and one listed there but not expected.
    EXPECT_EQ(listed, expected);
    // The last four entries begin with a line break, so a digit inside other text does not count.
    for (const char* word : {"minecraft", "curseforge", "modrinth", "prism", "folder", "server", "ZARNITH_FABRIC_META_URL",
                             "ZARNITH_MOJANG_META_URL", "https://piston-meta.mojang.com",
                             "https://meta.fabricmc.net", "\n  0 ", "\n  1 ", "\n  2 ", "\n  3 "})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

// --language is read on its own, walking the arguments as parse does: a value of another option
// is never taken for it, and parse accepts exactly the codes it accepts.
TEST(CommandLine, LanguageOptionIsReadBeforeTheRest) {
    using catalog::Language;
    struct Case {
        std::initializer_list<const char*> args;
        std::optional<Language> language; // nullopt: none given, or an unknown code
        bool known;
    };
    // Case does not matter, and a region after - or _ is dropped: de-AT is German. The separator
    // needs something after it, so de_ fails, and so does an encoding such as .UTF-8. Each row
    // with an unknown code must end with that code, because the expected message is built from the
    // last argument.
    const Case cases[] = {
        {{}, std::nullopt, true},
        {{"--language", "de"}, Language::German, true},
        {{"--language", "de-AT"}, Language::German, true},
        {{"--language", "de_DE"}, Language::German, true},
        {{"--language", "ES"}, Language::Spanish, true},
        {{"--language", "fr_CA"}, Language::French, true},
        {{"--language", "pl"}, Language::Polish, true},
        {{"--language", "ru-RU"}, Language::Russian, true},
        {{"--language", "pt"}, Language::BrazilianPortuguese, true},
        {{"--language", "pt-BR"}, Language::BrazilianPortuguese, true},
        {{"--language", "zh"}, Language::SimplifiedChinese, true},
        {{"--language", "zh_CN"}, Language::SimplifiedChinese, true},
        {{"--language", "en"}, Language::English, true},
        {{"--language", "C"}, Language::English, true},
        {{"--language", "qps"}, Language::Pseudo, true},
        // The last one wins, like any repeated option.
        {{"--language", "de", "--screen", "notes", "--language", "fr"}, Language::French, true},
        // Judged before the arguments around it, whatever they are.
        {{"--bogus", "--language", "ru"}, Language::Russian, true},
        // A value of another option, not the option itself.
        {{"--folder", "--language", "xx"}, std::nullopt, true},
        {{"--language"}, std::nullopt, true}, // no value: parse calls it an unknown argument
        {{"--language", "xx"}, std::nullopt, false},
        {{"--language", ""}, std::nullopt, false},
        {{"--language", "de_"}, std::nullopt, false},
        {{"--language", "de.UTF-8"}, std::nullopt, false},
        {{"--language", "german"}, std::nullopt, false},
        {{"--language", "de", "--language", "xx"}, std::nullopt, false},
    };
    for (const Case& test : cases) {
        std::vector<const char*> argv{"zarnith-installer"};
        argv.insert(argv.end(), test.args);
        std::string shown;
        for (const char* arg : test.args)
            shown += std::string(arg) + " ";
        std::optional<Language> language;
        const std::string error = languageOption(static_cast<int>(argv.size()), argv.data(), language);
        EXPECT_EQ(error.empty(), test.known) << shown << error;
        // Accepted rows stop here and are not given to parse, as some hold other faults on
        // purpose, such as --bogus.
        if (test.known) {
            EXPECT_EQ(language, test.language) << shown;
            continue;
        }
        // For an empty code the message ends right after the space.
        EXPECT_EQ(error, "unknown language: " + std::string(argv.back())) << shown;
        CommandLine c;
        // parse must report the same error in the same words.
        EXPECT_EQ(parse(static_cast<int>(argv.size()), argv.data(), c), error) << shown;
    }
}

// A terminal's columns for a line: two for each Chinese character or full-width form.
std::size_t columnsOf(const std::string& line) {
    std::size_t columns = 0;
    for (std::size_t at = 0; at < line.size();) {
        const unsigned char lead = static_cast<unsigned char>(line[at]);
        // The length of a UTF-8 sequence from its first byte; the text must be valid UTF-8. For
        // example 选项 is E9 80 89 E9 A1 B9: two sequences of three bytes, both wide, so 6 bytes
        // give 4 columns.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Three-byte sequences from U+2E80 (E2 BA 80) up are the wide ones here.
        const bool wide = length == 3 && (lead > 0xE2 || (lead == 0xE2 && static_cast<unsigned char>(line[at + 1]) >= 0xBA));
        columns += wide ? 2 : 1;
        at += length;
    }
    return columns;
}

// A translated help keeps its two columns: a description's further lines start under its first;
// and every line fits an 80-column terminal.
TEST(CommandLine, HelpKeepsItsColumnsInEveryLanguage) {
    for (const catalog::LanguageInfo& info : catalog::languages()) {
        // helpText uses the current catalog language. English is put back before the first check,
        // so no failure below can leave another language set.
        catalog::setLanguage(info.language);
        const std::string help = helpText();
        catalog::setLanguage(catalog::Language::English);
        SCOPED_TRACE(info.code);
        // Group 3 is the gap with the description and group 4 the description alone. Both are
        // unmatched when the option fills its line and the description starts on the next.
        const std::regex optionLine(R"(^  --[a-z-]+(, -h)?( [A-Zx]+)?( +(.*))?$)");
        std::size_t start = 0;
        bool inOptions = false;
        int options = 0;
        while (start < help.size()) {
            const std::size_t end = help.find('\n', start);
            const std::string line = help.substr(start, end - start);
            // A last line without a line break ends the loop: substr has already taken everything
            // up to the end.
            start = end == std::string::npos ? help.size() : end + 1;
            // 79 rather than 80 leaves the last column free.
            EXPECT_LE(columnsOf(line), 79u) << line;
            // Chinese lines break between characters: none starts with a comma or ends with an
            // opening bracket, and a catalog's line break left no space between two characters.
            EXPECT_FALSE(line.find("  \u3001") != std::string::npos || line.find("  \uFF0C") != std::string::npos ||
                         (line.size() >= 3 && line.ends_with("\uFF08")))
                << line;
            // Two Chinese characters (U+4E00 to U+9FFF: lead bytes E4 to E9) with a space between.
            static const std::regex spaced("[\xe4-\xe9][\x80-\xbf]{2} [\xe4-\xe9][\x80-\xbf]{2}");
            EXPECT_FALSE(line.starts_with(" ") && std::regex_search(line, spaced)) << line; // not "[选项 值]"
            if (line.empty()) {
                // An empty line ends the block of options, so the text after it is not held to the
                // description column until another option line comes.
                inOptions = options == 0 && inOptions;
                continue;
            }
            std::smatch match;
            if (std::regex_match(line, match, optionLine)) {
                inOptions = true;
                ++options;
                if (match[3].matched) {
                    // A byte offset, which equals the column because everything before the
                    // description is ASCII. For --size WxH the option part is 12 characters long,
                    // so 11 spaces must follow.
                    EXPECT_EQ(match.position(4), 23) << line;
                }
            } else if (inOptions) {
                // Exactly 23 spaces: a deeper indent fails too. The first test guards the second,
                // and a line of nothing but 23 spaces reads the string's terminating zero, which
                // is allowed.
                EXPECT_TRUE(line.starts_with(std::string(23, ' ')) && line[23] != ' ') << line;
            }
        }
        // The number of options, not the column above, and equal to the size of expected in the
        // help test. Without it, a translation whose option lines no longer fit the pattern would
        // pass unchecked.
        EXPECT_EQ(options, 23);
    }
}

} // namespace
} // namespace zarnith
