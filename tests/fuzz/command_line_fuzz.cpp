// The command line: the input cut at NUL bytes gives the arguments after the program's name.
// An accepted command line must hold only values the start-up code can use without checking.
#include "main/command_line.h"

#include "fuzz_check.h"

using namespace zarnith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Owned copies: each argument must end in its own NUL, as the system passes them.
    std::vector<std::string> arguments{ "zarnith-installer" };
    for (const std::string_view piece : fuzz::splitOnNul(fuzz::asText(data, size)))
        arguments.emplace_back(piece);
    if (size == 0)
        arguments.pop_back(); // no bytes: no arguments at all
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    // The language is read first and on its own; parse must agree with it on every code.
    std::optional<catalog::Language> language;
    const std::string languageError = languageOption(static_cast<int>(arguments.size()), argv.data(), language);
    CommandLine commandLine;
    const std::string error = parse(static_cast<int>(arguments.size()), argv.data(), commandLine);
    if (!error.empty())
        return 0;
    fuzz::require(languageError.empty(), "an accepted command line names no unknown language");

    const CommandLine& c = commandLine;
    fuzz::require(isScreenName(c.screen), "the screen is known");
    fuzz::require(c.expect.empty() || isScreenName(c.expect), "the expected screen is known");
    // A server is a destination of the listing only, never of the window.
    fuzz::require(c.destination.empty() || destinationFromName(c.destination) ||
                      (!c.status.empty() && targetFromName(c.destination)),
                  "the destination is known");
    fuzz::require(c.width >= 860 && c.width <= 8192 && c.height >= 580 && c.height <= 8192, "the size is usable");
    fuzz::require(c.scale == 0.0f || (c.scale >= 0.5f && c.scale <= 4.0f), "the scale is automatic or usable");
    fuzz::require(!c.screenshot.empty() || (c.keys.empty() && c.expect.empty()), "keys need a screenshot");
    for (const KeyPress& press : c.keys)
        fuzz::require(press.key != ImGuiKey_None, "every key press names a key");
    fuzz::require(c.installTo.empty() || (targetFromName(c.installTo) && !c.folder.empty()),
                  "a headless install has a destination and a folder");
    fuzz::require((!c.acceptEula && !c.allowVersionChange) || c.installTo == "server",
                  "the server's switches go with a server");
    fuzz::require(!c.noProfile || c.installTo != "server", "a server has no launcher entry to leave out");
    fuzz::require(c.instance.empty() || !c.uninstallFrom.empty() || c.installTo == "modrinth" || c.installTo == "curseforge",
                  "an instance belongs to a removal or to an update of a launcher with profiles");
    return 0;
}
