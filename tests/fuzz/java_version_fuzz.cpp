// What `java -version` prints (any program on PATH may answer) and the release list's Java
// requirement: both become a major version compared with what Minecraft needs.
#include "launchers/java_check.h"

#include "fuzz_check.h"

using namespace zarnith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    if (const std::optional<int> major = formats::javaMajorVersion(text)) {
        fuzz::require(*major >= 2 && *major <= 9999, "a major version is a plausible number");
        fuzz::require(text.find("version \"") != std::string_view::npos, "it was named after \"version\"");
    }
    if (const std::optional<int> major = formats::javaRequirementMajor(text))
        fuzz::require(*major >= 0 && *major <= 9999, "a requirement names a plausible number");
    return 0;
}
