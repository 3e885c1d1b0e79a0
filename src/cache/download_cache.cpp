#include "cache/download_cache.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace zarnith {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSuffix = ".jar";

// A folder of our own: a plain directory, never a link to somewhere else.
bool plainFolder(const fs::path& path, bool create)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!ec && fs::is_directory(status))
        return true;
    if (!create || fs::exists(status))
        return false; // a link, a file or something else: left as it is, and the cache unused
    fs::create_directory(path, ec);
    return !ec && fs::is_directory(fs::symlink_status(path, ec)) && !ec;
}

} // namespace

bool isDigestName(const std::string& text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool isAnswerName(const std::string& text)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.' || c == '~' || c == '%';
    });
    return plain && !text.empty() && text.size() <= 200 && text[0] != '.';
}

std::optional<fs::path> DownloadCache::jars(bool create) const
{
    return folder("jars", create);
}

std::optional<fs::path> DownloadCache::folder(const char* name, bool create) const
{
    if (mRoot.empty())
        return std::nullopt;
    if (create) {
        // The user's cache folder itself may be missing on a fresh system; links above our root
        // are the user's own business.
        std::error_code ec;
        fs::create_directories(mRoot.parent_path(), ec);
    }
    const fs::path folder = mRoot / name;
    if (!plainFolder(mRoot, create) || !plainFolder(folder, create))
        return std::nullopt;
    return folder;
}

std::optional<std::string> DownloadCache::readKept(const char* folderName, const std::string& name,
                                                  std::uint64_t most) const
{
    const std::optional<fs::path> kept = folder(folderName, false);
    if (!kept || !isAnswerName(name))
        return std::nullopt;
    const fs::path path = *kept / name;
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec)) || ec || fs::file_size(path, ec) > most || ec)
        return std::nullopt;
    std::string text;
    catalog::Message ignored;
    if (!readFile(path, text, ignored) || text.size() > most)
        return std::nullopt;
    return text;
}

void DownloadCache::writeKept(const char* folderName, const std::string& name, std::string_view text,
                              std::uint64_t most, std::size_t mostFiles) const
{
    const std::optional<fs::path> kept = folder(folderName, true);
    if (!kept || !isAnswerName(name) || text.size() > most)
        return;
    catalog::Message ignored;
    if (!writeAtomicInside(*kept, *kept / name, text, ignored))
        return;
    // The most recent stay; only names a kept text can have are ever removed.
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    std::error_code ec;
    for (fs::directory_iterator it(*kept, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!isAnswerName(utf8FromPath(it->path().filename())) ||
            !fs::is_regular_file(fs::symlink_status(it->path(), entryError)) || entryError)
            continue;
        const fs::file_time_type written = fs::last_write_time(it->path(), entryError);
        if (!entryError)
            files.emplace_back(written, it->path());
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = mostFiles; i < files.size(); ++i) {
        std::error_code ignoredError;
        fs::remove(files[i].second, ignoredError);
    }
}

std::optional<std::string> DownloadCache::answer(const std::string& name) const
{
    return readKept("fabric", name, kMostAnswerBytes);
}

void DownloadCache::keepAnswer(const std::string& name, std::string_view text) const
{
    writeKept("fabric", name, text, kMostAnswerBytes, kMostAnswers);
}

std::optional<std::string> DownloadCache::list(const std::string& name) const
{
    return readKept("lists", name, kMostListBytes);
}

void DownloadCache::keepList(const std::string& name, std::string_view text) const
{
    writeKept("lists", name, text, kMostListBytes, kMostLists);
}

std::optional<fs::path> DownloadCache::find(const std::string& sha256, std::uint64_t size) const
{
    const std::optional<fs::path> folder = jars(false);
    if (!folder || !isDigestName(sha256))
        return std::nullopt;
    const fs::path entry = *folder / (sha256 + kSuffix);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(entry, ec);
    if (ec || !fs::is_regular_file(status))
        return std::nullopt;
    const std::uintmax_t length = fs::file_size(entry, ec);
    if (ec || length != size)
        return std::nullopt;
    return entry;
}

void DownloadCache::remove(const std::string& sha256) const
{
    const std::optional<fs::path> folder = jars(false);
    if (!folder || !isDigestName(sha256))
        return;
    std::error_code ec;
    fs::remove(*folder / (sha256 + kSuffix), ec); // a link goes, not what it points at
}

std::optional<TempFile> DownloadCache::begin(const std::string& sha256, std::uint64_t size) const
{
    if (!isDigestName(sha256) || size > kMostBytes)
        return std::nullopt;
    const std::optional<fs::path> folder = jars(true);
    if (!folder)
        return std::nullopt;
    catalog::Message ignored;
    return TempFile::create(*folder / (sha256 + kSuffix), ignored);
}

void DownloadCache::keep(TempFile entry) const
{
    catalog::Message ignored;
    const std::optional<fs::path> folder = jars(false);
    // The folder may have been swapped for a link meanwhile: then nothing is kept.
    if (!folder || entry.target().parent_path() != *folder || !entry.commit(ignored))
        return;
    prune(*folder);
}

void DownloadCache::touch(const std::string& sha256) const
{
    const std::optional<fs::path> folder = jars(false);
    if (!folder || !isDigestName(sha256))
        return;
    std::error_code ec;
    const fs::path entry = *folder / (sha256 + kSuffix);
    if (fs::is_regular_file(fs::symlink_status(entry, ec)))
        fs::last_write_time(entry, fs::file_time_type::clock::now(), ec);
}

void DownloadCache::prune(const fs::path& folder) const
{
    struct Entry {
        fs::path path;
        fs::file_time_type used;
        std::uintmax_t size;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = utf8FromPath(it->path().filename());
        // Only our own entries count and go; anything else in the folder is left alone.
        if (!name.ends_with(kSuffix) || !isDigestName(name.substr(0, name.size() - 4)))
            continue;
        std::error_code entryError;
        if (!fs::is_regular_file(fs::symlink_status(it->path(), entryError)) || entryError)
            continue;
        const std::uintmax_t size = fs::file_size(it->path(), entryError);
        const fs::file_time_type used = fs::last_write_time(it->path(), entryError);
        if (!entryError)
            entries.push_back({it->path(), used, size});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used > b.used; });
    std::uint64_t bytes = 0;
    std::size_t kept = 0;
    for (const Entry& entry : entries) {
        if (kept < kMostEntries && bytes + entry.size <= kMostBytes) {
            ++kept;
            bytes += entry.size;
            continue;
        }
        std::error_code ignored;
        fs::remove(entry.path, ignored);
    }
}

} // namespace zarnith
