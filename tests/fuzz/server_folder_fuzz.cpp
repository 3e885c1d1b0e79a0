// A server folder's own files: server.properties, eula.txt, the launcher's install.properties,
// the vanilla jar's version.json, fabric.mod.json and a start script, all as their owner left them;
// and Fabric's list of installer versions, which names the server launcher to fetch.
#include "install/fabric.h"
#include "installed/server_folder.h"
#include "install/server_scripts.h"

#include "fuzz_check.h"

using namespace zarnith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    const std::string world = formats::levelName(text);
    fuzz::require(!world.empty(), "a world always has a name");
    if (const std::optional<std::string> value = formats::propertyValue(text, "level-name"))
        fuzz::require(value->size() <= text.size(), "a value comes from the text");
    if (const auto versions = formats::launcherVersions(text))
        fuzz::require(!versions->minecraft.empty() && !versions->loader.empty(), "both versions are known");
    if (const std::optional<std::string> id = formats::serverJarVersion(text))
        fuzz::require(!id->empty(), "a version is never empty");
    (void)formats::eulaAccepted(text);
    // Fabric's installer list: the version goes into the launcher's URL.
    if (const std::optional<std::string> installer = formats::stableFabricInstaller(text))
        fuzz::require(!installer->empty() && installer->find_first_of("/\\?#%") == std::string::npos &&
                          installer->find("..") == std::string::npos,
                      "a plain name that names no other path of the service");
    (void)formats::runsOnServer(text);

    // A memory value goes back into a script unquoted: only digits and one unit.
    const std::string memory = scriptMemory(text);
    if (!memory.empty()) {
        fuzz::require(memory.size() >= 2 && memory.size() <= 8, "a size of a few characters");
        for (std::size_t i = 0; i + 1 < memory.size(); ++i)
            fuzz::require(memory[i] >= '0' && memory[i] <= '9', "digits before the unit");
        fuzz::require(std::string_view("kKmMgG").find(memory.back()) != std::string_view::npos, "a unit at the end");
    }
    return 0;
}
