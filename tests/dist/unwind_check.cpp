// Built with the release executable's link: an exception thrown through several frames of this
// program and of the C++ runtime must be caught. The unwinder inside the program looks up each
// frame's tables (through the object lookup of src/main); a failed lookup ends in std::terminate.
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

[[gnu::noinline]] int depth(int level) {
    if (level == 0)
        return std::map<std::string, int>{}.at("missing"); // thrown inside the C++ runtime
    return depth(level - 1) + 1;
}

} // namespace

int main() {
    try {
        std::printf("%d\n", depth(5));
    } catch (const std::out_of_range&) {
        std::puts("caught");
        return 0;
    }
    return 1;
}
