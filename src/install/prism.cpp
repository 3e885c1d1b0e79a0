#include "install/prism.h"
#include "launchers/launcher_files.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <system_error>
#include <vector>

#include "files/files.h"
#include "install/job.h"
#include "release/json_document.h"

namespace zarnith {

namespace fs = std::filesystem;

using Json = nlohmann::ordered_json;

namespace {

// Staging folders of older versions, named "zarnith-" + something unique. Those versions wrote
// only under the folder's lock, so while this run holds it any of them was left by a killed run.
void removeOldStaging(const fs::path& stagingRoot)
{
    std::error_code ec;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(stagingRoot, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (utf8FromPath(it->path().filename()).starts_with("zarnith-") && it->is_directory(typeError) && !it->is_symlink(typeError))
            stale.push_back(it->path());
    }
    for (const fs::path& path : stale)
        fs::remove_all(path, ec); // never follows links inside
}

} // namespace

bool InstallJob::prismInstance(catalog::Message& stepError)
{
    if (!loaderResolved(stepError)) // resolved while the jar downloaded
        return false;

    const fs::path dataFolder = pathFromUtf8(context.choice.folder);
    const fs::path instances = prismInstancesFolder(dataFolder);
    const fs::path instanceDir = instances / "ZARNITH";
    const std::string& minecraft = context.release.minecraft;
    std::error_code ec;
    const fs::path stagingRoot = instances / ".tmp";
    if (folderLocked)
        removeOldStaging(stagingRoot);
    removeDeadTemporaries(stagingRoot);

    if (fs::exists(instanceDir / "instance.cfg", ec)) {
        // Update in place: only the component list changes; the user's settings stay.
        const fs::path packFile = instanceDir / "mmc-pack.json";
        std::string existing;
        if (fs::exists(packFile, ec) && !readFile(packFile, existing, stepError))
            return false;
        catalog::Message packError;
        const std::optional<std::string> pack = formats::prismPack(existing, minecraft, loaderVersion, packError);
        if (!pack) {
            stepError = catalog::msg("%1$s.", std::move(packError));
            return false;
        }
        if (!writeAtomic(packFile, *pack, stepError))
            return false;

        const bool dotFolderOnly = fs::is_directory(instanceDir / ".minecraft", ec)
            && !fs::exists(instanceDir / "minecraft", ec);
        prismModsFolder = utf8FromPath(instanceDir / (dotFolderOnly ? ".minecraft" : "minecraft") / "mods");
        return true;
    }

    // A new instance is built aside and moved in with one rename, so Prism never lists a
    // half-written one.
    catalog::Message packError;
    const std::optional<std::string> pack = formats::prismPack("", minecraft, loaderVersion, packError);
    if (!pack) {
        stepError = catalog::msg("%1$s.", std::move(packError));
        return false;
    }
    std::optional<StagingFolder> staging = StagingFolder::create(stagingRoot, instanceDir, stepError);
    if (!staging)
        return false;
    const fs::path built = staging->path();
    const fs::path mods = built / "minecraft" / "mods";
    const bool written = writeAtomic(built / "instance.cfg", formats::prismInstanceConfig("ZARNITH"), stepError)
        && writeAtomic(built / "mmc-pack.json", *pack, stepError)
        && staysInside(mods, mods / pathFromUtf8(context.release.fileName), stepError)
        && writeJar(mods / pathFromUtf8(context.release.fileName), stepError);
    if (!written)
        return false; // the staging folder goes with its contents

    catalog::Message reason;
    if (!staging->commit(reason)) {
        // TRANSLATORS: %1$s is Prism Launcher's instances folder, %2$s why.
        stepError = catalog::msg("couldn't add the instance to %1$s (%2$s).", utf8FromPath(instances), std::move(reason));
        return false;
    }
    prismModsFolder = utf8FromPath(instanceDir / "minecraft" / "mods");
    placedJar = instanceDir / "minecraft" / "mods" / pathFromUtf8(context.release.fileName); // moved with it
    return true;
}

namespace formats {

std::string prismInstanceConfig(std::string_view name)
{
    std::string text = "[General]\n"
                       "ConfigVersion=1.3\n"
                       "InstanceType=OneSix\n"
                       "iconKey=fabricmc\n"
                       "name=";
    text.append(name);
    text.push_back('\n');
    return text;
}

namespace {

// Sets the version of the first component with this uid, or appends a new component.
void setComponent(Json& components, std::string_view uid, std::string_view version, const char* flag)
{
    for (Json& component : components) {
        if (!component.is_object())
            continue;
        const auto member = component.find("uid");
        // A uid that is not a string names no component of ours.
        if (member == component.end() || !member->is_string() || *member != uid)
            continue;
        component["version"] = version;
        return;
    }
    Json component = Json::object();
    if (flag)
        component[flag] = true;
    component["uid"] = uid;
    component["version"] = version;
    components.push_back(std::move(component));
}

} // namespace

std::optional<std::string> prismPack(std::string_view existing, std::string_view minecraft, std::string_view loader,
                                     catalog::Message& error)
{
    Json root = existing.empty() ? Json::object() : parseOrderedJsonDocument(existing);
    if (!root.is_object()) {
        error = catalog::msg("the instance's mmc-pack.json could not be read");
        return std::nullopt;
    }

    Json components = Json::array();
    if (const auto found = root.find("components"); found != root.end() && found->is_array())
        components = *found;

    setComponent(components, "net.minecraft", minecraft, "important");
    setComponent(components, "net.fabricmc.intermediary", minecraft, "dependencyOnly");
    setComponent(components, "net.fabricmc.fabric-loader", loader, nullptr);

    root["components"] = std::move(components);
    root["formatVersion"] = 1;

    std::string text = dump(root);
    if (text.empty()) {
        error = catalog::msg("the instance's mmc-pack.json could not be written as UTF-8 text");
        return std::nullopt;
    }
    return text;
}

} // namespace formats

} // namespace zarnith
