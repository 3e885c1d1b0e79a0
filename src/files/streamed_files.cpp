/*
 * Copies a file's bytes through one reused buffer, so memory use stays the same whatever the size.
 * readChunks drives the loop and pushes each piece into a sink; writeAtomicFromFile supplies a
 * sink that writes to a temporary file for the target, and commits that file only after the whole
 * copy succeeded.
 */
#include "files/streamed_files.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "files/files.h"

namespace zarnith {

namespace {

constexpr std::size_t kChunk = 1 << 20;

} // namespace

bool readChunks(const TempFile& source, std::uint64_t size, const ChunkSink& sink, catalog::Message& reason)
{
    const auto buffer = std::make_unique<char[]>(kChunk);
    std::uint64_t offset = 0;
    while (offset < size) {
        // Compared in 64 bits before narrowing. A size of 2.5 MiB asks for 1 MiB, 1 MiB and then
        // 0.5 MiB.
        const std::size_t want = size - offset < kChunk ? static_cast<std::size_t>(size - offset) : kChunk;
        std::size_t got = 0;
        std::string systemReason;
        if (!source.readAt(offset, buffer.get(), want, got, systemReason)) {
            reason = catalog::Message::verbatim(std::move(systemReason));
            return false;
        }
        // A short read is fine, since the offset advances by what came; a read of nothing would
        // loop forever.
        if (got == 0) {
            // TRANSLATORS: why a file couldn't be copied; shown inside "(...)" after its path.
            reason = catalog::msg("the file is shorter than it was written");
            return false;
        }
        // `reason` stays untouched here: a sink that refuses reports its own error.
        if (!sink(buffer.get(), got))
            return false;
        offset += got;
    }
    return true;
}

bool writeAtomicFromFile(const std::filesystem::path& target, const TempFile& source, std::uint64_t size,
                         catalog::Message& error)
{
    std::optional<TempFile> file = TempFile::create(target, error);
    if (!file)
        return false;
    // Has to be empty before the copy, because its being set afterwards is what marks a failed
    // write.
    error = {};
    catalog::Message reason;
    const bool copied = readChunks(source, size, [&](const char* data, std::size_t count) {
        return file->write(data, count, error);
    }, reason);
    if (!copied) {
        if (error.empty()) // the source failed, not the target
            // TRANSLATORS: %1$s is a file's path, %2$s the system's reason.
            error = catalog::msg("couldn't write %1$s (%2$s)", utf8FromPath(target), std::move(reason));
        return false;
    }
    return file->commit(error);
}

} // namespace zarnith
