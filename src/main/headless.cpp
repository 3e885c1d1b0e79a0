#include "main/headless.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <memory>
#include <optional>
#include <string>

#include "catalog/catalog.h"
#include "installed/copies.h"
#include "files/files.h"
#include "format/format.h"
#include "install/job.h"
#include "launchers/launchers.h"
#include "installed/update_in_place.h"
#include "main/config.h"
#include "main/console.h"
#include "main/interruption.h"
#include "main/progress_line.h"
#include "main/terminal_text.h"
#include "net/failure_text.h"
#include "net/http.h"
#include "release/latest_release.h"
#include "release/release_list.h"

namespace zarnith {

namespace {

// Why the kept list is used, and how old it is.
catalog::Message keptListLine(const LatestRelease& latest)
{
    using namespace std::chrono;
    const std::int64_t now = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    // TRANSLATORS: %1$s is why the list couldn't be read ("couldn't reach example.com. ..."), %2$s its age ("3 days ago", "today").
    return catalog::msg("The release list couldn't be read (%1$s); using the one from %2$s.",
                        net::failureReason(latest.response), format::daysAgo(latest.keptAt, now));
}

// Lines go out as they happen, so a log or a pipe shows progress live. Most lines carry text
// from outside (the release list, servers, file names); none may steer the terminal.
void printLine(std::FILE* stream, const std::string& line)
{
    std::fputs(escapeControls(line).c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// TRANSLATORS: the last line of a failed headless installation; %1$s says what went wrong.
std::string failedLine(std::string_view failure) { return catalog::tr("Failed: %1$s", failure); }

// A failure sentence with its technical detail, if any, after it on the same line.
std::string failureLine(std::string_view sentence, std::string_view detail)
{
    if (detail.empty())
        return std::string(sentence);
    // TRANSLATORS: a sentence (%1$s) followed by details about it (%2$s), such as a failure and the
    // system's own words for it.
    return catalog::tr("%1$s (%2$s)", sentence, detail);
}

// An indented line that adds something worth knowing; `note` is a text or a message.
template <class Note>
std::string noteLine(const Note& note)
{
    // TRANSLATORS: %1$s is a sentence the headless installation adds to its lines.
    return "  " + catalog::tr("note: %1$s", note);
}

// The profiles a package build passes by: worth a line each, as the player may have meant one.
void reportCandidates(const CommandLine& commandLine, Destination destination, const ReleaseFile& release)
{
    if (destination != Destination::ModrinthApp && destination != Destination::CurseForge)
        return;
    const Launcher launcher = detectLaunchers(commandLine.home)[static_cast<int>(destination)];
    if (!launcher.found)
        return;
    std::string ready;
    for (const UpdateCandidate& candidate : updateCandidates(launcher, release)) {
        if (!candidate.ready()) {
            // TRANSLATORS: %1$s is a profile's or instance's name, %2$s why it can't be updated.
            printLine(stdout, noteLine(catalog::msg("ZARNITH is already in %1$s, which can't be updated in place: %2$s.",
                                                    candidate.instance, notReadyReason(candidate, release))));
            continue;
        }
        ready += (ready.empty() ? "" : ", ") + candidate.instance;
    }
    if (ready.empty())
        return;
    // TRANSLATORS: %1$s is a list of names; --instance NAME stays as it is.
    const catalog::Message names =
        destination == Destination::ModrinthApp
            ? catalog::msg("ZARNITH is already in these profiles: %1$s. Add --instance NAME to update one in place.", ready)
            : catalog::msg("ZARNITH is already in these instances: %1$s. Add --instance NAME to update one in place.", ready);
    printLine(stdout, noteLine(names));
}

enum class JarCheck { Listed, Unreadable, Unlisted };

// The player's own jar is installed only as a release of the list: the newest entry for the
// profile with its digest and size.
JarCheck releaseOfJar(const std::string& jar, const LatestRelease& latest, const std::string& profileId,
                      std::optional<ReleaseFile>& release)
{
    const std::filesystem::path file = pathFromUtf8(jar);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    const std::optional<std::string> digest = ec ? std::nullopt : fileSha256(file);
    if (!digest)
        return JarCheck::Unreadable;
    const ReleaseFile* match = nullptr;
    for (const ReleaseFile& entry : latest.releases) {
        if (entry.profileId == profileId && entry.sha256 == *digest && entry.sizeBytes == size &&
            (match == nullptr || entry.sequence > match->sequence))
            match = &entry;
    }
    if (match == nullptr)
        return JarCheck::Unlisted;
    release = *match;
    return JarCheck::Listed;
}

} // namespace

int runHeadless(const CommandLine& commandLine)
{
    // A reader that goes away (`| head -1`) must not end the installation halfway: the line is
    // lost and the run carries on.
    keepRunningWhenReaderLeaves();
    catchInterruptions();
    const AppConfig config = makeConfig(commandLine, false);
    const std::optional<Destination> destination = targetFromName(commandLine.installTo);
    if (!destination) {
        // The command line is checked before we get here; this only guards a direct caller.
        printLine(stderr, catalog::tr("--install-to needs a destination (minecraft, curseforge, modrinth, prism, folder, server) and --folder"));
        return 2;
    }

    ProgressLine progressLine(stdout, stderr);
    progressLine.show(catalog::tr("Reading the release list"));
    LatestRelease latest = fetchLatestRelease(config.source, interrupted);
    progressLine.erase();
    if (interrupted()) {
        printLine(stderr, failedLine(catalog::tr("Installation cancelled. Nothing more was changed.")));
        endByInterruption();
    }
    if (!commandLine.jar.empty() && (latest.outcome == LatestRelease::Outcome::Found ||
                                     latest.outcome == LatestRelease::Outcome::NoneForProfile)) {
        switch (releaseOfJar(commandLine.jar, latest, config.source.profileId, latest.release)) {
        case JarCheck::Listed:
            latest.outcome = LatestRelease::Outcome::Found;
            break;
        case JarCheck::Unreadable:
            // TRANSLATORS: %1$s is the file given with --jar.
            printLine(stderr, catalog::tr("Couldn't read %1$s.", commandLine.jar));
            return 1;
        case JarCheck::Unlisted:
            printLine(stderr, catalog::tr("This file isn't a ZARNITH release: its SHA-256 is in no release list."));
            return 1;
        }
    }
    switch (latest.outcome) {
    case LatestRelease::Outcome::Found:
        break;
    case LatestRelease::Outcome::NotRead:
        if (latest.noKeptList) {
            // TRANSLATORS: %1$s is the release list's address; "offline" is the --offline option's way of installing.
            printLine(stderr, catalog::tr("No release list from %1$s is kept, so nothing can be installed offline. "
                                          "Install once with a network first.",
                                          config.source.url));
            return 1;
        }
        printLine(stderr, failureLine(net::failureMessage(catalog::msg("Couldn't read the release list"), latest.response).str(),
                                      net::failureDetail(latest.response)));
        return 1;
    case LatestRelease::Outcome::Refused:
        printLine(stderr, catalog::tr("%1$s: %2$s.", catalog::msg("Couldn't read the release list"), latest.error));
        return 1;
    case LatestRelease::Outcome::Unusable:
        // TRANSLATORS: %1$s says what is wrong with the release list.
        printLine(stderr, catalog::tr("No release to install: %1$s", latest.error));
        return 1;
    case LatestRelease::Outcome::NoneForProfile:
        printLine(stderr, catalog::tr("No release to install: %1$s", catalog::msg("the list has none")));
        return 1;
    }
    std::optional<ReleaseFile>& release = latest.release;
    if (latest.fromKeptList && !commandLine.offline)
        printLine(stdout, keptListLine(latest).str());

    const Launcher launcher = inspectFolder(*destination, commandLine.folder);
    InstallJob::Context context;
    context.release = std::move(*release);
    context.choice.destination = launcher.destination;
    context.choice.folder = launcher.folder;
    context.choice.found = launcher.found;
    context.choice.createInstallation = !commandLine.noProfile;
    context.choice.ownGameFolder = !commandLine.noProfile;
    // With an instance, --folder is the launcher's data folder that holds it.
    context.choice.instance = commandLine.instance;
    context.choice.acceptEula = commandLine.acceptEula;
    context.choice.allowVersionChange = commandLine.allowVersionChange;
    // Profile packages go next to everything else this run writes.
    context.choice.downloadsFolder = commandLine.folder;
    context.source = config.source;
    context.iconUrl = config.iconUrl;
    context.openResult = false; // nothing to hand the result to without a desktop session
    context.listJustRead = true; // the job installs what was just read instead of reading it again
    context.listSigned = latest.listSigned;
    context.useCache = !commandLine.noCache;
    context.offline = commandLine.offline;
    context.localJar = commandLine.jar; // already checked against the list

    // TRANSLATORS: %1$s is the version, %2$s the jar's file name, %3$s the folder.
    printLine(stdout, catalog::tr("Installing ZARNITH %1$s (%2$s) into %3$s", context.release.version,
                                  context.release.fileName, commandLine.folder));
    if (commandLine.instance.empty())
        reportCandidates(commandLine, launcher.destination, context.release);

    RunSnapshot snapshot;
    {
        const auto job = std::make_unique<InstallJob>(std::move(context));
        std::size_t reported = 0;
        bool cancelled = false;
        bool noticed = false;
        for (;;) {
            if (!cancelled && interrupted()) {
                job->cancel(); // the job stops its transfer or lock wait and removes what it wrote
                cancelled = true;
            }
            snapshot = job->snapshot();
            if (!noticed && !snapshot.notice.empty()) {
                progressLine.erase();
                printLine(stdout, noteLine(snapshot.notice));
                noticed = true;
            }
            // Strictly in plan order: a later step is reported only after every earlier one.
            while (reported < snapshot.steps.size() && snapshot.steps[reported].state == InstallStep::Done) {
                progressLine.erase(); // stdout may be the same terminal
                // TRANSLATORS: an indented line for each finished step; %1$s is the step.
                printLine(stdout, "  " + catalog::tr("done: %1$s", snapshot.steps[reported].label));
                ++reported;
            }
            if (snapshot.finished)
                break;
            progressLine.update(snapshot);
            job->waitUntilFinished(std::chrono::milliseconds(50));
        }
    }

    progressLine.erase();
    // The job is gone and so is every temporary it wrote; what it reached is reported as it is
    // (a last step that was already writing finishes) before an interruption ends the program.
    if (snapshot.failed) {
        const net::MessageTexts error = net::splitDetail(snapshot.error);
        printLine(stderr, failedLine(failureLine(error.text, error.detail)));
    } else {
        if (!snapshot.packFile.empty())
            // TRANSLATORS: %1$s is the path of the profile package the installation built.
            printLine(stdout, catalog::tr("Profile package: %1$s", snapshot.packFile));
        printLine(stdout, catalog::tr("Installed."));
        if (!snapshot.updatedProfile.empty())
            printLine(stdout, updatedInPlaceText(launcher.destination, snapshot.updatedProfile).str());
        if (const std::string replaced = replacedText(snapshot.replacedVersion, snapshot.repaired, snapshot.version).str();
            !replaced.empty())
            printLine(stdout, replaced);
        for (const catalog::Message& line : snapshot.left)
            printLine(stdout, "  " + catalog::tr("left: %1$s", line));
        if (snapshot.listSigned)
            printLine(stdout, catalog::tr("The release list was signed by ZARNITH's key."));
        for (const catalog::Message& line : snapshot.closingLines)
            printLine(stdout, line.str());
    }
    if (interrupted())
        endByInterruption();
    return snapshot.failed ? 1 : 0;
}

} // namespace zarnith
