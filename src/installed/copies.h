#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"

// What a ZARNITH copy is: a jar whose fabric.mod.json has the id "zarnith". Finding copies only
// reads; it never creates or changes a file.
namespace zarnith {

inline constexpr std::string_view kModId = "zarnith";
// fabric.mod.json is a few KiB; anything near this is not a mod's metadata.
inline constexpr std::size_t kMaxModJsonBytes = 1u << 20;
// Entries looked at in one folder; a mods folder holds hundreds, a launcher's instances dozens.
inline constexpr std::size_t kMaxFolderEntries = 10000;

// The names the installer gives its jars, in any case: "zarnith-" then anything, then ".jar".
// A jar of this name that can't be read is reported, never removed; the name alone never makes
// a jar ZARNITH (other mods share the prefix).
bool hasCopyName(std::string_view fileName);

// One jar that is ZARNITH, or that is named like it but can't be read.
struct ModCopy {
    std::string path;    // UTF-8
    std::string version; // from fabric.mod.json; empty when unreadable
    catalog::Message problem; // why it can't be read ("not a ZIP archive"); empty for a real copy
    std::uint64_t size = 0;

    bool readable() const { return problem.empty(); }
};

// A place the search did not go into, and why (a lower-case clause about the place: "it is ...").
struct Skipped {
    std::string path; // UTF-8
    catalog::Message reason;
    bool mayHoldCopies = true; // false when only the versions of a place are unknown
};

namespace formats {

struct ModMetadata {
    std::string id;
    std::string version;
};

// The id and version of a fabric.mod.json text (a byte order mark is allowed). No result, and
// a lower-case reason about the jar ("its fabric.mod.json has no id"), when it is not a JSON
// object with a string "id"; a missing or non-string "version" gives an empty version.
std::optional<ModMetadata> modMetadata(std::string_view text, catalog::Message& error);

} // namespace formats

// The copies directly in `modsFolder`, in name order. Links that lead out of `root` (which holds
// modsFolder) are not followed and are reported in `skipped`, as is a folder with more than
// kMaxFolderEntries entries (the rest are not looked at).
void findCopies(const std::filesystem::path& modsFolder, const std::filesystem::path& root,
                std::vector<ModCopy>& copies, std::vector<Skipped>& skipped);

// The reasons a listing skips a place with: a link out of `root`, a folder of more than
// kMaxFolderEntries entries.
catalog::Message linkLeadsOut(const std::filesystem::path& root);
catalog::Message tooManyEntries();

// True when `path`, with every link in it followed, is `root` or below it (root's own links
// followed too). False when either can't be resolved.
bool staysUnder(const std::filesystem::path& root, const std::filesystem::path& path);

// True when `name` is, byte for byte, the name of an entry directly in `folder`. Windows takes
// other spellings for a folder ("my pack", "My Pack."), a drive ("C:") or a device ("NUL"):
// a name given from outside names a folder only when it is the folder's own.
bool namesEntryOf(const std::filesystem::path& folder, std::string_view name);

// The SHA-256 of a file as 64 lower-case hex digits; nothing when it can't be read.
std::optional<std::string> fileSha256(const std::filesystem::path& file);

} // namespace zarnith
