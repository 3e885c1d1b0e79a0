#include "install/packs.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "format/format.h"
#include "files/files.h"
#include "install/job.h"
#include "files/zip_writer.h"
#include "release/json_document.h"

namespace zarnith {

PackageWriter::PackageWriter(TempFile temp)
    : file(std::move(temp)),
      zip([this](const char* data, std::size_t size) { return file.write(data, size, writeError); },
          [this](std::uint64_t offset, const char* data, std::size_t size) {
              // One small field inside bytes this file wrote itself, seldom more than a page back.
              return file.writeAt(offset, data, size, writeError);
          })
{
}

bool PackageWriter::failure(catalog::Message& error, catalog::Message reason)
{
    // TRANSLATORS: %1$s is a file's path, %2$s the reason.
    error = !writeError.empty() ? writeError
                                : catalog::msg("couldn't write %1$s (%2$s)", utf8FromPath(file.target()), std::move(reason));
    return false;
}

bool PackageWriter::begin(std::string indexName, std::string_view index, std::string jarName, std::uint64_t jarSize,
                          catalog::Message& error)
{
    began = true;
    if (!zip.add(std::move(indexName), index) || !zip.beginMember(std::move(jarName), jarSize))
        return failure(error, catalog::msg("the archive refused its first members"));
    return true;
}

bool PackageWriter::addJar(const char* data, std::size_t size, catalog::Message& error)
{
    return zip.addData(data, size) || failure(error, catalog::msg("the jar is longer than the release list says"));
}

bool PackageWriter::commit(catalog::Message& error)
{
    if (!zip.endMember() || !zip.finish())
        return failure(error, catalog::msg("the jar is shorter than the release list says"));
    return file.commit(error);
}

bool InstallJob::needsLoader() const
{
    std::lock_guard lock(mutex);
    for (const InstallStep& step : steps)
        if (step.kind == InstallStep::FabricVersion || step.kind == InstallStep::PrismInstance ||
            step.kind == InstallStep::BuildPack)
            return true;
    return false;
}

void InstallJob::startLoader()
{
    if (!loaderVersion.empty() || loaderThread.joinable())
        return;
    bool profile = false;
    {
        std::lock_guard lock(mutex);
        for (const InstallStep& step : steps)
            profile = profile || step.kind == InstallStep::FabricVersion;
    }
    std::promise<void> settled;
    loaderSettled = settled.get_future();
    loaderThread = std::thread([this, profile, settled = std::move(settled)]() mutable {
        // Its failures belong to the steps that need what it fetches; they report them in their turn.
        if (chooseLoader(loaderError) && profile)
            fetchFabricProfile(fabricProfileError);
        settled.set_value();
    });
}

bool InstallJob::loaderResolved(catalog::Message& stepError)
{
    joinLoader();
    if (!loaderError.empty()) {
        stepError = loaderError;
        return false;
    }
    return chooseLoader(stepError);
}

bool InstallJob::waitForLoader() const
{
    if (!loaderSettled.valid())
        return true;
    while (loaderSettled.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (cancelRequested.load())
            return false;
    }
    // The loader may settle in the same moment a cancel arrives; the cancel wins.
    return !cancelRequested.load();
}

void InstallJob::joinLoader()
{
    if (loaderThread.joinable())
        loaderThread.join();
    loaderSettled = {};
}

std::string InstallJob::packIndex() const
{
    const ReleaseFile& release = context.release;
    const std::string core(format::versionCore(release.version));
    return context.choice.destination == Destination::ModrinthApp
        ? formats::modrinthIndex("ZARNITH", core, "ZARNITH for Minecraft " + release.minecraft, release.minecraft,
                                 loaderVersion)
        : formats::curseForgeManifest("ZARNITH", core, release.minecraft, loaderVersion);
}

bool InstallJob::beginPack(catalog::Message& stepError)
{
    const std::string index = loaderError.empty() ? packIndex() : std::string();
    if (index.empty()) {
        // No package can be made; buildPack says why, in its turn.
        pack.reset();
        return true;
    }
    const bool modrinth = context.choice.destination == Destination::ModrinthApp;
    return pack->begin(modrinth ? "modrinth.index.json" : "manifest.json", index,
                       "overrides/mods/" + context.release.fileName, context.release.sizeBytes, stepError);
}

bool InstallJob::packBytes(const char* data, std::size_t size, catalog::Message& stepError)
{
    // The index goes first and names the loader: the first bytes wait for it, which usually
    // arrived while the download was being set up.
    if (pack && !pack->started() && (!waitForLoader() || !beginPack(stepError)))
        return false;
    return !pack || pack->addJar(data, size, stepError);
}

bool InstallJob::buildPack(catalog::Message& stepError)
{
    if (!loaderResolved(stepError)) // resolved while the jar downloaded
        return false;
    if (context.choice.downloadsFolder.empty()) {
        stepError = catalog::msg("Couldn't find a folder to save the profile in (your Downloads folder).");
        return false;
    }
    if (packIndex().empty()) {
        // Only text that is not UTF-8 gets here; every value comes from parsed JSON.
        stepError = catalog::msg("Couldn't write the profile's description: the release's details aren't valid UTF-8 text.");
        return false;
    }

    // The download wrote the archive as the jar arrived; here it is finished and named.
    const std::string path = packPath(context.choice, context.release);
    if (!staysInside(pathFromUtf8(context.choice.downloadsFolder), pathFromUtf8(path), stepError))
        return false;
    if (!pack) {
        stepError = catalog::msg("couldn't write %1$s (the downloaded file is gone)", path);
        return false;
    }
    // An empty jar gave the download no bytes to start the archive with.
    if (!pack->started() && !beginPack(stepError))
        return false;
    if (!pack->commit(stepError))
        return false;
    pack.reset();

    std::lock_guard lock(mutex);
    packFile = path;
    return true;
}

} // namespace zarnith

namespace zarnith::formats {

using Json = nlohmann::ordered_json;

std::string modrinthIndex(std::string_view name, std::string_view versionId, std::string_view summary,
                          std::string_view minecraft, std::string_view loader)
{
    Json index = Json::object();
    index["formatVersion"] = 1;
    index["game"] = "minecraft";
    index["versionId"] = versionId;
    index["name"] = name;
    index["summary"] = summary;
    index["files"] = Json::array();
    Json dependencies = Json::object();
    dependencies["minecraft"] = minecraft;
    dependencies["fabric-loader"] = loader;
    index["dependencies"] = std::move(dependencies);
    return dump(index);
}

std::string curseForgeManifest(std::string_view name, std::string_view version, std::string_view minecraft,
                               std::string_view loader)
{
    Json modLoader = Json::object();
    modLoader["id"] = "fabric-" + std::string(loader);
    modLoader["primary"] = true;
    Json game = Json::object();
    game["version"] = minecraft;
    game["modLoaders"] = Json::array({ std::move(modLoader) });

    Json manifest = Json::object();
    manifest["minecraft"] = std::move(game);
    manifest["manifestType"] = "minecraftModpack";
    manifest["manifestVersion"] = 1;
    manifest["name"] = name;
    manifest["version"] = version;
    manifest["author"] = "ZARNITH";
    manifest["files"] = Json::array();
    manifest["overrides"] = "overrides";
    return dump(manifest);
}

} // namespace zarnith::formats
