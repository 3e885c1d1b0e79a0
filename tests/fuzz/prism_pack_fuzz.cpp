// An existing Prism instance's mmc-pack.json, updated to our game and loader versions: the three
// components must carry them, nothing else may be lost, and a second update must change nothing.
#include "install/prism.h"

#include "fuzz_check.h"
#include "release/json_document.h"

#include <nlohmann/json.hpp>

using namespace zarnith;
using Json = nlohmann::ordered_json;

namespace {

constexpr std::string_view kMinecraft = "1.21.11";
constexpr std::string_view kLoader = "0.17.3";

// The version of the first component with this uid, as the update looks it up.
std::string versionOf(const Json& components, std::string_view uid)
{
    for (const Json& component : components) {
        if (component.is_object() && component.contains("uid") && component["uid"].is_string()
            && component["uid"] == uid)
            return component.value("version", std::string("<no string version>"));
    }
    return "<missing>";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    catalog::Message error;
    const std::optional<std::string> pack = formats::prismPack(text, kMinecraft, kLoader, error);
    if (!pack) {
        fuzz::require(!error.empty(), "a refusal names its reason");
        return 0;
    }

    // Read as the installer reads it: numbers beyond a double are valid and kept as written.
    const Json before = text.empty() ? Json::object() : parseOrderedJsonDocument(text);
    const Json after = parseOrderedJsonDocument(*pack);
    fuzz::require(before.is_object() && after.is_object(), "an object in, an object out");
    fuzz::require(after.value("formatVersion", 0) == 1, "the format version is 1");
    fuzz::require(after.contains("components") && after["components"].is_array(), "the components are a list");
    const Json& components = after["components"];
    fuzz::require(versionOf(components, "net.minecraft") == kMinecraft, "the game has our version");
    fuzz::require(versionOf(components, "net.fabricmc.intermediary") == kMinecraft, "the mappings follow the game");
    fuzz::require(versionOf(components, "net.fabricmc.fabric-loader") == kLoader, "the loader has our version");
    for (const auto& [key, value] : before.items()) {
        if (key != "components" && key != "formatVersion")
            fuzz::require(after.contains(key) && formats::dump(after[key]) == formats::dump(value),
                          "other members are kept");
    }
    if (before.contains("components") && before["components"].is_array())
        fuzz::require(components.size() >= before["components"].size(), "no component is dropped");

    catalog::Message againError;
    const std::optional<std::string> again = formats::prismPack(*pack, kMinecraft, kLoader, againError);
    fuzz::require(again && *again == *pack, "updating twice changes nothing");
    return 0;
}
