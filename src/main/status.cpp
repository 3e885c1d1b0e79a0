#include "main/status.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "installed/copies.h"
#include "files/files.h"
#include "installed/installed.h"
#include "launchers/launchers.h"
#include "main/config.h"
#include "main/console.h"
#include "main/terminal_text.h"
#include "net/failure_text.h"
#include "net/http.h"
#include "release/list_signature.h"
#include "release/release_list.h"
#include "release/versions.h"

namespace zarnith {

namespace {

constexpr std::uint64_t kReleaseListLimit = 16777216;

struct Row {
    InstalledCopy copy;
    std::string sha256;
    CopyState state = CopyState::Unverified;
    int offered = 0; // against the offered release: -1 older, 1 newer
};

void printLine(std::FILE* stream, const std::string& line)
{
    std::fputs(escapeControls(line).c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// Who signed the list the copies were compared with.
struct ListSigner {
    bool listSigned = false;
    std::string keyId;
};

// The release list, or nothing after saying on standard error why it can't be used. Its
// signature is held to the installation's rules, except that the listing keeps no record of
// the lists it read.
std::optional<std::vector<ReleaseFile>> readReleases(const ManifestSource& source, ListSigner& signer)
{
    net::Options options;
    options.maxBytes = kReleaseListLimit;
    std::string body;
    const net::Response response = net::getText(source.url, body, options);
    if (!response.ok) {
        // The sentence, then its technical detail on the same line, as the installation says it.
        std::string line = net::failureMessage(catalog::msg("Couldn't read the release list"), response).str();
        if (const std::string detail = net::failureDetail(response); !detail.empty())
            line = catalog::tr("%1$s (%2$s)", line, detail);
        printLine(stderr, line);
        return std::nullopt;
    }
    const ListSignature signature = checkListSignature(source.url, body, nullptr, {});
    const bool absent = signature.outcome == ListSignature::Outcome::Absent;
    if (signature.outcome == ListSignature::Outcome::NotRead) {
        std::string line = net::failureMessage(catalog::msg("Couldn't read the release list"), signature.response).str();
        if (const std::string detail = net::failureDetail(signature.response); !detail.empty())
            line = catalog::tr("%1$s (%2$s)", line, detail);
        printLine(stderr, line);
        return std::nullopt;
    }
    if (signature.outcome == ListSignature::Outcome::Refused || (absent && source.signatureRequired)) {
        printLine(stderr, catalog::tr("%1$s: %2$s.", catalog::msg("Couldn't read the release list"),
                                      absent ? signatureMissingText() : signatureMismatchText()));
        return std::nullopt;
    }
    signer.listSigned = signature.outcome == ListSignature::Outcome::Verified;
    signer.keyId = signature.keyId;
    catalog::Message error;
    auto releases = parseManifest(body, source, static_cast<std::int64_t>(std::time(nullptr)), error);
    if (!releases)
        // TRANSLATORS: %1$s says what is wrong with the release list.
        printLine(stderr, catalog::tr("The release list can't be used: %1$s.", error));
    return releases;
}

std::string commandName(Destination destination)
{
    switch (destination) {
    case Destination::MinecraftLauncher: return "minecraft";
    case Destination::CurseForge: return "curseforge";
    case Destination::ModrinthApp: return "modrinth";
    case Destination::PrismLauncher: return "prism";
    case Destination::Server: return "server";
    case Destination::OtherFolder: break;
    }
    return "folder";
}

std::string loaderName(const std::string& loader)
{
    if (loader.empty())
        // TRANSLATORS: in --status text, a mod loader whose name is not known.
        return catalog::tr("loader");
    return loader == "fabric" ? "Fabric Loader" : loader;
}

// The state words of the text listing (the JSON keeps copyStateName's).
catalog::Message stateText(CopyState state)
{
    // TRANSLATORS: the state of a copy of ZARNITH in --status text: its digest is the listed one.
    switch (state) {
    case CopyState::Intact: return catalog::msgc("copy state", "intact");
    // TRANSLATORS: its version is listed, its digest is not.
    case CopyState::Changed: return catalog::msgc("copy state", "changed");
    // TRANSLATORS: its version is not in the release list.
    case CopyState::Unlisted: return catalog::msgc("copy state", "unlisted");
    // TRANSLATORS: the release list could not be read to compare it.
    case CopyState::Unverified: return catalog::msgc("copy state", "unverified");
    case CopyState::Unreadable: break;
    }
    // TRANSLATORS: the jar can't be read.
    return catalog::msgc("copy state", "unreadable");
}

// "Prism Launcher, instance ZARNITH (Minecraft 1.21.11, Fabric Loader 0.17.3)"
std::string placeText(const InstalledCopy& copy)
{
    std::string text = destinationName(copy.destination);
    if (!copy.instance.empty())
        // TRANSLATORS: in --status text: %1$s a launcher, %2$s the name of one of its instances or profiles.
        text = catalog::tr("%1$s, instance %2$s", text, copy.instance);
    const PlaceVersions& v = copy.versions;
    std::vector<std::string> parts;
    if (!v.minecraft.empty())
        parts.push_back("Minecraft " + v.minecraft);
    if (!v.loader.empty() || !v.loaderVersion.empty())
        parts.push_back(loaderName(v.loader) + (v.loaderVersion.empty() ? "" : " " + v.loaderVersion));
    if (!copy.versionId.empty())
        // TRANSLATORS: in --status text: %1$s is the id of a Minecraft Launcher installation.
        parts.push_back(catalog::tr("installation %1$s", copy.versionId));
    if (parts.empty() && !copy.instance.empty())
        parts.push_back(catalog::tr("versions unknown"));
    if (parts.empty())
        return text;
    std::string list;
    for (const std::string& part : parts)
        list += (list.empty() ? "" : ", ") + part;
    return catalog::tr("%1$s (%2$s)", text, list);
}

std::string rowText(const Row& row, const std::optional<ReleaseFile>& offered)
{
    const ModCopy& copy = row.copy.copy;
    const std::string place = placeText(row.copy);
    const catalog::Message state = stateText(row.state);
    // TRANSLATORS: one line of --status text: %1$s the place, %2$s the jar's path, %3$s the version
    // of ZARNITH in it, %4$s its state (intact, changed...), %5$s the version the release list offers.
    if (!copy.readable())
        // TRANSLATORS: %4$s says why the jar can't be read.
        return catalog::tr("%1$s: %2$s: unknown version, %3$s (%4$s)", place, copy.path, state, copy.problem);
    if (offered && row.offered < 0)
        return catalog::tr("%1$s: %2$s: %3$s, %4$s, older than the offered %5$s", place, copy.path, copy.version, state,
                           offered->version);
    if (offered && row.offered > 0)
        return catalog::tr("%1$s: %2$s: %3$s, %4$s, newer than the offered %5$s", place, copy.path, copy.version, state,
                           offered->version);
    return catalog::tr("%1$s: %2$s: %3$s, %4$s", place, copy.path, copy.version, state);
}

nlohmann::json textOrNull(const std::string& text)
{
    return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

// Scripts read the JSON whatever the player's language.
std::string english(const catalog::Message& message)
{
    return message.in(catalog::Language::English);
}

std::string jsonText(const std::vector<Row>& rows, const std::vector<Skipped>& skipped,
                     const std::optional<ReleaseFile>& offered, const ListSigner& signer)
{
    nlohmann::ordered_json root;
    root["schemaVersion"] = 1;
    root["offered"] = offered ? nlohmann::ordered_json(offered->version) : nlohmann::ordered_json(nullptr);
    root["copies"] = nlohmann::ordered_json::array();
    for (const Row& row : rows) {
        const InstalledCopy& c = row.copy;
        nlohmann::ordered_json item;
        item["destination"] = commandName(c.destination);
        item["place"] = c.copy.path;
        item["instance"] = textOrNull(c.instance);
        item["version"] = textOrNull(c.copy.version);
        item["state"] = copyStateName(row.state);
        item["sha256"] = textOrNull(row.sha256);
        item["comparedWithOffered"] = !offered || !c.copy.readable() ? nlohmann::ordered_json(nullptr)
                                      : row.offered < 0                ? nlohmann::ordered_json("older")
                                      : row.offered > 0                ? nlohmann::ordered_json("newer")
                                                                       : nlohmann::ordered_json("same");
        item["minecraft"] = textOrNull(c.versions.minecraft);
        item["loader"] = textOrNull(c.versions.loader);
        item["loaderVersion"] = textOrNull(c.versions.loaderVersion);
        item["versionId"] = textOrNull(c.versionId);
        item["problem"] = textOrNull(english(c.copy.problem));
        root["copies"].push_back(std::move(item));
    }
    root["skipped"] = nlohmann::ordered_json::array();
    for (const Skipped& s : skipped)
        root["skipped"].push_back({{"place", s.path}, {"reason", english(s.reason)}});
    root["releaseList"] = {{"signed", signer.listSigned},
                           {"keyId", signer.listSigned ? nlohmann::ordered_json(signer.keyId) : nlohmann::ordered_json(nullptr)}};
    // File names need not be UTF-8; such bytes become U+FFFD rather than ending the program.
    return root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

} // namespace

int runStatus(const CommandLine& commandLine)
{
    keepRunningWhenReaderLeaves(); // a reader that goes away ends nothing halfway
    const AppConfig config = makeConfig(commandLine, false);
    const bool json = commandLine.status == "json";

    // Every launcher of the home, then the named folder unless it is one of them.
    std::vector<Launcher> places;
    for (const Launcher& launcher : detectLaunchers(commandLine.home))
        if (launcher.found)
            places.push_back(launcher);
    if (!commandLine.folder.empty()) {
        const Destination destination =
            targetFromName(commandLine.destination.empty() ? "folder" : commandLine.destination)
                .value_or(Destination::OtherFolder);
        const Launcher named = inspectFolder(destination, commandLine.folder);
        bool known = false;
        for (const Launcher& place : places) {
            std::error_code ec;
            known = known || (place.destination == named.destination &&
                              std::filesystem::equivalent(pathFromUtf8(place.folder), pathFromUtf8(named.folder), ec));
        }
        if (!known)
            places.push_back(named);
    }

    std::vector<Row> rows;
    std::vector<Skipped> skipped;
    for (const Launcher& place : places) {
        Installed installed = listInstalled(place);
        for (InstalledCopy& copy : installed.copies)
            rows.push_back({std::move(copy), {}, CopyState::Unverified, 0});
        skipped.insert(skipped.end(), installed.skipped.begin(), installed.skipped.end());
    }

    ListSigner signer;
    const std::optional<std::vector<ReleaseFile>> releases = readReleases(config.source, signer);
    const std::optional<ReleaseFile> offered =
        releases ? pickLatest(*releases, config.source.profileId) : std::optional<ReleaseFile>();
    // A copy can only be intact at the size of a listed release: others need no digest.
    const auto listedSize = [&](std::uint64_t size) {
        if (!releases)
            return false;
        for (const ReleaseFile& release : *releases)
            if (release.profileId == config.source.profileId && release.sizeBytes == size)
                return true;
        return false;
    };
    bool changed = false;
    bool damaged = false;
    for (Row& row : rows) {
        const ModCopy& copy = row.copy.copy;
        if (copy.readable() && copy.size <= kMaxReleaseBytes && listedSize(copy.size))
            row.sha256 = fileSha256(pathFromUtf8(copy.path)).value_or("");
        row.state = copyState(copy, row.sha256, releases ? &*releases : nullptr, config.source.profileId);
        if (offered && copy.readable())
            row.offered = compareVersions(copy.version, offered->version);
        changed = changed || row.state == CopyState::Changed;
        // A cut download or copy: as damaged as a changed one.
        damaged = damaged || row.state == CopyState::Unreadable;
    }

    if (json) {
        std::fputs(jsonText(rows, skipped, offered, signer).c_str(), stdout);
        std::fflush(stdout);
    } else {
        for (const Row& row : rows)
            printLine(stdout, rowText(row, offered));
        if (rows.empty())
            printLine(stdout, catalog::tr("No ZARNITH was found."));
        std::size_t unreadable = 0;
        for (const Row& row : rows)
            unreadable += row.state == CopyState::Unreadable ? 1 : 0;
        if (unreadable > 0)
            // TRANSLATORS: after the list of copies; %1$s is how many jars can't be read.
            printLine(stdout, catalog::trn("%1$s jar named like ZARNITH can't be read (a cut download or copy?). "
                                           "Install ZARNITH there again to repair it.",
                                           "%1$s jars named like ZARNITH can't be read (cut downloads or copies?). "
                                           "Install ZARNITH there again to repair them.",
                                           unreadable, unreadable));
        for (const Skipped& s : skipped)
            // TRANSLATORS: in --status text: %1$s a folder or file not looked into, %2$s why.
            printLine(stderr, catalog::tr("Skipped %1$s: %2$s.", s.path, s.reason));
    }
    return changed || damaged || !releases ? 1 : 0;
}

} // namespace zarnith
