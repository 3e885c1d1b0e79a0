#include "release/release_list_state.h"

#include <optional>
#include <system_error>

#include "files/files.h"
#include "files/folder_lock.h"
#include "release/json_document.h"

namespace zarnith {

namespace {

namespace fs = std::filesystem;

// Another installer holds the lock only for a read and a small write.
constexpr double kLockWaitSeconds = 5.0;

} // namespace

bool ReleaseListState::admit(const std::string& keyId, const std::string& file, std::int64_t timestamp)
{
    if (mFile.empty())
        return true;
    const fs::path folder = mFile.parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::optional<FolderLock> lock;
    catalog::Message problem;
    const FolderLock::Outcome locked = FolderLock::acquire(folder, kLockWaitSeconds, [] { return false; }, lock, problem);

    std::string text;
    catalog::Message ignored;
    nlohmann::json record;
    if (readFile(mFile, text, ignored))
        record = parseJsonDocument(text);
    if (!record.is_object() || !record.contains("newest") || !record["newest"].is_object())
        record = nlohmann::json{{"schemaVersion", 1}, {"newest", nlohmann::json::object()}};

    nlohmann::json& newest = record["newest"];
    const std::string name = keyId + ":" + file;
    if (auto known = newest.find(name); known != newest.end() && known->is_number_integer()) {
        const std::int64_t before = known->get<std::int64_t>();
        if (timestamp < before)
            return false;
        if (timestamp == before)
            return true;
    }
    // Without the lock another run may be writing: leave the record to it.
    if (locked != FolderLock::Outcome::Locked && locked != FolderLock::Outcome::NoLocks)
        return true;
    newest[name] = timestamp;
    writeAtomic(mFile, record.dump(2) + "\n", ignored); // a record that can't be kept refuses nothing
    return true;
}

} // namespace zarnith
