#include "release/mojang_meta.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/environment.h"
#include "support/message_text.h"

namespace zarnith {
namespace {

const char* kManifest = R"({"latest": {"release": "1.21.11"}, "versions": [
  {"id": "1.21.11", "type": "release", "url": "https://piston-meta.mojang.com/v1/packages/b/1.21.11.json"},
  {"id": "1.21.10", "type": "release", "url": "http://piston-meta.mojang.com/v1/packages/c/1.21.10.json"},
  {"id": "1.21.9", "type": "release", "url": "https://piston-meta.mojang.com.evil.example/1.21.9.json"},
  {"id": "1.21.8", "type": "release", "url": "http://127.0.0.1:8080/v1/packages/d/1.21.8.json"},
  {"id": "1.21.7", "type": "release"},
  "odd", {"id": 5}
]})";

TEST(MojangManifest, TrustsOnlyMojangsHostOrTheReplacedOrigin)
{
    struct Case {
        const char* id;
        const char* replacedOrigin;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {"1.21.11", "", "https://piston-meta.mojang.com/v1/packages/b/1.21.11.json"},
        {"1.21.10", "", std::nullopt},
        {"1.21.9", "", std::nullopt},
        {"1.21.8", "", std::nullopt},
        {"1.21.8", "http://127.0.0.1:8080", "http://127.0.0.1:8080/v1/packages/d/1.21.8.json"},
        {"1.21.8", "http://127.0.0.1:8081", std::nullopt},
        {"1.21.7", "", std::nullopt},
        {"1.0", "", std::nullopt},
    };
    for (const Case& c : cases) {
        catalog::Message error;
        EXPECT_EQ(formats::mojangVersionUrl(kManifest, c.id, c.replacedOrigin, error), c.url) << c.id;
        if (!c.url) {
            EXPECT_EQ(error.str(), std::string("Mojang's version list has no usable entry for ") + c.id);
        }
    }
    catalog::Message error;
    EXPECT_FALSE(formats::mojangVersionUrl("[]", "1.21.11", "", error));
    EXPECT_EQ(error.str(), "Mojang's version list could not be read");
}

TEST(MojangVersion, NamesTheJavaMajorVersion)
{
    catalog::Message error;
    EXPECT_EQ(formats::mojangJavaMajor(R"({"javaVersion": {"component": "java-runtime-delta", "majorVersion": 21}})", error), 21);
    for (const char* broken : {"{}", R"({"javaVersion": 21})", R"({"javaVersion": {"majorVersion": "21"}})",
                               R"({"javaVersion": {"majorVersion": -8}})", R"({"javaVersion": {"majorVersion": 2.5}})",
                               R"({"javaVersion": {"majorVersion": 0}})", "not json"})
        EXPECT_FALSE(formats::mojangJavaMajor(broken, error)) << broken;
}

TEST(MojangBase, ReplacedOnlyByAUsableUrl)
{
    test::setEnvironment("ZARNITH_MOJANG_META_URL", "http://127.0.0.1:9/meta/");
    EXPECT_EQ(mojangMetaUrl(), "http://127.0.0.1:9/meta");
    EXPECT_FALSE(unusableMojangMetaUrl());
    test::setEnvironment("ZARNITH_MOJANG_META_URL", "file:///etc");
    EXPECT_EQ(mojangMetaUrl(), "https://piston-meta.mojang.com");
    EXPECT_EQ(unusableMojangMetaUrl(), "file:///etc");
    test::unsetEnvironment("ZARNITH_MOJANG_META_URL");
    EXPECT_EQ(mojangMetaUrl(), "https://piston-meta.mojang.com");
    EXPECT_FALSE(unusableMojangMetaUrl());
}

} // namespace
} // namespace zarnith
