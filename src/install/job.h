#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalog/catalog.h"
#include "files/files.h"
#include "files/folder_lock.h"
#include "cache/download_cache.h"
#include "installed/copies.h"
#include "install/packs.h"
#include "install/plan.h"
#include "net/http.h"
#include "install/run.h"
#include "release/release_list.h"

namespace zarnith {

class Sha256Worker;

// The real installation: plans the steps and runs them one by one on its own worker thread.
// Progress lives behind `mutex` so the owner's thread can take a snapshot at any time.
// The worker refers to the job, so a job is never moved or copied.
class InstallJob final : public InstallRun {
public:
    struct Context {
        ReleaseFile release;   // may be replaced by the ReadManifest step
        InstallChoice choice;
        ManifestSource source; // where to re-read the release list
        std::string iconUrl;   // "data:image/png;base64,..." for the launcher profile
        std::function<bool(const std::string& url)> openUrl; // the host's URL opener; may be empty
        bool openResult = false; // the hand-off may open things
        // The release was picked from a list read a moment ago (the headless run reads it just
        // before): the ReadManifest step takes it as it is instead of reading the list again.
        bool listJustRead = false;
        bool listSigned = false; // with listJustRead: that list was signed by a trusted key
        // Take a jar already checked from the user's download cache, and keep the one downloaded
        // there (off for --no-cache, and unless an owner turns it on).
        bool useCache = false;
        // No network at all: the jar must be in the cache and Fabric's answers kept.
        bool offline = false;
        // A jar the player already has (UTF-8 path), whose digest and size the list gives for the
        // release: the Download step takes it instead of downloading. Empty: downloaded.
        std::string localJar;
    };

    explicit InstallJob(Context context);
    ~InstallJob() override; // cancels, then joins the worker
    InstallJob(const InstallJob&) = delete;
    InstallJob& operator=(const InstallJob&) = delete;

    void update(double now) override; // progress comes from the worker
    RunSnapshot snapshot() const override;
    void cancel() override;
    // Returns once the run has finished or `timeout` has passed, so that a waiting caller
    // sees the end at once rather than at its next poll.
    void waitUntilFinished(std::chrono::milliseconds timeout) const;

private:
    void run();
    void setFraction(float fraction, catalog::Message status, std::uint64_t done = 0, std::uint64_t total = 0);
    // Marks the run finished and failed with `message` (under the mutex).
    void fail(catalog::Message message);

    // Steps. Each runs on the worker, returns true on success and otherwise leaves a
    // user-facing message in `error`.
    bool execute(const InstallStep& step, catalog::Message& error);
    bool readManifest(catalog::Message& error);
    bool download(catalog::Message& error);
    // Makes the files the jar goes into (the jar's temporary, or the package's).
    bool openTargets(catalog::Message& error);
    // One chunk of the jar into its files and the digest; false, with the reason in `saveError`,
    // when a file refused it.
    bool takeChunk(const char* data, std::size_t count, Sha256Worker& hasher, catalog::Message& saveError);
    enum class CacheRead { Taken, Corrupt, Failed };
    // A copy at `path` (the cache's, or the player's own) into the jar's files, as a download
    // would; Corrupt, with no digest, when it is not the release's file.
    CacheRead takeFile(const std::filesystem::path& path, catalog::Message& error);
    enum class JarSource { Network, Cache, LocalFile };
    void labelDownload(JarSource source);
    bool verify(catalog::Message& error);
    bool placeJar(const std::string& folder, catalog::Message& error);
    // Update in place: reads the profile's versions and name; false, with the reason, when the
    // release doesn't fit it.
    bool profileFits(catalog::Message& error);
    // Records which ZARNITH the jar about to go into `directory` replaces (under the mutex).
    void noteReplaced(const std::vector<ModCopy>& copies);
    // Where the download waits for its check: beside the jar's final place when that is known
    // before the download, otherwise beside what the jar goes into.
    std::filesystem::path downloadTarget() const;
    // Puts the checked jar at `target`, once: a rename on the same file system, else a copy.
    bool writeJar(const std::filesystem::path& target, catalog::Message& error);
    // Takes the lock of the folder the steps write into; false (with the error) when the run must stop.
    bool lockFolder(std::optional<FolderLock>& folderLock, catalog::Message& error);
    // Sets `loaderVersion` once; the launcher steps call it first.
    bool chooseLoader(catalog::Message& error);
    // The steps that need the loader take it through here: what the loader's thread found, or
    // (without that thread) chooseLoader.
    bool loaderResolved(catalog::Message& error);
    // Fabric's launcher profile for the chosen loader, into `fabricProfile`.
    bool fetchFabricProfile(catalog::Message& error);
    // One of Fabric's answers for `path` into `body`, kept in the cache as `keptName`; the kept
    // one when Fabric can't be reached. False with the response when there is neither.
    bool askFabric(const std::string& path, const std::string& keptName, std::string& body, net::Response& response);
    bool fabricVersion(catalog::Message& error);
    bool launcherProfile(catalog::Message& error);
    bool prismInstance(catalog::Message& error);
    bool buildPack(catalog::Message& error);
    // Every destination that needs the loader has it resolved on a thread of its own while the jar
    // arrives (for the Minecraft Launcher with Fabric's profile): the network's waits overlap, and
    // the steps keep their order and messages. The packages' index is their first member and
    // names the loader, so the package's first bytes wait for it.
    bool needsLoader() const;
    void startLoader();
    bool waitForLoader() const; // false when cancelled while waiting
    void joinLoader();
    std::string packIndex() const; // empty when the release's texts aren't UTF-8
    bool beginPack(catalog::Message& error);
    bool packBytes(const char* data, std::size_t size, catalog::Message& error);
    // Removes a download or package that was not placed, and joins the loader's thread.
    void dropDownload();
    bool handOff(catalog::Message& error);
    // A dedicated server (server_steps.cpp).
    bool serverWorld(catalog::Message& error);
    bool serverModFits(catalog::Message& error); // the checked jar is no client-only mod
    bool serverLauncher(catalog::Message& error);
    bool startScripts(catalog::Message& error);
    bool acceptEula(catalog::Message& error);
    bool checkJava(catalog::Message& error);

    // Written by the worker only (the release also under `mutex`, as the snapshot reads it).
    Context context;
    std::atomic<bool> cancelRequested{false};
    // Worker only. The downloaded jar waits in a temporary file until it is checked and placed.
    std::optional<TempFile> jar;
    std::filesystem::path jarTarget; // the name the temporary stands for
    std::filesystem::path placedJar; // where writeJar put it
    std::uint64_t jarSize = 0;
    std::string jarSha256;       // lower-case hex digest
    std::optional<DownloadCache> cache; // set when the run uses the cache and it can be named
    std::optional<TempFile> cacheEntry; // the download's copy for the cache, until it is checked
    // Packages: written by the download, finished and named by buildPack; empty when none can be
    // made (buildPack then says why).
    std::optional<PackageWriter> pack;
    // Set by the loader's thread, or by the worker once that thread is settled or joined.
    std::string loaderVersion;   // empty until chosen
    catalog::Message loaderError; // why the loader could not be chosen
    std::string fabricProfile;    // Minecraft Launcher: Fabric's profile text, fetched beside the jar
    catalog::Message fabricProfileError; // why it could not be fetched
    std::thread loaderThread;
    std::future<void> loaderSettled;
    std::string fabricProfileId; // id of Fabric's launcher version profile
    std::string prismModsFolder; // UTF-8: the Prism instance's real mods folder
    std::filesystem::path inPlaceMods; // the mods folder of the profile updated in place
    bool folderLocked = false;   // this run holds the lock of the folder it writes into

    mutable std::mutex mutex;
    mutable std::condition_variable finishedSignal;
    std::vector<InstallStep> steps;
    float fraction = 0.0f;
    catalog::Message status;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
    bool finished = false;
    bool failed = false;
    catalog::Message error;
    std::string packFile; // UTF-8
    bool opened = false;
    catalog::Message notice;
    std::string replacedVersion;
    bool repaired = false;
    std::string updatedProfile;
    bool listSigned = false;
    // A server's last lines: the scripts kept as the owner wrote them, the Java, the EULA.
    std::vector<catalog::Message> keptScripts;
    catalog::Message javaLine;
    catalog::Message eulaLine;
    std::vector<catalog::Message> left;

    std::thread worker; // last: starts after every field above is ready
};

} // namespace zarnith
