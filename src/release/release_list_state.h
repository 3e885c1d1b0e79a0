// The record of the newest signed release lists this user's installer has accepted:
// `$XDG_STATE_HOME` (else `~/.local/state`) `/zarnith-installer/release-lists.json` on Linux,
// `%LOCALAPPDATA%\zarnith-installer\state\release-lists.json` on Windows. It belongs to the
// user, not to a home folder named on the command line.
#pragma once

#include <filesystem>

#include "release/list_signature.h"

namespace zarnith {

// The record's path from the environment; empty when no user folder is known.
std::filesystem::path releaseListStatePath();

class ReleaseListState final : public SeenLists {
public:
    explicit ReleaseListState(std::filesystem::path file) : mFile(std::move(file)) {}

    // Under a lock on the record's folder the record is read again, so that two installers at
    // once never lower a timestamp; a missing or broken record counts as empty.
    bool admit(const std::string& keyId, const std::string& file, std::int64_t timestamp) override;

private:
    std::filesystem::path mFile;
};

} // namespace zarnith
