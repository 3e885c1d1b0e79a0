// The files the listing of installed copies reads from launchers (fabric.mod.json, Prism's
// mmc-pack.json, CurseForge's minecraftinstance.json, launcher_profiles.json): none crashes it,
// every refusal has a reason, only plain version text comes out, and names only as shown text.
#include "installed/copies.h"
#include "installed/installed.h"
#include "release/untrusted_text.h"

#include "fuzz_check.h"

using namespace zarnith;

namespace {

void requirePlain(const std::string& text)
{
    fuzz::require(text.empty() || isSafeName(text), "only plain version text comes out");
}

void requirePlain(const PlaceVersions& versions)
{
    requirePlain(versions.minecraft);
    requirePlain(versions.loader);
    requirePlain(versions.loaderVersion);
    fuzz::require(plainDisplayName(versions.name) == versions.name, "a launcher's name comes out only as shown text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    const std::string shown = plainDisplayName(text);
    fuzz::require(shown.empty() || shown == text, "a display name is kept whole or not at all");
    for (const char c : shown)
        fuzz::require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a display name holds no control character");
    catalog::Message error;
    if (!formats::modMetadata(text, error))
        fuzz::require(!error.empty(), "fabric.mod.json: a refusal names its reason");
    error = {};
    if (const auto versions = formats::prismPackVersions(text, error))
        requirePlain(*versions);
    else
        fuzz::require(!error.empty(), "mmc-pack.json: a refusal names its reason");
    error = {};
    if (const auto versions = formats::curseForgeVersions(text, error))
        requirePlain(*versions);
    else
        fuzz::require(!error.empty(), "minecraftinstance.json: a refusal names its reason");
    error = {};
    if (const auto entry = formats::zarnithLauncherEntry(text, error))
        requirePlain(entry->versionId);
    return 0;
}
