#include <SDL3/SDL_init.h>
#include <SDL3/SDL_log.h>

#include <string>

#include "main/command_line.h"
#include "main/config.h"
#include "main/deployment.h"

int main(int argc, char** argv) {
    using namespace zarnith;

    CommandLine commandLine;
    if (const std::string error = parse(argc, argv, commandLine); !error.empty()) {
        SDL_Log("%s", error.c_str());
        return 2;
    }

    SDL_SetAppMetadata("ZARNITH Installer", kInstallerVersion, kAppId);

    // The runs are not part of this build yet; say so rather than pretend to succeed.
    SDL_Log("%s", commandLine.installTo.empty() ? "The windowed installer is not available in this build yet."
                                                : "The headless installation is not available in this build yet.");
    return 1;
}
