#include "main/headless.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "install/job.h"
#include "install/launchers.h"
#include "main/config.h"
#include "net/http.h"
#include "release/release_list.h"

namespace zarnith {

namespace {

constexpr std::uint64_t kReleaseListLimit = 16777216;

// Sleeps the whole interval even when a signal interrupts it.
void sleepMilliseconds(long milliseconds)
{
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Lines go out as they happen, so a log or a pipe shows progress live.
void printLine(std::FILE* stream, const std::string& line)
{
    std::fputs(line.c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

int runHeadless(const CommandLine& commandLine)
{
    // A reader that goes away (`| head -1`) must not end the installation halfway: writing to
    // the closed pipe fails with EPIPE instead, the line is lost and the run carries on. Only
    // here, as programs the windowed run starts would inherit the setting.
    std::signal(SIGPIPE, SIG_IGN);
    const AppConfig config = makeConfig(commandLine, false);
    const std::optional<Destination> destination = destinationFromName(commandLine.installTo);
    if (!destination) {
        // The command line is checked before we get here; this only guards a direct caller.
        printLine(stderr, "--install-to needs a destination (minecraft, curseforge, modrinth, prism, folder) and --folder");
        return 2;
    }

    net::Options options;
    options.maxBytes = kReleaseListLimit;
    std::string body;
    const net::Response response = net::getText(config.source.url, body, options);
    if (!response.ok) {
        printLine(stderr, "Couldn't read the release list: " + response.error);
        return 1;
    }

    std::string parseError;
    const auto releases = parseManifest(body, config.source, static_cast<std::int64_t>(std::time(nullptr)), parseError);
    if (!releases) {
        printLine(stderr, "No release to install: " + parseError);
        return 1;
    }
    std::optional<ReleaseFile> release = pickLatest(*releases, config.source.profileId);
    if (!release) {
        printLine(stderr, "No release to install: the list has none");
        return 1;
    }

    const Launcher launcher = inspectFolder(*destination, commandLine.folder);
    InstallJob::Context context;
    context.release = std::move(*release);
    context.choice.destination = launcher.destination;
    context.choice.folder = launcher.folder;
    context.choice.found = launcher.found;
    context.choice.createInstallation = !commandLine.noProfile;
    context.choice.ownGameFolder = !commandLine.noProfile;
    // Profile packages go next to everything else this run writes.
    context.choice.downloadsFolder = commandLine.folder;
    context.source = config.source;
    context.iconUrl = config.iconUrl;
    context.openResult = false; // nothing to hand the result to without a desktop session

    printLine(stdout, "Installing ZARNITH " + context.release.version + " (" + context.release.fileName + ") into " +
                          commandLine.folder);

    RunSnapshot snapshot;
    {
        const auto job = std::make_unique<InstallJob>(std::move(context));
        std::size_t reported = 0;
        for (;;) {
            snapshot = job->snapshot();
            // Strictly in plan order: a later step is reported only after every earlier one.
            while (reported < snapshot.steps.size() && snapshot.steps[reported].state == InstallStep::Done) {
                printLine(stdout, "  done: " + snapshot.steps[reported].label);
                ++reported;
            }
            if (snapshot.finished)
                break;
            sleepMilliseconds(50);
        }
    }

    if (snapshot.failed) {
        printLine(stderr, "Failed: " + snapshot.error);
        return 1;
    }
    if (!snapshot.packFile.empty())
        printLine(stdout, "Profile package: " + snapshot.packFile);
    printLine(stdout, "Installed.");
    return 0;
}

} // namespace zarnith
