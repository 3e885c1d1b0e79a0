#include <SDL3/SDL_init.h>
#include <SDL3/SDL_log.h>

#include <cstdio>
#include <string>

#include "main/command_line.h"
#include "main/config.h"
#include "main/headless.h"
#include "main/status.h"
#include "main/uninstall.h"
#include "main/windowed.h"
#include "net/http.h"
#include "release/deployment.h"

int main(int argc, char** argv) {
    using namespace zarnith;

    switch (requestOf(argc, argv)) {
    case Request::Version: std::fputs(versionText().c_str(), stdout); return 0;
    case Request::Help: std::fputs(helpText().c_str(), stdout); return 0;
    case Request::Run: break;
    }

    CommandLine commandLine;
    if (const std::string error = parse(argc, argv, commandLine); !error.empty()) {
        SDL_Log("%s", error.c_str());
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
    return runWindowed(commandLine);
}
