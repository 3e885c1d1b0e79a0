// Jars that passed their size and SHA-256 check, kept under their digest so that installing the
// same release again (another launcher, a repair) needs no download. Kept under the user's cache
// folder (download_cache_posix/windows.cpp); nothing there is trusted: an entry is checked
// against the release list's digest each time it is used, and a folder that is a link, of the
// wrong type or full never fails an installation: the cache is then left out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "files/files.h"

namespace zarnith {

class DownloadCache {
public:
    // At most this many digests and bytes are kept; a larger jar is not kept at all.
    static constexpr std::size_t kMostEntries = 3;
    static constexpr std::uint64_t kMostBytes = 256ull * 1024 * 1024;

    // The cache of `root`, the program's own folder under the user's cache folder.
    explicit DownloadCache(std::filesystem::path root) : mRoot(std::move(root)) {}
    // The user's: $XDG_CACHE_HOME (else $HOME/.cache) or %LOCALAPPDATA%, then zarnith-installer.
    // None when the system names no such folder.
    static std::optional<DownloadCache> forUser();

    const std::filesystem::path& root() const { return mRoot; }
    // The kept file for this digest when it is a plain file (never a link) of `size` bytes.
    std::optional<std::filesystem::path> find(const std::string& sha256, std::uint64_t size) const;
    // Drops the digest's entry (a corrupt one); a link is removed, never followed.
    void remove(const std::string& sha256) const;
    // A temporary entry that the download writes while it streams; none when the jar is too large
    // to keep or the cache folder can't be used.
    std::optional<TempFile> begin(const std::string& sha256, std::uint64_t size) const;
    // Makes a fully written, checked entry the digest's, then drops the oldest beyond the bounds.
    void keep(TempFile entry) const;
    // Marks an entry as just used, so the bounds drop it last.
    void touch(const std::string& sha256) const;

    // Fabric's answers (small JSON texts), kept beside the jars under a name of the request's,
    // for an installation that can't reach Fabric; the 8 most recent are kept.
    static constexpr std::size_t kMostAnswers = 8;
    static constexpr std::uint64_t kMostAnswerBytes = 16777216; // Fabric's own limit
    std::optional<std::string> answer(const std::string& name) const;
    void keepAnswer(const std::string& name, std::string_view text) const;

    // Release lists that passed their checks, with their signatures (release/kept_lists.h says
    // what is kept), under a name of the list's address; the 8 most recent are kept.
    static constexpr std::size_t kMostLists = 8;
    static constexpr std::uint64_t kMostListBytes = 8u << 20;
    std::optional<std::string> list(const std::string& name) const;
    void keepList(const std::string& name, std::string_view text) const;

private:
    // The folder of the entries, made when missing; none when it or the root is not a plain folder.
    std::optional<std::filesystem::path> jars(bool create) const;
    std::optional<std::filesystem::path> folder(const char* name, bool create) const;
    void prune(const std::filesystem::path& jars) const;
    // A kept text of `folderName` (at most `most` bytes; a link or anything larger is no text);
    // writing one keeps the `mostFiles` newest there.
    std::optional<std::string> readKept(const char* folderName, const std::string& name, std::uint64_t most) const;
    void writeKept(const char* folderName, const std::string& name, std::string_view text, std::uint64_t most,
                   std::size_t mostFiles) const;

    std::filesystem::path mRoot;
};

// Whether `text` can name an entry: 64 lower-case hex digits.
bool isDigestName(const std::string& text);
// Whether `text` can name a kept answer: one plain file name of letters, digits and "-_.~%".
bool isAnswerName(const std::string& text);

} // namespace zarnith
