#include "install/files_sys.h"

#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace zarnith::files_sys {

void startWriteBack(int fd, std::uint64_t offset, std::uint64_t length)
{
    ::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
}

void waitForWriteBack(int fd, std::uint64_t length)
{
    ::sync_file_range(fd, 0, static_cast<off64_t>(length), SYNC_FILE_RANGE_WAIT_BEFORE);
}

std::string randomHex(std::size_t count)
{
    std::uint64_t bits[4] = {};
    if (::getrandom(bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        // No entropy yet (early boot): the names need only differ, and the exclusive create
        // that follows catches the rare clash.
        static std::atomic<std::uint64_t> counter{0};
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        bits[0] ^= static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30);
        bits[1] ^= static_cast<std::uint64_t>(::getpid()) * 0x9e3779b97f4a7c15ull + counter.fetch_add(1);
    }
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t word = bits[(i / 16) % 4];
        text.push_back(kDigits[(word >> ((i % 16) * 4)) & 0xf]);
    }
    return text;
}

} // namespace zarnith::files_sys
