#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/catalog.h"

// Reads one small member out of a ZIP archive (a jar) without trusting anything in it: only the
// end record and the central directory are read, never past the archive's end, and a member is
// inflated only into a buffer of the size its header announces, up to the caller's limit.
namespace zarnith::formats {

// Larger central directories are refused: a jar of 100,000 classes has about 8 MiB.
inline constexpr std::uint64_t kMaxZipDirectoryBytes = 16u << 20;
// A member that inflates to more than this many times its stored size (and more than
// kZipRatioFloor bytes) is taken for a bomb. Text such as JSON stays far below it.
inline constexpr std::uint64_t kMaxZipRatio = 100;
inline constexpr std::uint64_t kZipRatioFloor = 64u << 10;

// An archive's bytes: its size, and `count` bytes at `offset` (false when they can't be read).
struct ZipBytes {
    std::uint64_t size = 0;
    std::function<bool(std::uint64_t offset, char* out, std::size_t count)> read;
};

enum class ZipOutcome {
    Found,    // the member's bytes are in the result
    Missing,  // a readable archive without that member
    Refused,  // not a ZIP archive this reader accepts, or a member it won't inflate; see error
};

// The bytes of the member named exactly `name`, at most `maxSize` of them after inflating.
// Stored and deflated members only; zip64, split, encrypted and bomb-like archives, and archives
// with two members of one name, are refused
// with a lower-case reason in `error`, as is a member whose CRC-32 does not match.
ZipOutcome zipMember(const ZipBytes& archive, std::string_view name, std::size_t maxSize, std::string& out,
                     catalog::Message& error);

// The same for an archive on disk, opened for reading only.
ZipOutcome zipFileMember(const std::filesystem::path& file, std::string_view name, std::size_t maxSize,
                         std::string& out, catalog::Message& error);

} // namespace zarnith::formats
