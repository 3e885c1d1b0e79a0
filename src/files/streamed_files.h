#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "catalog/catalog.h"

// Files too large to hold in memory, passed on a chunk at a time.
namespace zarnith {

class TempFile;

// Receives bytes in order; false stops the one who hands them out.
using ChunkSink = std::function<bool(const char* data, std::size_t size)>;

// Hands the first `size` bytes written to `source` to `sink`, one chunk (at most 1 MiB) at a
// time. False when the sink refuses, or with the reason in `reason` when reading fails or the
// file ends early.
bool readChunks(const TempFile& source, std::uint64_t size, const ChunkSink& sink, catalog::Message& reason);

// Like writeAtomic, with the first `size` bytes written to `source` as the content.
bool writeAtomicFromFile(const std::filesystem::path& target, const TempFile& source, std::uint64_t size,
                         catalog::Message& error);

} // namespace zarnith
