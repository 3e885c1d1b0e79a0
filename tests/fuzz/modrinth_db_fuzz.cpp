// The Modrinth App's app.db, whatever its bytes: the reader ends, gives a reason for every
// refusal and hands out only plain version text.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "installed/installed.h"
#include "release/untrusted_text.h"

#include "fuzz_check.h"

using namespace zarnith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The process id in the name keeps fuzzers running side by side from overwriting each other's
    // file. The path is built once, and each input rewrites the same file.
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zarnith-fuzz-app-" + std::to_string(::getpid()) + ".db");
    std::FILE* out = std::fopen(file.c_str(), "wb");
    fuzz::require(out != nullptr, "the input can be written");
    std::fwrite(data, 1, size, out);
    // Closing flushes the buffered bytes, so it has to come before the reader opens the path.
    std::fclose(out);

    std::map<std::string, PlaceVersions> profiles;
    catalog::Message error;
    if (!modrinthProfiles(file, profiles, error, std::chrono::milliseconds(200))) {
        fuzz::require(!error.empty(), "a refusal names its reason");
    } else {
        for (const auto& [name, versions] : profiles) {
            for (const std::string* text : {&versions.minecraft, &versions.loader, &versions.loaderVersion})
                fuzz::require(text->empty() || isSafeName(*text), "only plain version text comes out");
            // A name that already went through plainDisplayName must pass through it again
            // unchanged; raw text holding something that function alters would differ here.
            fuzz::require(plainDisplayName(versions.name) == versions.name, "a name comes out only as shown text");
        }
    }
    std::filesystem::remove(file);
    return 0;
}
