#include "install/job.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "format/ascii.h"
#include "format/format.h"
#include "installed/copies.h"
#include "files/files.h"
#include "files/folder_lock.h"
#include "launchers/launch.h"
#include "install/prism.h"
#include "launchers/launcher_files.h"
#include "files/streamed_files.h"
#include "installed/update_in_place.h"
#include "net/failure_text.h"
#include "net/http.h"
#include "net/sha256_worker.h"
#include "release/latest_release.h"
#include "release/versions.h"

namespace zarnith {

namespace fs = std::filesystem;

namespace {

catalog::Message cancelledMessage() { return catalog::msg("Installation cancelled. Nothing more was changed."); }

catalog::Message noDownloadsFolder()
{
    return catalog::msg("Couldn't find a folder to save the profile in (your Downloads folder).");
}
// Long enough to ride out another run's last writes, short enough not to look stuck.
constexpr double kLockWaitSeconds = 5.0;


bool isRegularFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec); // follows symbolic links
}

// Only reading the list and checking the file leave the destination alone: the download writes
// from its first byte, into a temporary file beside the jar's final place. A server's download
// waits outside its folder, which is touched only once the jar is known to run on a server.
bool writesFiles(InstallStep::Kind kind, const InstallChoice& choice)
{
    if (choice.destination == Destination::Server && (kind == InstallStep::Download || kind == InstallStep::ServerWorld))
        return false;
    return kind != InstallStep::ReadManifest && kind != InstallStep::Verify;
}

// The Modrinth App and CurseForge get a package to import, unless a profile is updated in place.
bool buildsPackage(const InstallChoice& choice)
{
    return (choice.destination == Destination::CurseForge || choice.destination == Destination::ModrinthApp) &&
           !updatesInPlace(choice);
}

// The folder whose contents the destination's steps change. A profile updated in place is locked
// through its launcher's data folder, as a removal from it is, so the two take turns.
std::string lockedFolder(const InstallChoice& choice)
{
    return buildsPackage(choice) ? choice.downloadsFolder : choice.folder;
}

catalog::Message verifyDetail(const std::string& sha256)
{
    return catalog::Message::verbatim("SHA-256 " + sha256.substr(0, 16) + "\u2026");
}

} // namespace

InstallJob::InstallJob(Context context) : context(std::move(context))
{
    steps = planInstall(this->context.release, this->context.choice);
    worker = std::thread(&InstallJob::run, this);
}

InstallJob::~InstallJob()
{
    cancelRequested.store(true);
    if (worker.joinable())
        worker.join();
    joinLoader();
}

void InstallJob::update(double) {}

RunSnapshot InstallJob::snapshot() const
{
    std::lock_guard lock(mutex);
    RunSnapshot snapshot;
    snapshot.steps = steps;
    snapshot.status = status;
    snapshot.finished = finished;
    snapshot.failed = failed;
    snapshot.error = error;
    snapshot.packFile = packFile;
    snapshot.opened = opened;
    snapshot.notice = notice;
    snapshot.bytesDone = bytesDone;
    snapshot.bytesTotal = bytesTotal;
    snapshot.progress = (finished && !failed) ? 1.0f : weightedProgress(steps, fraction);
    snapshot.version = std::string(format::versionCore(context.release.version));
    snapshot.replacedVersion = replacedVersion;
    snapshot.repaired = repaired;
    snapshot.updatedProfile = updatedProfile;
    snapshot.listSigned = listSigned;
    snapshot.closingLines = keptScripts;
    for (const catalog::Message* line : {&javaLine, &eulaLine})
        if (!line->empty())
            snapshot.closingLines.push_back(*line);
    snapshot.left = left;
    return snapshot;
}

void InstallJob::cancel()
{
    cancelRequested.exchange(true);
}

void InstallJob::setFraction(float value, catalog::Message text, std::uint64_t done, std::uint64_t total)
{
    std::lock_guard lock(mutex);
    fraction = value;
    status = std::move(text);
    bytesDone = done;
    bytesTotal = total;
}

void InstallJob::waitUntilFinished(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex);
    finishedSignal.wait_for(lock, timeout, [this] { return finished; });
}

void InstallJob::fail(catalog::Message message)
{
    {
        std::lock_guard lock(mutex);
        failed = true;
        error = std::move(message);
        finished = true;
    }
    finishedSignal.notify_all();
}

void InstallJob::run()
{
    const InstallChoice& choice = context.choice;
    if (choice.destination == Destination::MinecraftLauncher && choice.createInstallation) {
        // The launcher rewrites its list of installations when it closes, dropping ours.
        if (launch::minecraftLauncherRunning()) {
            fail(catalog::msg("The Minecraft Launcher is open. Close it, then install again: it rewrites its list of "
                              "installations when it closes, which would remove ZARNITH's."));
            return;
        }
        const fs::path folder = pathFromUtf8(choice.folder);
        if (!isRegularFile(folder / "launcher_profiles.json") &&
            !isRegularFile(folder / "launcher_profiles_microsoft_store.json")) {
            fail(catalog::msg("The Minecraft Launcher hasn't created its list of installations in this folder yet. Open "
                              "the launcher once, close it, and install again. Nothing was changed."));
            return;
        }
    }
    if (updatesInPlace(choice)) {
        // Checked before anything is fetched, so a wrong name leaves no trace anywhere.
        catalog::Message problem;
        const fs::path dataFolder = pathFromUtf8(choice.folder);
        if (!instanceModsFolder(choice.destination, dataFolder, choice.instance, inPlaceMods, problem) ||
            !profileFits(problem)) {
            fail(std::move(problem));
            return;
        }
    }

    std::size_t count = 0;
    {
        std::lock_guard lock(mutex);
        count = steps.size();
    }
    // Held from the first write to the end, so a second installer into the same folder
    // waits instead of building over this one's half-written files.
    std::optional<FolderLock> folderLock;
    bool lockTried = false;
    for (std::size_t i = 0; i < count; ++i) {
        InstallStep step;
        {
            std::lock_guard lock(mutex);
            steps[i].state = InstallStep::Running;
            fraction = 0.0f;
            status = steps[i].detail;
            bytesDone = 0;
            bytesTotal = 0;
            step = steps[i];
        }
        catalog::Message stepError;
        bool ok = !cancelRequested.load();
        if (ok && !lockTried && writesFiles(step.kind, choice) && !lockedFolder(choice).empty()) {
            lockTried = true;
            ok = lockFolder(folderLock, stepError);
        }
        ok = ok && execute(step, stepError);
        if (!ok) {
            dropDownload(); // an unplaced download goes, with the folders made for it
            // A cancel that arrived during the step explains its failure better than the step can.
            fail(cancelRequested.load() ? cancelledMessage() : std::move(stepError));
            return;
        }
        std::lock_guard lock(mutex);
        steps[i].state = InstallStep::Done;
    }
    dropDownload(); // a copy Prism no longer needs
    {
        std::lock_guard lock(mutex);
        status = catalog::msg("Done");
        finished = true;
    }
    finishedSignal.notify_all();
}

bool InstallJob::lockFolder(std::optional<FolderLock>& folderLock, catalog::Message& stepError)
{
    const std::string folder = lockedFolder(context.choice);
    catalog::Message problem;
    if (context.choice.destination == Destination::Server) {
        // A new server's folder is made only here, once the jar is known to run on a server.
        std::error_code ignored;
        fs::create_directories(pathFromUtf8(folder), ignored);
    }
    const FolderLock::Outcome outcome = FolderLock::acquire(
        pathFromUtf8(folder), kLockWaitSeconds, [this] { return cancelRequested.load(); }, folderLock, problem);
    switch (outcome) {
    case FolderLock::Outcome::Locked:
        folderLocked = true;
        return true;
    case FolderLock::Outcome::Unwritable: // the first write says what the player can do
        return true;
    case FolderLock::Outcome::NoLocks: {
        // Safe without it: every run writes under names of its own and renames only its own
        // whole files. Still worth a line, as two runs then no longer take turns.
        std::lock_guard lock(mutex);
        // TRANSLATORS: %1$s is a folder.
        notice = catalog::msg("Installing without a lock: the file system of %1$s has none.", folder);
        return true;
    }
    case FolderLock::Outcome::Busy:
        stepError = catalog::msg("Another installation is writing to %1$s. Wait for it to finish, then try again.", folder);
        return false;
    case FolderLock::Outcome::Cancelled:
        return false;
    case FolderLock::Outcome::Refused:
        break;
    }
    // TRANSLATORS: %1$s is the lock file's path, %2$s why.
    stepError = catalog::msg("Couldn't lock %1$s (%2$s). Remove it, then install again. Nothing was changed.",
                             utf8FromPath(pathFromUtf8(folder) / FolderLock::kFileName), std::move(problem));
    return false;
}

bool InstallJob::execute(const InstallStep& step, catalog::Message& stepError)
{
    switch (step.kind) {
    case InstallStep::ReadManifest:
        return readManifest(stepError);
    case InstallStep::Download:
        return download(stepError);
    case InstallStep::Verify:
        return verify(stepError);
    case InstallStep::FabricVersion:
        return fabricVersion(stepError);
    case InstallStep::PlaceJar:
        if (updatesInPlace(context.choice)) {
            // Once more under the lock: the profile may have been swapped for a link meanwhile.
            if (!instanceModsFolder(context.choice.destination, pathFromUtf8(context.choice.folder), context.choice.instance,
                                    inPlaceMods, stepError) ||
                !profileFits(stepError))
                return false;
            return placeJar(utf8FromPath(inPlaceMods), stepError);
        }
        return placeJar(context.choice.destination == Destination::PrismLauncher ? prismModsFolder
                                                                                 : modsFolder(context.choice),
                        stepError);
    case InstallStep::LauncherProfile:
        return launcherProfile(stepError);
    case InstallStep::PrismInstance:
        return prismInstance(stepError);
    case InstallStep::BuildPack:
        return buildPack(stepError);
    case InstallStep::HandOff:
        return handOff(stepError);
    case InstallStep::CopyToFolder:
        return placeJar(modsFolder(context.choice), stepError);
    case InstallStep::ServerWorld:
        return serverWorld(stepError);
    case InstallStep::ServerLauncher:
        return serverLauncher(stepError);
    case InstallStep::StartScripts:
        return startScripts(stepError);
    case InstallStep::AcceptEula:
        return acceptEula(stepError);
    case InstallStep::CheckJava:
        return checkJava(stepError);
    }
    stepError = catalog::msg("unknown step");
    return false;
}

bool InstallJob::readManifest(catalog::Message& stepError)
{
    if (context.listJustRead) {
        std::lock_guard lock(mutex);
        listSigned = context.listSigned;
        return true; // read a moment ago: a second read would only cost another wait
    }
    LatestRelease read = fetchLatestRelease(context.source, [this] { return cancelRequested.load(); });
    if (read.outcome == LatestRelease::Outcome::NotRead) {
        stepError = net::withDetail(net::failureMessage(catalog::msg("Couldn't read the release list"), read.response),
                                    net::failureDetail(read.response));
        return false;
    }
    if (read.outcome == LatestRelease::Outcome::Refused) {
        stepError = catalog::msg("%1$s: %2$s.", catalog::msg("Couldn't read the release list"), std::move(read.error));
        return false;
    }
    if (read.outcome == LatestRelease::Outcome::Unusable) {
        // TRANSLATORS: %1$s is the reason, e.g. "the release list is not valid JSON".
        stepError = catalog::msg("The release list can't be used: %1$s.", std::move(read.error));
        return false;
    }
    std::optional<ReleaseFile>& latest = read.release;
    if (!latest) {
        stepError = catalog::msg("The release list has no version of ZARNITH to install right now.");
        return false;
    }
    {
        std::lock_guard lock(mutex);
        listSigned = read.listSigned;
    }
    if (latest->sequence == context.release.sequence && latest->sha256 == context.release.sha256)
        return true;

    // A newer build appeared since start-up: install that one. Only the texts that name the
    // file change; the other steps keep what they were planned with.
    std::lock_guard lock(mutex);
    context.release = std::move(*latest);
    const ReleaseFile& release = context.release;
    for (InstallStep& planned : steps) {
        if (planned.kind == InstallStep::Download) {
            planned.label = catalog::msg("Download ZARNITH %1$s", format::versionCore(release.version));
            planned.detail = catalog::Message::verbatim(release.fileName);
        } else if (planned.kind == InstallStep::Verify) {
            planned.detail = verifyDetail(release.sha256);
        }
    }
    return true;
}

fs::path InstallJob::downloadTarget() const
{
    const InstallChoice& choice = context.choice;
    const fs::path name = pathFromUtf8(context.release.fileName);
    switch (choice.destination) {
    case Destination::MinecraftLauncher:
    case Destination::OtherFolder:
        return pathFromUtf8(modsFolder(choice)) / name; // placing it is then a rename
    case Destination::PrismLauncher:
        // Beside the instances, on the file system the instance lives on.
        return prismInstancesFolder(pathFromUtf8(choice.folder)) / name;
    case Destination::CurseForge:
    case Destination::ModrinthApp:
        if (updatesInPlace(choice))
            return inPlaceMods / name;
        break;
    case Destination::Server: {
        // Outside the server's folder until the jar has been read.
        std::error_code ec;
        const fs::path temporary = fs::temp_directory_path(ec);
        return (ec ? pathFromUtf8(modsFolder(choice)) : temporary) / name;
    }
    }
    return pathFromUtf8(choice.downloadsFolder) / name; // beside the package it goes into
}

bool InstallJob::openTargets(catalog::Message& stepError)
{
    const ReleaseFile& release = context.release;
    jar.reset();
    pack.reset();
    jarSize = 0;
    if (buildsPackage(context.choice)) {
        // The jar goes straight into the package, which stays a temporary file until the jar has
        // been checked. A package name that leads elsewhere gets no file; buildPack says so.
        const fs::path path = pathFromUtf8(packPath(context.choice, release));
        catalog::Message outside;
        if (staysInside(pathFromUtf8(context.choice.downloadsFolder), path, outside)) {
            std::optional<TempFile> file = TempFile::create(path, stepError);
            if (!file)
                return false;
            pack.emplace(std::move(*file));
        }
    } else {
        // The jar goes to disk as it arrives, under a temporary name until it has been checked.
        jarTarget = downloadTarget();
        jar = TempFile::create(jarTarget, stepError);
        if (!jar)
            return false;
    }
    return true;
}

bool InstallJob::takeChunk(const char* data, std::size_t count, Sha256Worker& hasher, catalog::Message& saveError)
{
    if (jar && !jar->write(data, count, saveError))
        return false;
    if (buildsPackage(context.choice) && !packBytes(data, count, saveError))
        return false;
    if (cacheEntry) {
        catalog::Message ignored; // a full or broken cache never fails the installation
        if (!cacheEntry->write(data, count, ignored))
            cacheEntry.reset();
    }
    hasher.update(data, count);
    jarSize += count;
    return true;
}

void InstallJob::labelDownload(JarSource source)
{
    std::lock_guard lock(mutex);
    const std::string_view version = format::versionCore(context.release.version);
    for (InstallStep& planned : steps) {
        if (planned.kind != InstallStep::Download)
            continue;
        switch (source) {
        case JarSource::Network:
            planned.label = catalog::msg("Download ZARNITH %1$s", version);
            break;
        case JarSource::Cache:
            // TRANSLATORS: an install step; %1$s is a version such as 1.0.3.
            planned.label = catalog::msg("Take ZARNITH %1$s from the download cache", version);
            break;
        case JarSource::LocalFile:
            // TRANSLATORS: an install step; %1$s is a version such as 1.0.3; the file is the one given with --jar.
            planned.label = catalog::msg("Take ZARNITH %1$s from the file given", version);
            planned.detail = catalog::Message::verbatim(context.localJar);
            break;
        }
    }
}

InstallJob::CacheRead InstallJob::takeFile(const fs::path& path, catalog::Message& stepError)
{
    const ReleaseFile& release = context.release;
    std::FILE* file = openForReading(path);
    if (file == nullptr)
        return CacheRead::Corrupt;
    const std::uint64_t size = release.sizeBytes;
    const catalog::Message sizeText = format::bytesMessage(size);
    Sha256Worker hasher;
    catalog::Message saveError;
    std::vector<char> chunk(1 << 20);
    bool readFailed = false;
    for (;;) {
        if (cancelRequested.load()) {
            std::fclose(file);
            stepError = cancelledMessage();
            return CacheRead::Failed;
        }
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        if (got == 0) {
            readFailed = std::ferror(file) != 0;
            break;
        }
        // More than the list's size is no copy of the release; the check below says so.
        if (jarSize + got > size) {
            readFailed = true;
            break;
        }
        if (!takeChunk(chunk.data(), got, hasher, saveError)) {
            std::fclose(file);
            stepError = std::move(saveError);
            return CacheRead::Failed;
        }
        const float value = size > 0 ? static_cast<float>(static_cast<double>(jarSize) / static_cast<double>(size)) : 0.0f;
        setFraction(value, catalog::msg("%1$s of %2$s", format::bytesMessage(jarSize), sizeText), jarSize, size);
    }
    std::fclose(file);
    const std::string digest = hasher.finishHex();
    if (readFailed || jarSize != size || digest != release.sha256)
        return CacheRead::Corrupt;
    jarSha256 = digest;
    return CacheRead::Taken;
}

bool InstallJob::download(catalog::Message& stepError)
{
    cacheEntry.reset();
    jarSha256.clear();
    const ReleaseFile& release = context.release;
    const bool package = buildsPackage(context.choice);
    if (package && context.choice.downloadsFolder.empty()) {
        // The package could go nowhere: say so before fetching anything.
        stepError = noDownloadsFolder();
        return false;
    }
    if (context.useCache && !cache)
        cache = DownloadCache::forUser(); // before the loader's thread, which reads it
    if (needsLoader())
        startLoader();
    if (!openTargets(stepError))
        return false;
    if (!context.localJar.empty()) {
        // The player's own file, chosen because its digest is the release's: nothing else is
        // installed, so a file that changed since fails the check, with no download instead.
        labelDownload(JarSource::LocalFile);
        // Anything but the release's bytes leaves the digest empty: the check then refuses it.
        return takeFile(pathFromUtf8(context.localJar), stepError) != CacheRead::Failed;
    }
    if (cache) {
        if (const std::optional<fs::path> kept = cache->find(release.sha256, release.sizeBytes)) {
            labelDownload(JarSource::Cache);
            switch (takeFile(*kept, stepError)) {
            case CacheRead::Taken:
                cache->touch(release.sha256);
                return true;
            case CacheRead::Failed:
                return false;
            case CacheRead::Corrupt:
                // Not the release's file (any more): it goes, and the jar is downloaded.
                cache->remove(release.sha256);
                labelDownload(JarSource::Network);
                setFraction(0.0f, catalog::Message::verbatim(release.fileName));
                if (!openTargets(stepError))
                    return false;
                break;
            }
        }
        cacheEntry = cache->begin(release.sha256, release.sizeBytes);
    }
    if (context.offline) {
        cacheEntry.reset();
        // TRANSLATORS: %1$s is a version; "offline" is the --offline option's way of installing.
        stepError = catalog::msg("ZARNITH %1$s isn't in the download cache, so it can't be installed offline. "
                                 "Install it once with a network first.",
                                 format::versionCore(release.version));
        return false;
    }

    const std::uint64_t size = release.sizeBytes;
    const catalog::Message sizeText = format::bytesMessage(size);
    // Hashing beside the transfer keeps the digest off the download's path.
    Sha256Worker hasher;
    catalog::Message saveError;
    net::Options options;
    options.maxBytes = size; // a server that sends more fails the transfer
    options.cancelled = [this] { return cancelRequested.load(); };
    options.progress = [this, size, &sizeText](std::uint64_t received, std::uint64_t) {
        // The list's size is the one that counts, not what the server announces.
        const float value = size > 0 ? static_cast<float>(static_cast<double>(received) / static_cast<double>(size)) : 0.0f;
        setFraction(value, catalog::msg("%1$s of %2$s", format::bytesMessage(received), sizeText), received, size);
    };
    const net::Response response =
        net::get(release.url, options, [&](const char* data, std::size_t count) {
            return takeChunk(data, count, hasher, saveError);
        });
    if (!response.ok) {
        cacheEntry.reset(); // a download that didn't end leaves nothing in the cache
        if (response.failure == net::Failure::Cancelled)
            stepError = cancelledMessage();
        else if (!saveError.empty())
            stepError = std::move(saveError); // the disk's side of "could not be saved"
        else
            stepError = net::withDetail(net::failureMessage(catalog::msg("Couldn't download ZARNITH"), response),
                                        net::failureDetail(response));
        jar.reset();
        pack.reset();
        return false;
    }
    jarSha256 = hasher.finishHex();
    return true;
}

bool InstallJob::verify(catalog::Message& stepError)
{
    const ReleaseFile& release = context.release;
    const bool package = buildsPackage(context.choice);
    // A package that could not be started is no reason to distrust the jar; buildPack says why.
    if ((jar || package) && jarSize == release.sizeBytes && jarSha256 == release.sha256) {
        // Checked: worth keeping for the next installation of this release.
        if (cache && cacheEntry && cacheEntry->size() == release.sizeBytes)
            cache->keep(std::move(*cacheEntry));
        cacheEntry.reset();
        return context.choice.destination != Destination::Server || serverModFits(stepError);
    }
    cacheEntry.reset();
    jar.reset();
    pack.reset();
    stepError = catalog::msg(
        "The downloaded file doesn't match the release list's checksum, so it wasn't installed. Try again in a moment.");
    return false;
}

void InstallJob::dropDownload()
{
    cacheEntry.reset();
    jar.reset();
    pack.reset();
    joinLoader();
}

bool InstallJob::writeJar(const fs::path& target, catalog::Message& stepError)
{
    if (!jar) {
        if (!placedJar.empty() && target == placedJar)
            return true; // a new Prism instance came with it
        stepError = catalog::msg("couldn't write %1$s (the downloaded file is gone)", utf8FromPath(target));
        return false;
    }
    if (jar->size() != context.release.sizeBytes) { // only ever the release's whole file
        stepError = catalog::msg("couldn't write %1$s (the downloaded file is incomplete)", utf8FromPath(target));
        return false;
    }
    // Written once where it can be: the checked download itself takes the final name.
    const bool placed = target == jarTarget || jar->onFileSystemOf(target)
                            ? jar->commitAs(target, stepError)
                            : writeAtomicFromFile(target, *jar, jarSize, stepError);
    jar.reset();
    if (placed)
        placedJar = target;
    return placed;
}

bool InstallJob::profileFits(catalog::Message& stepError)
{
    const InstallChoice& choice = context.choice;
    const UpdateCandidate profile =
        recordedInstance(choice.destination, pathFromUtf8(choice.folder), choice.instance, context.release);
    {
        std::lock_guard lock(mutex);
        updatedProfile = profile.name;
    }
    if (profile.ready())
        return true;
    // A jar for another game or loader would keep the profile from starting.
    // TRANSLATORS: %1$s is a profile's or instance's name, %2$s the reason ("it is for Minecraft 1.21.4").
    stepError = catalog::msg("ZARNITH can't be updated in place in %1$s: %2$s. Nothing was changed.", profile.name,
                             notReadyReason(profile, context.release));
    return false;
}

void InstallJob::noteReplaced(const std::vector<ModCopy>& copies)
{
    // The copies placing replaces: every ZARNITH of the folder, whatever its file name.
    std::string newest;
    bool sameDiffers = false;
    bool sameFound = false;
    for (const ModCopy& copy : copies) {
        if (!copy.readable())
            continue;
        if (copy.version == context.release.version) {
            sameFound = true;
            const std::optional<std::string> digest = fileSha256(pathFromUtf8(copy.path));
            sameDiffers = sameDiffers || !digest || *digest != context.release.sha256 || copy.size != context.release.sizeBytes;
        } else if (newest.empty() || compareVersions(copy.version, newest) > 0) {
            newest = copy.version;
        }
    }
    // Reinstalling the same release says so, whatever older copies lay beside it.
    const std::string version = sameFound ? context.release.version : newest;
    std::lock_guard lock(mutex);
    replacedVersion = std::string(format::versionCore(version));
    repaired = sameFound && sameDiffers;
}

bool InstallJob::placeJar(const std::string& folder, catalog::Message& stepError)
{
    const fs::path directory = pathFromUtf8(folder);
    const std::string& fileName = context.release.fileName;
    const fs::path target = directory / pathFromUtf8(fileName);
    if (!staysInside(directory, target, stepError))
        return false;

    // The older copies are the jars whose fabric.mod.json says "zarnith", whatever their names:
    // another mod named "zarnith-addon.jar" is not one, and a renamed ZARNITH is (Fabric would
    // refuse to start with two). Listed first, removed after the new jar is in place, so the
    // listing never sees its own removals.
    std::vector<ModCopy> copies;
    std::vector<Skipped> skipped;
    findCopies(directory, directory, copies, skipped);
    if (jar) // a new Prism instance came with its jar, which replaced nothing
        noteReplaced(copies);
    const std::string keep = ascii::lower(fileName);
    std::vector<fs::path> older;
    std::vector<catalog::Message> unreadable;
    for (const ModCopy& copy : copies) {
        const fs::path path = pathFromUtf8(copy.path);
        if (ascii::lower(utf8FromPath(path.filename())) == keep)
            continue; // replaced by the new jar itself
        if (!copy.readable()) {
            // Maybe a damaged ZARNITH, maybe another mod: not ours to remove.
            unreadable.push_back(catalog::msg("%1$s: it can't be read (%2$s)", copy.path, copy.problem));
            continue;
        }
        older.push_back(path);
    }
    // A copy a running game holds could not go, and two copies stop the game: nothing is placed.
    for (const fs::path& path : older) {
        if (heldElsewhere(path)) {
            stepError = heldElsewhereMessage();
            return false;
        }
    }
    if (!writeJar(target, stepError))
        return false;
    for (const fs::path& path : older) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    // A link out of the folder is not followed, and a folder too full is looked at in part: what
    // they hold stays unknown, and stays.
    for (Skipped& place : skipped)
        if (place.mayHoldCopies)
            unreadable.push_back(catalog::msg("%1$s: %2$s", place.path, std::move(place.reason)));
    std::lock_guard lock(mutex);
    left = std::move(unreadable);
    return true;
}

} // namespace zarnith
