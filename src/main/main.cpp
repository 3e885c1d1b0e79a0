#include <SDL3/SDL_init.h>
#include <SDL3/SDL_log.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "catalog/language_choice.h"
#include "install/fabric.h"
#include "release/mojang_meta.h"
#include "main/arguments.h"
#include "main/command_line.h"
#include "main/config.h"
#include "main/console.h"
#include "main/headless.h"
#include "main/standard_streams.h"
#include "main/status.h"
#include "main/terminal_text.h"
#include "main/uninstall.h"
#include "main/windowed.h"
#include "net/http.h"
#include "release/deployment.h"

int main(int systemArgc, char** systemArgv) {
    using namespace zarnith;

    // Before anything else opens a file, which would otherwise take a closed stream's number.
    if (!openClosedStandardStreams())
        return 1;
    prepareConsole();

    const std::vector<std::string> arguments = utf8Arguments(systemArgc, systemArgv);
    std::vector<const char*> argumentPointers;
    for (const std::string& argument : arguments)
        argumentPointers.push_back(argument.c_str());
    argumentPointers.push_back(nullptr);
    const int argc = int(arguments.size());
    const char* const* argv = argumentPointers.data();

    // The language comes first, so that every message, an error about another argument included,
    // is in it; an unknown --language code is reported in the environment's language.
    catalog::setLanguage(catalog::startupLanguage(std::getenv));
    std::optional<catalog::Language> language;
    if (const std::string error = languageOption(argc, argv, language); !error.empty()) {
        SDL_Log("%s", escapeControls(error).c_str());
        return 2;
    }
    if (language)
        catalog::setLanguage(*language);

    switch (requestOf(argc, argv)) {
    case Request::Version: std::fputs(versionText().c_str(), stdout); return 0;
    case Request::Help: std::fputs(helpText().c_str(), stdout); return 0;
    case Request::Run: break;
    }

    // Arguments and the environment may hold anything; the terminal is shown it, never steered.
    CommandLine commandLine;
    if (const std::string error = parse(argc, argv, commandLine); !error.empty()) {
        SDL_Log("%s", escapeControls(error).c_str());
        return 2;
    }
    // Silently using the public service instead would install from somewhere the caller did not mean.
    if (const std::optional<std::string> unusable = unusableFabricMetaUrl()) {
        SDL_Log("%s", catalog::tr("ZARNITH_FABRIC_META_URL is not a usable URL: %1$s", escapeControls(*unusable)).c_str());
        return 2;
    }

    if (const std::optional<std::string> unusable = unusableMojangMetaUrl()) {
        SDL_Log("%s", catalog::tr("ZARNITH_MOJANG_META_URL is not a usable URL: %1$s", escapeControls(*unusable)).c_str());
        return 2;
    }

    SDL_SetAppMetadata("ZARNITH Installer", kInstallerVersion, kAppId);
    net::setUserAgent(std::string("ZarnithInstaller/") + kInstallerVersion + " (+" + kWebsiteUrl + ")");

    if (!commandLine.status.empty())
        return runStatus(commandLine);
    if (!commandLine.uninstallFrom.empty())
        return runUninstall(commandLine);
    // --install-to wins over --screenshot: the headless installation opens no window at all.
    if (!commandLine.installTo.empty())
        return runHeadless(commandLine);
    if (commandLine.screenshot.empty())
        releaseOwnConsole();
    return runWindowed(commandLine);
}
