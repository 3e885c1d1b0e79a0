/*
 * Finds the ZARNITH copies in a launcher's folder and judges one copy against the release list.
 * listInstalled picks a lister by destination; the lister works out which folders to search, lets
 * findCopies search them, and attaches the versions or version id that the launcher's files give,
 * if any. Copies and skip reasons gather in one Installed that is only added to. The Prism,
 * CurseForge and Modrinth listers read versions after a copy turns up, so an instance without
 * ZARNITH brings no complaint about its versions file.
 */
#include "installed/installed.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <system_error>

#include "files/files.h"
#include "installed/server_folder.h"
#include "launchers/launcher_files.h"
#include "release/json_document.h"
#include "release/untrusted_text.h"
#include "release/versions.h"

namespace zarnith {

namespace fs = std::filesystem;

namespace {

// Real minecraftinstance.json files run to half a megabyte; launcher_profiles.json to less.
constexpr std::uintmax_t kMaxLauncherFileBytes = 16u << 20;

// The file's text, or false with a reason; links leading out of root are not followed.
bool readLauncherFile(const fs::path& file, const fs::path& root, std::string& text, catalog::Message& reason)
{
    // Each return of false sets reason first, as the callers show it. is_regular_file follows
    // links, so a link to a file passes it and staysUnder has to decide whether its target is
    // allowed.
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        reason = catalog::msg("it is missing");
        return false;
    }
    if (!staysUnder(root, file)) {
        reason = linkLeadsOut(root);
        return false;
    }
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size > kMaxLauncherFileBytes) {
        reason = catalog::msg("it is too large");
        return false;
    }
    // The file just checked, never a link or a pipe put in its place since.
    std::FILE* handle = openTargetForReading(file);
    if (!handle) {
        reason = catalog::msg("it can't be read");
        return false;
    }
    text.clear();
    char chunk[65536];
    std::size_t got = 0;
    // The size is tested again while reading, since the file can grow after the check above. The
    // loop stops at the first chunk past the limit: 16 MiB is 256 full chunks and passes, while
    // one byte more arrives with the 257th read and turns the result into a failure.
    while (text.size() <= kMaxLauncherFileBytes && (got = std::fread(chunk, 1, sizeof chunk, handle)) > 0)
        text.append(chunk, got);
    const bool failed = std::ferror(handle) != 0 || text.size() > kMaxLauncherFileBytes;
    std::fclose(handle);
    if (failed) {
        reason = catalog::msg("it can't be read");
        return false;
    }
    return true;
}

// The folders directly in `folder`, in name order, leaving out hidden ones (Prism's staging
// folder ".tmp" among them). Links leading out of `root` are reported, not followed.
std::vector<fs::path> placesIn(const fs::path& folder, const fs::path& root, std::vector<Skipped>& skipped)
{
    std::vector<fs::path> places;
    std::error_code ec;
    std::size_t seen = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Hidden entries and plain files count toward the limit too, so it bounds the work done,
        // not the places found. Those found before it are still returned.
        if (++seen > kMaxFolderEntries) {
            skipped.push_back({utf8FromPath(folder), tooManyEntries()});
            break;
        }
        const fs::path path = it->path();
        if (utf8FromPath(path.filename()).starts_with("."))
            continue;
        std::error_code typeError;
        if (!fs::is_directory(path, typeError))
            continue;
        // is_directory followed the link, so a linked folder gets this far and is kept only if its
        // target stays under root.
        if (it->is_symlink(typeError) && !staysUnder(root, path)) {
            skipped.push_back({utf8FromPath(path), linkLeadsOut(root)});
            continue;
        }
        places.push_back(path);
    }
    std::sort(places.begin(), places.end());
    return places;
}

// For listers that know the versions before searching. The instance listers do this step
// themselves, because they read versions only once their list of copies is not empty.
void addCopies(Installed& installed, Destination destination, const fs::path& mods, const fs::path& root,
               const std::string& instance, const PlaceVersions& versions, const std::string& versionId = {})
{
    std::vector<ModCopy> copies;
    findCopies(mods, root, copies, installed.skipped);
    for (ModCopy& copy : copies)
        installed.copies.push_back({destination, instance, versionId, versions, std::move(copy)});
}

// The versions file of an instance that holds a copy; a broken one is reported and the
// versions stay unknown.
template <typename Read>
PlaceVersions placeVersions(const fs::path& file, const fs::path& root, Read read, std::vector<Skipped>& skipped)
{
    // A file that can't be read and one that read() can't make sense of end in the same skipped
    // line, and the copies are still listed, with empty versions. That line's false says no copies
    // are hidden here, so a removal doesn't report the file as left behind.
    std::string text;
    catalog::Message reason;
    if (readLauncherFile(file, root, text, reason)) {
        if (std::optional<PlaceVersions> versions = read(text, reason))
            return *versions;
    }
    // TRANSLATORS: why an instance's versions file was skipped; %1$s says what is wrong with it ("it is missing").
    skipped.push_back({utf8FromPath(file), catalog::msg("%1$s; the versions of its instance are unknown", reason), false});
    return {};
}

void listFolder(const fs::path& folder, Installed& installed)
{
    addCopies(installed, Destination::OtherFolder, folder, folder, {}, {});
}

// A server's mods, with the versions of its Fabric launcher (or of its vanilla jar).
void listServer(const fs::path& folder, Installed& installed)
{
    const ServerFolder server = readServerFolder(folder);
    PlaceVersions versions;
    // With only a vanilla jar to go by, the game version is set and the loader fields keep their
    // defaults.
    if (server.minecraft)
        versions.minecraft = *server.minecraft;
    if (server.launcher) {
        versions.loader = "fabric";
        versions.loaderVersion = server.launcher->loader;
    }
    addCopies(installed, Destination::Server, folder / "mods", folder, {}, versions);
}

// Game folders are collected first and searched afterwards, so one named by both profile lists, or
// by a list and the fixed name "zarnith", is searched once. Searched twice, it would put each of
// its jars in the result twice.
void listMinecraft(const fs::path& folder, Installed& installed)
{
    // Each game folder once, with the version id of the installation that uses it.
    struct GameFolder {
        fs::path path;
        std::string versionId;
    };
    std::vector<GameFolder> games{{folder, {}}};
    for (const char* name : {"launcher_profiles.json", "launcher_profiles_microsoft_store.json"}) {
        const fs::path file = folder / name;
        std::error_code ec;
        if (!fs::exists(file, ec))
            continue;
        std::string text;
        catalog::Message reason;
        std::optional<formats::LauncherEntry> entry;
        if (readLauncherFile(file, folder, text, reason))
            entry = formats::zarnithLauncherEntry(text, reason);
        // An empty reason is taken to mean that the list simply has no such installation, which
        // needs no report. Otherwise the path recorded here must stay spelled as folder / name:
        // removeLauncherEntries looks for that same string to know which lists to leave alone.
        if (!entry) {
            if (!reason.empty())
                installed.skipped.push_back({utf8FromPath(file), std::move(reason)});
            continue;
        }
        fs::path game = folder;
        if (!entry->gameDir.empty()) {
            game = folder / pathFromUtf8(entry->gameDir); // an absolute one replaces the folder
            if (!fs::is_directory(game, ec))
                continue;
            if (!staysUnder(folder, game)) {
                // TRANSLATORS: why a game folder was skipped; %1$s is the Minecraft Launcher's folder.
                installed.skipped.push_back(
                    {utf8FromPath(game), catalog::msg("the ZARNITH installation's game folder lies outside %1$s",
                                                      utf8FromPath(folder))});
                continue;
            }
        }
        bool known = false;
        // equivalent compares the folders themselves, not their spelling, so a link or a path with
        // ".." in it still matches. The first version id is kept: if both lists name one new
        // folder, with ids A and B, it goes in with A and the second round leaves A in place.
        for (GameFolder& seen : games) {
            std::error_code same;
            if (fs::equivalent(seen.path, game, same)) {
                known = true;
                if (seen.versionId.empty())
                    seen.versionId = entry->versionId;
            }
        }
        if (!known)
            games.push_back({game, entry->versionId});
    }
    // The game folder the installer gives its installation, also once the player deleted the
    // installation in the launcher: its copies are still ZARNITH's to list and remove.
    const fs::path own = folder / "zarnith";
    std::error_code ec;
    if (fs::is_directory(own, ec)) {
        bool known = false;
        for (const GameFolder& seen : games) {
            std::error_code same;
            known = known || fs::equivalent(seen.path, own, same);
        }
        if (!known)
            games.push_back({own, {}});
    }
    for (const GameFolder& game : games)
        addCopies(installed, Destination::MinecraftLauncher, game.path / "mods", folder, {}, {}, game.versionId);
}

void listPrism(const fs::path& folder, Installed& installed)
{
    const fs::path instances = prismInstancesFolder(folder);
    // The instances folder is the root when picking instances, but each instance is the root for
    // its own files, so an mmc-pack.json that links into a neighbouring instance is refused.
    for (const fs::path& instance : placesIn(instances, instances, installed.skipped)) {
        std::error_code ec;
        // The game folder as the install picks it.
        const bool dotted = fs::is_directory(instance / ".minecraft", ec) && !fs::exists(instance / "minecraft", ec);
        const fs::path mods = instance / (dotted ? ".minecraft" : "minecraft") / "mods";
        std::vector<ModCopy> copies;
        findCopies(mods, instance, copies, installed.skipped);
        if (copies.empty())
            continue;
        const PlaceVersions versions =
            placeVersions(instance / "mmc-pack.json", instance, formats::prismPackVersions, installed.skipped);
        // removeZarnith compares this instance name with the one it is given, so it has to stay
        // the bare folder name.
        for (ModCopy& copy : copies)
            installed.copies.push_back(
                {Destination::PrismLauncher, utf8FromPath(instance.filename()), {}, versions, std::move(copy)});
    }
}

void listCurseForge(const fs::path& folder, Installed& installed)
{
    for (const fs::path& instance : placesIn(folder / "Instances", folder, installed.skipped)) {
        std::vector<ModCopy> copies;
        findCopies(instance / "mods", folder, copies, installed.skipped);
        if (copies.empty())
            continue;
        const PlaceVersions versions = placeVersions(instance / "minecraftinstance.json", folder,
                                                     formats::curseForgeVersions, installed.skipped);
        for (ModCopy& copy : copies)
            installed.copies.push_back(
                {Destination::CurseForge, utf8FromPath(instance.filename()), {}, versions, std::move(copy)});
    }
}

void listModrinth(const fs::path& folder, Installed& installed)
{
    std::optional<std::map<std::string, PlaceVersions>> profiles; // read once, when a copy is found
    for (const fs::path& profile : placesIn(folder / "profiles", folder, installed.skipped)) {
        std::vector<ModCopy> copies;
        findCopies(profile / "mods", folder, copies, installed.skipped);
        if (copies.empty())
            continue;
        // The map is created before the database is tried, so a failed read counts as done too: it
        // is reported once, and later profiles go on with an empty map.
        if (!profiles) {
            profiles.emplace();
            catalog::Message error;
            const fs::path database = folder / "app.db";
            if (!staysUnder(folder, database)) {
                // TRANSLATORS: why the Modrinth App's database was skipped; %1$s is the app's folder.
                installed.skipped.push_back(
                    {utf8FromPath(database),
                     catalog::msg("it is missing or a link that leads out of %1$s; versions unknown", utf8FromPath(folder)),
                     false});
            } else if (!modrinthProfiles(database, *profiles, error)) {
                // TRANSLATORS: %1$s says what is wrong with the Modrinth App's database.
                installed.skipped.push_back({utf8FromPath(database), catalog::msg("%1$s; versions unknown", error), false});
                // A failed read may have filled part of the map; clearing it keeps the result in
                // line with the reported "versions unknown".
                profiles->clear();
            }
        }
        const std::string name = utf8FromPath(profile.filename());
        const auto known = profiles->find(name);
        const PlaceVersions versions = known != profiles->end() ? known->second : PlaceVersions{};
        for (ModCopy& copy : copies)
            installed.copies.push_back({Destination::ModrinthApp, name, {}, versions, std::move(copy)});
    }
}

} // namespace

Installed listInstalled(const Launcher& launcher)
{
    Installed installed;
    const fs::path folder = pathFromUtf8(launcher.folder);
    std::error_code ec;
    if (launcher.folder.empty() || !fs::is_directory(folder, ec))
        return installed;
    switch (launcher.destination) {
    case Destination::MinecraftLauncher:
        listMinecraft(folder, installed);
        break;
    case Destination::CurseForge:
        listCurseForge(folder, installed);
        break;
    case Destination::ModrinthApp:
        listModrinth(folder, installed);
        break;
    case Destination::PrismLauncher:
        listPrism(folder, installed);
        break;
    case Destination::OtherFolder:
        listFolder(folder, installed);
        break;
    case Destination::Server:
        listServer(folder, installed);
        break;
    }
    return installed;
}

const char* copyStateName(CopyState state)
{
    switch (state) {
    case CopyState::Intact: return "intact";
    case CopyState::Changed: return "changed";
    case CopyState::Unlisted: return "unlisted";
    case CopyState::Unverified: return "unverified";
    case CopyState::Unreadable: break;
    }
    return "unreadable";
}

CopyState copyState(const ModCopy& copy, const std::string& sha256, const std::vector<ReleaseFile>* releases,
                    std::string_view profileId)
{
    // Readability comes first: a copy that can't be read is Unreadable even when there is no
    // release list either.
    if (!copy.readable())
        return CopyState::Unreadable;
    if (!releases)
        return CopyState::Unverified;
    bool listed = false;
    // A version can be listed more than once for a profile, so a mismatch only notes that it is
    // listed and the search goes on. With entries of 100 and 120 bytes, a copy of 120 bytes fails
    // the first and is Intact at the second if the digest agrees as well. An empty digest matches
    // no entry.
    for (const ReleaseFile& release : *releases) {
        if (release.profileId != profileId || release.version != copy.version)
            continue;
        listed = true;
        if (!sha256.empty() && release.sha256 == sha256 && release.sizeBytes == copy.size)
            return CopyState::Intact;
    }
    return listed ? CopyState::Changed : CopyState::Unlisted;
}

} // namespace zarnith
