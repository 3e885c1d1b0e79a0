// Prism Launcher's prismlauncher.cfg, read from a data folder to find where the instances live.
// The folder is made once per process (in memory when /dev/shm is there); each input only
// rewrites the one file.
#include "launchers/launcher_files.h"

#include "fuzz_check.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace zarnith;
namespace fs = std::filesystem;

namespace {

fs::path gDataFolder;

void removeDataFolder()
{
    std::error_code ignored;
    fs::remove_all(gDataFolder, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
        ? fs::path("/dev/shm")
        : fs::temp_directory_path();
    std::string pattern = (base / "zarnith-prism-fuzz-XXXXXX").string();
    fuzz::require(mkdtemp(pattern.data()) != nullptr, "a data folder for the settings file");
    gDataFolder = pattern;
    std::atexit(removeDataFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream file(gDataFolder / "prismlauncher.cfg", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        fuzz::require(static_cast<bool>(file), "the settings file is written");
    }
    const fs::path instances = prismInstancesFolder(gDataFolder);
    // Only an absolute setting may lead out of the data folder.
    if (!instances.string().starts_with(gDataFolder.string())) {
        const std::string_view text = fuzz::asText(data, size);
        fuzz::require(text.find("InstanceDir=/") != std::string_view::npos
                          || text.find("InstanceDir=\"/") != std::string_view::npos,
                      "a relative setting is taken below the data folder");
    }
    return 0;
}
