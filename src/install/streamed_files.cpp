/*
 * Copies the leading bytes of an open descriptor into a new target through one reused buffer, so
 * memory use doesn't grow with the file. readChunks runs the loop and pushes each piece to a
 * callback; writeAtomicFromFile passes a callback that writes to a temporary file, committed only
 * after the full size has arrived.
 */
#include "install/streamed_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "install/files.h"

namespace zarnith {

namespace {

constexpr std::size_t kChunk = 1 << 20;

} // namespace

bool readChunks(int source, std::uint64_t size, const ChunkSink& sink)
{
    const auto buffer = std::make_unique<char[]>(kChunk);
    std::uint64_t offset = 0;
    while (offset < size) {
        const std::size_t want = size - offset < kChunk ? static_cast<std::size_t>(size - offset) : kChunk;
        // A read may return less than asked, so offset moves by what came and the rest is asked
        // for again.
        const ssize_t got = ::pread(source, buffer.get(), want, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0) {
            errno = EIO; // shorter than promised
            return false;
        }
        if (!sink(buffer.get(), static_cast<std::size_t>(got)))
            return false;
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool writeAtomicFromFile(const std::filesystem::path& target, int source, std::uint64_t size, std::string& error)
{
    std::optional<TempFile> file = TempFile::create(target, error);
    if (!file)
        return false;
    // Emptied so that text found after a failed copy came from file->write.
    error.clear();
    const bool copied = readChunks(source, size, [&](const char* data, std::size_t count) {
        return file->write(data, count, error);
    });
    if (!copied) {
        if (error.empty()) // the source failed, not the target
            error = "couldn't write " + utf8FromPath(target) + " (" + std::strerror(errno) + ")";
        return false;
    }
    return file->commit(error);
}

} // namespace zarnith
