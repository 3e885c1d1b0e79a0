#include "install/packs.h"

#include "format/format.h"
#include <cerrno>
#include <cstring>
#include "install/files.h"
#include "install/job.h"
#include "install/zip_writer.h"
#include "release/json_document.h"

#include <optional>
#include <vector>

namespace zarnith {

bool InstallJob::buildPack(std::string& stepError)
{
    if (!chooseLoader(stepError))
        return false;
    if (context.choice.downloadsFolder.empty()) {
        stepError = "Couldn't find a folder to save the profile in (your Downloads folder).";
        return false;
    }

    const ReleaseFile& release = context.release;
    const std::string core(format::versionCore(release.version));
    const bool modrinth = context.choice.destination == Destination::ModrinthApp;
    const std::string index = modrinth
        ? formats::modrinthIndex("ZARNITH", core, "ZARNITH for Minecraft " + release.minecraft, release.minecraft,
                                 loaderVersion)
        : formats::curseForgeManifest("ZARNITH", core, release.minecraft, loaderVersion);
    if (index.empty()) {
        // Only text that is not UTF-8 gets here; every value comes from parsed JSON.
        stepError = "Couldn't write the profile's description: the release's details aren't valid UTF-8 text.";
        return false;
    }

    // The archive is written straight into its temporary file, the jar copied in from the
    // download's, so neither is ever whole in memory.
    const std::string path = packPath(context.choice, release);
    if (!staysInside(pathFromUtf8(context.choice.downloadsFolder), pathFromUtf8(path), stepError))
        return false;
    if (!jar) {
        stepError = "couldn't write " + path + " (the downloaded file is gone)";
        return false;
    }
    std::optional<TempFile> file = TempFile::create(pathFromUtf8(path), stepError);
    if (!file)
        return false;
    std::string writeError;
    ZipWriter zip([&](const char* data, std::size_t size) { return file->write(data, size, writeError); });
    const bool written = zip.add(modrinth ? "modrinth.index.json" : "manifest.json", index)
        && zip.addFile("overrides/mods/" + release.fileName, jar->fd(), jarSize, jarCrc) && zip.finish();
    if (!written) {
        // The package's side, or else reading the download failed.
        stepError = !writeError.empty() ? writeError : "couldn't write " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    if (!file->commit(stepError))
        return false;

    std::lock_guard lock(mutex);
    packFile = path;
    return true;
}

} // namespace zarnith

namespace zarnith::formats {

using Json = nlohmann::ordered_json;

std::string dump(const Json& json)
{
    constexpr auto kStrict = Json::error_handler_t::strict;
    // Scalars, keys and strings go through the library so that escaping stays its own; the
    // nesting is walked here with an explicit stack, so no document is too deep to write.
    struct Level {
        const Json* container;
        Json::const_iterator next;
    };
    try {
        std::string text;
        std::vector<Level> levels;
        const auto writeValue = [&](const Json& value) {
            if ((value.is_object() || value.is_array()) && !value.empty()) {
                text.push_back(value.is_object() ? '{' : '[');
                levels.push_back({ &value, value.cbegin() });
            } else if (const std::optional<std::string_view> number = rawNumberText(value)) {
                text.append(*number); // a foreign number as its file had it
            } else {
                text += value.dump(-1, ' ', false, kStrict);
            }
        };

        writeValue(json);
        while (!levels.empty()) {
            Level& level = levels.back();
            const bool object = level.container->is_object();
            if (level.next == level.container->cend()) {
                text.push_back('\n');
                text.append(2 * (levels.size() - 1), ' ');
                text.push_back(object ? '}' : ']');
                levels.pop_back();
                continue;
            }
            if (level.next != level.container->cbegin())
                text.push_back(',');
            text.push_back('\n');
            text.append(2 * levels.size(), ' ');
            const Json::const_iterator item = level.next++;
            if (object) {
                text += Json(item.key()).dump(-1, ' ', false, kStrict);
                text += ": ";
            }
            writeValue(*item); // may grow levels: `level` is not used after this
        }
        text.push_back('\n');
        return text;
    } catch (const Json::exception&) {
        // Only bytes that are not UTF-8 get here (paths on Linux may hold any bytes).
        return std::string();
    }
}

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
