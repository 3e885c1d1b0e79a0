#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// Files too large to hold in memory, passed on a chunk at a time.
namespace zarnith {

// Receives bytes in order; false stops the one who hands them out.
using ChunkSink = std::function<bool(const char* data, std::size_t size)>;

// Hands the first `size` bytes of the open file `source` to `sink`, read from its start
// whatever its position, one chunk (at most 1 MiB) at a time. False when the sink refuses,
// or with errno set when reading fails or the file ends early (EIO).
bool readChunks(int source, std::uint64_t size, const ChunkSink& sink);

// Like writeAtomic, with the first `size` bytes of the open file `source` as the content.
bool writeAtomicFromFile(const std::filesystem::path& target, int source, std::uint64_t size, std::string& error);

} // namespace zarnith
