/*
 * Looks up glibc's arc4random once at load; each call then uses it or falls back to getentropy.
 */
#include "main/entropy.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

using Arc4random = std::uint32_t (*)();

const Arc4random gGlibcArc4random = reinterpret_cast<Arc4random>(dlvsym(RTLD_DEFAULT, "arc4random", "GLIBC_2.36"));

} // namespace

extern "C" std::uint32_t __wrap_arc4random() {
    if (gGlibcArc4random)
        return gGlibcArc4random();
    // A call interrupted by a signal is retried; other errors abort.
    std::uint32_t value = 0;
    while (getentropy(&value, sizeof value) != 0)
        if (errno != EINTR)
            std::abort(); // like glibc's arc4random: no randomness is no answer
    return value;
}
