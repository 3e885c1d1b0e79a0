#pragma once

#include <cstdint>

// The static C++ runtime of the release executable refers to glibc's arc4random (glibc 2.36)
// from code the program never runs (std::random_device). The release link sends that reference
// here (ld --wrap) so that the executable starts on glibc 2.34: glibc's own arc4random where it
// exists, otherwise the kernel's random bytes through getentropy.
extern "C" std::uint32_t __wrap_arc4random();
