// The steps of a dedicated server's installation: a Fabric server in a folder that may already
// hold a vanilla or Fabric server with its worlds, which must come out of it unchanged.
#include <filesystem>
#include <system_error>

#include "format/format.h"
#include "installed/copies.h"
#include "install/fabric.h"
#include "files/files.h"
#include "launchers/java_check.h"
#include "install/job.h"
#include "launchers/program_output.h"
#include "installed/server_folder.h"
#include "install/server_scripts.h"
#include "files/zip_reader.h"
#include "net/failure_text.h"
#include "net/http.h"
#include "release/mojang_meta.h"

namespace zarnith {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kLauncherLimit = 16u << 20;
constexpr std::size_t kPropertiesLimit = 64u << 10;

} // namespace

bool InstallJob::serverWorld(catalog::Message& stepError)
{
    const ServerFolder folder = readServerFolder(pathFromUtf8(context.choice.folder));
    const std::string& wanted = context.release.minecraft;
    if (!folder.hasWorld || (folder.minecraft && *folder.minecraft == wanted) || context.choice.allowVersionChange)
        return true;
    if (folder.minecraft)
        // TRANSLATORS: %1$s is a world's folder name, %2$s and %4$s Minecraft versions, %3$s ZARNITH's version.
        // --allow-version-change stays as it is.
        stepError = catalog::msg("The world %1$s in this folder is for Minecraft %2$s, and ZARNITH %3$s is for "
                                 "Minecraft %4$s. Minecraft converts a world to a newer version only one way. Back "
                                 "the world up, then run again with --allow-version-change. Nothing was changed.",
                                 folder.worldName, *folder.minecraft, format::versionCore(context.release.version), wanted);
    else
        // TRANSLATORS: %1$s is a world's folder name, %2$s ZARNITH's version, %3$s a Minecraft version.
        stepError = catalog::msg("The Minecraft version of the world %1$s in this folder can't be told, and ZARNITH %2$s "
                                 "is for Minecraft %3$s. Minecraft converts a world to a newer version only one way. "
                                 "Back the world up, then run again with --allow-version-change. Nothing was changed.",
                                 folder.worldName, format::versionCore(context.release.version), wanted);
    return false;
}

bool InstallJob::serverModFits(catalog::Message& stepError)
{
    formats::ZipBytes archive;
    archive.size = jar->size();
    archive.read = [this](std::uint64_t offset, char* out, std::size_t count) {
        while (count > 0) {
            std::size_t got = 0;
            std::string reason;
            if (!jar->readAt(offset, out, count, got, reason) || got == 0)
                return false;
            offset += got;
            out += got;
            count -= got;
        }
        return true;
    };
    std::string modJson;
    catalog::Message problem;
    if (formats::zipMember(archive, "fabric.mod.json", kMaxModJsonBytes, modJson, problem) != formats::ZipOutcome::Found) {
        if (problem.empty())
            problem = catalog::msg("it has no fabric.mod.json");
        // TRANSLATORS: %1$s says what is wrong with the jar ("it has no fabric.mod.json").
        stepError = catalog::msg("The downloaded ZARNITH can't be read as a Fabric mod (%1$s), so it wasn't installed.",
                                 std::move(problem));
        return false;
    }
    if (formats::runsOnServer(modJson))
        return true;
    stepError = catalog::msg("ZARNITH runs only in the game client, so a server would not load it. Nothing was changed.");
    return false;
}

bool InstallJob::serverLauncher(catalog::Message& stepError)
{
    if (!chooseLoader(stepError))
        return false;
    const fs::path folder = pathFromUtf8(context.choice.folder);
    const ServerFolder server = readServerFolder(folder);
    if (server.launcher && server.launcher->minecraft == context.release.minecraft && server.launcher->loader == loaderVersion)
        return true; // the launcher there already starts this game and loader

    if (context.offline) {
        // TRANSLATORS: "offline" is the --offline option's way of installing.
        stepError = catalog::msg("Fabric's server launcher isn't kept, so a server can't be set up offline.");
        return false;
    }
    net::Options options;
    options.maxBytes = kLauncherLimit;
    options.cancelled = [this] { return cancelRequested.load(); };
    std::string list;
    net::Response response = net::getText(fabricMetaUrl() + "/v2/versions/installer", list, options);
    if (!response.ok) {
        stepError = net::withDetail(net::failureMessage(catalog::msg("Couldn't read Fabric's versions"), response),
                                    net::failureDetail(response));
        return false;
    }
    const std::optional<std::string> installer = formats::stableFabricInstaller(list);
    if (!installer) {
        stepError = catalog::msg("Fabric lists no stable version of its server launcher.");
        return false;
    }
    std::string launcher;
    response = net::get(fabricMetaUrl() + "/v2/versions/loader/" + fabricPathSegment(context.release.minecraft) + "/" +
                            fabricPathSegment(loaderVersion) + "/" + fabricPathSegment(*installer) + "/server/jar",
                        options, [&launcher](const char* data, std::size_t size) {
                            launcher.append(data, size);
                            return true;
                        });
    if (!response.ok) {
        stepError = net::withDetail(net::failureMessage(catalog::msg("Couldn't download Fabric's server launcher"), response),
                                    net::failureDetail(response));
        return false;
    }
    // A jar or nothing: whatever else came would be started by the scripts.
    formats::ZipBytes archive;
    archive.size = launcher.size();
    archive.read = [&launcher](std::uint64_t offset, char* out, std::size_t count) {
        if (offset > launcher.size() || count > launcher.size() - offset)
            return false;
        launcher.copy(out, count, static_cast<std::size_t>(offset));
        return true;
    };
    std::string properties;
    catalog::Message problem;
    if (formats::zipMember(archive, "install.properties", kPropertiesLimit, properties, problem) ==
        formats::ZipOutcome::Refused) {
        // TRANSLATORS: %1$s says what is wrong with the file ("not a ZIP archive").
        stepError = catalog::msg("Fabric's server launcher isn't a jar (%1$s), so it wasn't installed.", std::move(problem));
        return false;
    }
    return writeAtomic(folder / kServerLauncherName, launcher, stepError);
}

bool InstallJob::startScripts(catalog::Message& stepError)
{
    const fs::path folder = pathFromUtf8(context.choice.folder);
    std::vector<catalog::Message> kept;
    for (const ServerScript& script : serverScripts()) {
        const fs::path path = folder / script.fileName;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(path, ec);
        std::string existing;
        catalog::Message readError;
        const bool present = fs::exists(status);
        if (present && (!fs::is_regular_file(status) || !readFile(path, existing, readError) || !isOurScript(existing))) {
            // TRANSLATORS: %1$s is a script's file name, %2$s the command it should run.
            kept.push_back(catalog::msg("%1$s is not one of ours, so it was kept. It should run, from the server's "
                                        "folder: %2$s",
                                        script.fileName, serverCommand(script.kind, scriptMemory(existing))));
            continue;
        }
        const std::string text = scriptText(script.kind, present ? scriptMemory(existing) : std::string());
        if (present && text == existing)
            continue; // the same command: the owner's file stays as it is
        if (!writeAtomic(path, text, stepError, NewFileMode::Executable))
            return false;
    }
    const ServerFolder server = readServerFolder(folder);
    catalog::Message eula;
    if (!server.eulaAccepted && !context.choice.acceptEula)
        // TRANSLATORS: %1$s is the path of eula.txt; --accept-eula and eula=true stay as they are.
        eula = catalog::msg("Minecraft's server starts only once you accept its EULA (https://aka.ms/MinecraftEULA): "
                            "read it, then run again with --accept-eula, or set eula=true in %1$s.",
                            utf8FromPath(folder / "eula.txt"));
    std::lock_guard lock(mutex);
    keptScripts = std::move(kept);
    eulaLine = std::move(eula);
    return true;
}

bool InstallJob::acceptEula(catalog::Message& stepError)
{
    const fs::path folder = pathFromUtf8(context.choice.folder);
    if (readServerFolder(folder).eulaAccepted)
        return true;
    return writeAtomic(folder / "eula.txt",
                       "#By changing the setting below to TRUE you are indicating your agreement to the Minecraft EULA "
                       "(https://aka.ms/MinecraftEULA).\neula=true\n",
                       stepError);
}

bool InstallJob::checkJava(catalog::Message& stepError)
{
    const JavaFound java = findJava();
    std::optional<int> need = formats::javaRequirementMajor(context.release.javaRequirement);
    catalog::Message unknown;
    if (!need && !context.offline) {
        need = mojangJavaNeed(context.release.minecraft, [this] { return cancelRequested.load(); }, unknown);
        if (cancelRequested.load()) {
            stepError = catalog::msg("Installation cancelled. Nothing more was changed.");
            return false;
        }
    }
    const std::string& minecraft = context.release.minecraft;
    const char* start = launch::startCommand();
    catalog::Message line;
    if (java.path.empty() || (java.fromJavaHome && !launch::isRunnableFile(java.path))) {
        if (need)
            // TRANSLATORS: %1$s is a Java version ("21"), %2$s the command that starts the server ("./start.sh").
            line = catalog::msg("This server needs Java %1$s or newer, and no Java was found (JAVA_HOME, PATH). Install "
                                "Java %1$s, then start the server with %2$s.",
                                std::to_string(*need), start);
        else
            // TRANSLATORS: %1$s is a Minecraft version, %2$s why, %3$s the command that starts the server.
            line = catalog::msg("No Java was found (JAVA_HOME, PATH), and which Java Minecraft %1$s needs couldn't be "
                                "checked (%2$s). Install it, then start the server with %3$s.",
                                minecraft, std::move(unknown), start);
    } else if (!java.major) {
        // TRANSLATORS: %1$s is the path of a java program.
        line = need ? catalog::msg("The java at %1$s didn't say which version it is; this server needs Java %2$s or newer.",
                                   java.path, std::to_string(*need))
                    : catalog::msg("The java at %1$s didn't say which version it is, and which Java Minecraft %2$s needs "
                                   "couldn't be checked (%3$s).",
                                   java.path, minecraft, std::move(unknown));
    } else if (!need) {
        // TRANSLATORS: %1$s is the path of a java program, %2$s its version, %3$s a Minecraft version, %4$s why.
        line = catalog::msg("The server will start the java at %1$s (Java %2$s); which Java Minecraft %3$s needs couldn't "
                            "be checked (%4$s).",
                            java.path, std::to_string(*java.major), minecraft, std::move(unknown));
    } else if (*java.major < *need) {
        // TRANSLATORS: %1$s and %3$s are Java versions, %2$s the path of a java program, %4$s the command that
        // starts the server ("./start.sh").
        line = catalog::msg("This server needs Java %1$s or newer; the java at %2$s is Java %3$s. Install Java %1$s, "
                            "then start the server with %4$s.",
                            std::to_string(*need), java.path, std::to_string(*java.major), start);
    } else {
        // TRANSLATORS: %1$s is the path of a java program, %2$s its version, %3$s the command that starts the server.
        line = catalog::msg("The server will start the java at %1$s (Java %2$s), which is new enough. Start it with %3$s.",
                            java.path, std::to_string(*java.major), start);
    }
    std::lock_guard lock(mutex);
    javaLine = std::move(line);
    return true;
}

} // namespace zarnith
