/*
 * Feeds release lists to parseManifest and checks which entries survive, what their fields become
 * and which message a rejected document leaves; pickLatest and parseIsoTime are then tested on
 * their own with hand-built records and strings. Most parser tests start from one entry known to
 * be accepted, change it, wrap it in a document and parse it at a fixed time. Two kinds of failure
 * are kept apart throughout: a broken document yields no list and a message, while a bad entry is
 * dropped from a list that still succeeds. The tests share constants and helpers that build fresh
 * values, so they do not depend on running order.
 */
#include "release/release_list.h"

#include "release/deployment.h"
#include "net/urls.h"
#include "release/untrusted_text.h"
#include "support/message_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <algorithm>
#include <functional>
#include <random>
#include <sstream>

namespace zarnith {
namespace {

using Json = nlohmann::json;

// The host that defaultSource trusts and that validEntry's URL points to. The two must agree, or
// the unchanged entry would be dropped and the cases expecting a kept entry would fail.
constexpr const char* kHost = "downloads.example.dev";
// Exactly 64 lower-case hex digits. The digest cases derive their 63- and 65-digit variants from
// it, and the upper-case spelling must come back equal to it.
constexpr const char* kDigest = "4f1ca3c9f5e7cf3b8f1d0de0d4b1a5ec3e8f0f2b6a8c4c7b0e0d4a1f2c3b4a59";
// Handed to parseManifest as the current time, so expiry results do not change with the day the
// tests run. The expiry cases are built around this second: expiring exactly then drops the entry,
// one second later keeps it.
constexpr std::int64_t kNow = 1714564800; // 2024-05-01T12:00:00Z

// The values are positional, so they depend on the order of ManifestSource's members. The last one
// is the custom flag; false means that sharing the list's own origin does not make an artifact URL
// acceptable.
ManifestSource defaultSource()
{
    return {std::string("https://") + kHost + "/v1/downloads.json", "zarnith-default", kHost, false};
}

// The baseline that must pass every entry rule, so that a case changing one field shows the effect
// of that field alone. It has no publishedAt or expiresAt, so it does not expire, and cases about
// times add the key themselves.
Json validEntry()
{
    return Json{
        {"profileId", "zarnith-default"},
        {"channel", "stable"},
        {"minecraft", "1.21.11"},
        {"loader", "fabric"},
        {"releaseId", "zarnith-default-stable-1"},
        {"version", "1.0.3"},
        {"fileName", "zarnith-1.0.3.jar"},
        {"url", std::string("https://") + kHost + "/artifacts/sha256/" + kDigest + "/zarnith-1.0.3.jar"},
        {"sha256", kDigest},
        {"sizeBytes", 21044144},
        {"sequence", 1},
        {"requirements", {{"fabricLoader", ">=0.16.5"}, {"java", ">=21"}}},
        {"changelog", {{"en_us", "Notes."}}},
    };
}

// Expects an array; callers build it with Json::array because a plain brace list can turn into an
// object when its elements look like key and value pairs. dump() throws on strings that are not
// valid UTF-8, which is why documents with broken UTF-8 are written out as literals instead of
// passing through here.
std::string listOf(const Json& entries) { return Json{{"schemaVersion", 1}, {"downloads", entries}}.dump(); }

// For tests that care about the entries rather than the message. On failure the message is
// discarded and nullopt returned, so tests that check the wording call parseManifest directly.
std::optional<std::vector<ReleaseFile>> parse(const std::string& text, const ManifestSource& source = defaultSource())
{
    catalog::Message error = catalog::Message::verbatim("untouched");
    auto releases = parseManifest(text, source, kNow, error);
    if (releases) {
        EXPECT_EQ(error, "untouched"); // success leaves the error alone
    }
    return releases;
}

// Binary mode keeps the bytes as stored. A file that cannot be opened is not reported: the result
// is an empty string, which the parser then rejects as invalid JSON, so that message can also mean
// a wrong data directory.
std::string readData(const char* name)
{
    std::ifstream in(std::string(ZARNITH_TEST_DATA_DIR) + "/release/" + name, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

TEST(ParseManifest, ReadsEveryFieldOfAServerList)
{
    // A list shaped like the server's, with entries the parser must skip.
    ManifestSource source = defaultSource();
    // The expected URL below lies on this host. With defaultSource's own host the entry would fail
    // the trust rule and be dropped.
    source.trustedHost = "downloads.zarnith.dev";
    catalog::Message error;
    auto releases = parseManifest(readData("downloads.json"), source, kNow, error);
    ASSERT_TRUE(releases.has_value()) << error;
    // Entries that must be skipped do not show up as errors, only in this count. It is an ASSERT
    // because the indexing below needs both records.
    ASSERT_EQ(releases->size(), 2u);

    const ReleaseFile& first = (*releases)[0];
    EXPECT_EQ(first.profileId, "zarnith-default");
    EXPECT_EQ(first.channel, "stable");
    EXPECT_EQ(first.minecraft, "1.21.11");
    EXPECT_EQ(first.loader, "fabric");
    EXPECT_EQ(first.releaseId, "zarnith-default-stable-1");
    EXPECT_EQ(first.version, "1.0.3");
    EXPECT_EQ(first.fileName, "zarnith-1.0.3.jar");
    EXPECT_EQ(first.url, "https://downloads.zarnith.dev/artifacts/sha256/"
                         "9b3c6a1f0d2e4b5a6c7d8e9f0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d/zarnith-1.0.3.jar");
    EXPECT_EQ(first.sizeBytes, 21044144u);
    EXPECT_EQ(first.sha256, "9b3c6a1f0d2e4b5a6c7d8e9f0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d"); // lower-cased
    EXPECT_EQ(first.publishedAt, "2024-04-30T09:15:00Z");
    EXPECT_EQ(first.expiresAt, "");
    EXPECT_EQ(first.sequence, 1u);
    EXPECT_EQ(first.loaderRequirement, ">=0.16.5");
    EXPECT_EQ(first.javaRequirement, ">=21");
    EXPECT_EQ(first.changelog, "First stable release.\nFaster chunk loading.");

    const ReleaseFile& second = (*releases)[1];
    EXPECT_EQ(second.channel, "beta");
    EXPECT_EQ(second.releaseId, ""); // optional
    EXPECT_EQ(second.sequence, 7u);  // given as a string
    EXPECT_EQ(second.loaderRequirement, "");
    EXPECT_EQ(second.changelog, "");
}

// Covers the three ways a whole document is refused. Input that is valid JSON but not an object,
// such as [] or 42, gets the same message as broken JSON.
TEST(ParseManifest, DocumentLevelFailures)
{
    const std::string kJson = "the release list is not valid JSON";
    const std::string kSchema = "the release list uses a format this installer does not know (schemaVersion)";
    const std::string kDownloads = "the release list has no downloads";
    // schemaVersion has to be the integer 1, so "1", 1.0 and 1e0 all fail although they look equal
    // to it. 18446744073709551617 is 2^64 + 1, which would wrap round to exactly 1 in 64 bits and
    // must not be taken for it. Nothing may follow the closing brace either, not even a single NUL
    // byte, and comments and trailing commas are refused.
    const std::pair<std::string, std::string> cases[] = {
        {"", kJson},
        {"not json", kJson},
        {"[]", kJson},
        {"42", kJson},
        {"\"text\"", kJson},
        {R"({"schemaVersion": 1, "downloads": []} trailing)", kJson},
        {R"({"schemaVersion": 1, "downloads": []})" + std::string(1, '\0'), kJson},
        {"/* comment */ {\"schemaVersion\": 1, \"downloads\": []}", kJson},
        {R"({"schemaVersion": 1, "downloads": [], })", kJson},
        {"{\"schemaVersion\": 1, \"downloads\": [], \"x\": \"\xff\xfe\"}", kJson}, // invalid UTF-8
        {R"({"downloads": []})", kSchema},
        {R"({"schemaVersion": 2, "downloads": []})", kSchema},
        {R"({"schemaVersion": "1", "downloads": []})", kSchema},
        {R"({"schemaVersion": 1.0, "downloads": []})", kSchema},
        {R"({"schemaVersion": 1e0, "downloads": []})", kSchema},
        {R"({"schemaVersion": -1, "downloads": []})", kSchema},
        {R"({"schemaVersion": 18446744073709551617, "downloads": []})", kSchema},
        {R"({"schemaVersion": null, "downloads": []})", kSchema},
        {R"({"schemaVersion": 1})", kDownloads},
        {R"({"schemaVersion": 1, "downloads": {}})", kDownloads},
        {R"({"schemaVersion": 1, "downloads": null})", kDownloads},
        {R"({"schemaVersion": 1, "downloads": "[]"})", kDownloads},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        catalog::Message error;
        EXPECT_FALSE(parseManifest(text, defaultSource(), kNow, error).has_value());
        EXPECT_EQ(error, message);
    }
}

// An empty downloads array is a success with no releases, which callers can tell from the nullopt
// of a refused document. In the mixed list, two of six elements are objects; they are identical
// and both are kept, so the parser does not merge duplicates.
TEST(ParseManifest, EmptyListAndNonObjectElements)
{
    auto empty = parse(R"({"schemaVersion": 1, "downloads": []})");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());

    // Elements that are not objects are skipped; the objects around them are still read.
    auto mixed = parse(listOf(Json::array({1, "x", nullptr, validEntry(), Json::array(), validEntry()})));
    ASSERT_TRUE(mixed.has_value());
    EXPECT_EQ(mixed->size(), 2u);
}

// One row of the entry table: change edits a fresh copy of validEntry, and kept says whether the
// parser should still return it. name appears only in the failure trace.
struct EntryCase {
    const char* name;
    std::function<void(Json&)> change;
    bool kept;
};

// Every row must parse as a document, whatever the entry holds. A refused entry shows as an empty
// list and not as an error, so one bad release cannot hide the others.
TEST(ParseManifest, AcceptsOrDropsEachEntry)
{
    // Both helpers return lambdas that run later, in the loop, so they capture by value;
    // references to these parameters would dangle by then. The key is kept as a pointer, which is
    // fine for string literals. Assigning through e[key] also adds a key the baseline lacks, such
    // as expiresAt.
    auto set = [](const char* key, Json value) { return [=](Json& e) { e[key] = value; }; };
    auto erase = [](const char* key) { return [=](Json& e) { e.erase(key); }; };

    // Strings holding a NUL are given an explicit length: without the 8, "1.0\0evil" would shrink
    // to "1.0" and be accepted. The longest accepted file name has kMaxNameBytes bytes including
    // ".jar", while 246 + 4 = 250 is already too long. Sizes run from 1 to 536870912 (512 MiB) and
    // must be JSON integers, whereas sequence may also be a string of digits up to 2^64 - 1. An
    // unreadable expiry drops the entry but an unreadable publication time does not, and an expiry
    // that is not a string counts as absent.
    const EntryCase cases[] = {
        {"unchanged", [](Json&) {}, true},
        {"empty profile", set("profileId", ""), false},
        {"profile of wrong type", set("profileId", 5), false},
        {"missing minecraft", erase("minecraft"), false},
        {"empty loader", set("loader", ""), false},
        {"empty version", set("version", ""), false},
        // Versions name packages and Minecraft versions reach URLs and launcher files.
        {"version with build metadata", set("version", "1.0.3+mc1.21.11"), true},
        {"version longest", set("version", std::string(kMaxNameBytes, '1')), true},
        {"version too long", set("version", std::string(kMaxNameBytes + 1, '1')), false},
        {"version climbing out", set("version", "1/../../outside/pwned"), false},
        {"version from the root", set("version", "/../../../tmp/x"), false},
        {"version with a terminal escape", set("version", "1.0\x1b]0;PWNED\x07"), false},
        {"version with a NUL", set("version", std::string("1.0\0evil", 8)), false},
        {"version with a line break", set("version", "1.0\nDone"), false},
        {"version with a right-to-left override", set("version", "1.0\u202e"), false},
        {"minecraft with a slash", set("minecraft", "1.21/../x"), false},
        {"minecraft with a space", set("minecraft", "1.21 x"), false},
        {"minecraft snapshot", set("minecraft", "24w14a"), true},
        {"missing releaseId", erase("releaseId"), true},
        {"channel beta", set("channel", "beta"), true},
        {"channel alpha", set("channel", "alpha"), true},
        {"channel upper case", set("channel", "Stable"), false},
        {"channel unknown", set("channel", "nightly"), false},
        // File names become a single path component.
        {"upper-case name", set("fileName", "ZARNITH.JAR"), true},
        {"only the extension", set("fileName", ".jar"), false},
        {"not a jar", set("fileName", "a.zip"), false},
        {"parent folder", set("fileName", "../x.jar"), false},
        {"sub folder", set("fileName", "dir/x.jar"), false},
        {"backslash", set("fileName", "dir\\x.jar"), false},
        {"drive", set("fileName", "C:x.jar"), false},
        {"hidden", set("fileName", ".hidden.jar"), false},
        {"NUL byte", set("fileName", std::string("x\0.sh.jar", 9)), false},
        {"terminal escape", set("fileName", "x\x1b]0;PWNED\x07.jar"), false},
        {"line break", set("fileName", "x\n.jar"), false},
        {"bidirectional override", set("fileName", "x\u202erab.jar"), false},
        {"space", set("fileName", "my mod.jar"), false},
        {"longest name", set("fileName", std::string(kMaxNameBytes - 4, 'a') + ".jar"), true},
        {"name too long for its temporary", set("fileName", std::string(246, 'a') + ".jar"), false},
        {"name of wrong type", set("fileName", Json::array({"x.jar"})), false},
        // Artifact trust.
        {"other port on the host", set("url", std::string("https://") + kHost + ":8443/a.jar"), true},
        {"plain http on the host", set("url", std::string("http://") + kHost + "/a.jar"), false},
        {"subdomain", set("url", std::string("https://cdn.") + kHost + "/a.jar"), false},
        {"other host", set("url", "https://evil.example/a.jar"), false},
        {"loopback without custom list", set("url", "http://127.0.0.1/a.jar"), false},
        {"user information", set("url", std::string("https://x@") + kHost + "/a.jar"), false},
        {"missing url", erase("url"), false},
        {"url with a line break", set("url", std::string("https://") + kHost + "/a.jar\r\nX: y"), false},
        {"url with a space", set("url", std::string("https://") + kHost + "/a b.jar"), false},
        // Digest.
        {"upper-case digest", set("sha256", "4F1CA3C9F5E7CF3B8F1D0DE0D4B1A5EC3E8F0F2B6A8C4C7B0E0D4A1F2C3B4A59"), true},
        {"63 digits", set("sha256", std::string(kDigest).substr(1)), false},
        {"65 digits", set("sha256", std::string(kDigest) + "0"), false},
        {"not hex", set("sha256", "g" + std::string(kDigest).substr(1)), false},
        // Size.
        {"size 0", set("sizeBytes", 0), false},
        {"size limit", set("sizeBytes", 536870912), true},
        {"size over limit", set("sizeBytes", 536870913), false},
        {"size negative", set("sizeBytes", -1), false},
        {"size fraction", set("sizeBytes", 1.5), false},
        {"size as float", set("sizeBytes", 100.0), false},
        {"size as string", set("sizeBytes", "100"), false},
        {"size missing", erase("sizeBytes"), false},
        {"size beyond 64 bits", set("sizeBytes", Json::parse("18446744073709551616")), false},
        // Sequence.
        {"sequence string", set("sequence", "42"), true},
        {"sequence max", set("sequence", "18446744073709551615"), true},
        {"sequence zero", set("sequence", 0), true},
        {"sequence text", set("sequence", "42a"), false},
        {"sequence empty", set("sequence", ""), false},
        {"sequence negative string", set("sequence", "-1"), false},
        {"sequence plus", set("sequence", "+1"), false},
        {"sequence negative", set("sequence", -1), false},
        {"sequence float", set("sequence", 2.0), false},
        {"sequence overflow", set("sequence", "18446744073709551616"), false},
        {"sequence missing", erase("sequence"), false},
        {"sequence beyond 64 bits", set("sequence", Json::parse("18446744073709551616")), false},
        // Times.
        {"unreadable publication", set("publishedAt", "yesterday"), true},
        {"expires now", set("expiresAt", "2024-05-01T12:00:00Z"), false},
        {"expires a second later", set("expiresAt", "2024-05-01T12:00:01Z"), true},
        {"expires unreadable", set("expiresAt", "soon"), false},
        {"expires empty", set("expiresAt", ""), true},
        {"expires of wrong type", set("expiresAt", 0), true},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so that one row's edit cannot leak into the next.
        Json entry = validEntry();
        c.change(entry);
        auto releases = parse(listOf(Json::array({entry})));
        ASSERT_TRUE(releases.has_value());
        EXPECT_EQ(releases->size(), c.kept ? 1u : 0u);
    }
}

// Three values are kept in a different form from the one served: the digest in lower case, the
// digit string as a number and the unreadable time as an empty string. The sequence is 2^64 - 1,
// the largest that fits, so a detour through a signed or floating type would show.
TEST(ParseManifest, NormalisesKeptValues)
{
    Json entry = validEntry();
    entry["sha256"] = "4F1CA3C9F5E7CF3B8F1D0DE0D4B1A5EC3E8F0F2B6A8C4C7B0E0D4A1F2C3B4A59";
    entry["sequence"] = "18446744073709551615";
    entry["publishedAt"] = "yesterday";
    auto releases = parse(listOf(Json::array({entry})));
    ASSERT_TRUE(releases.has_value());
    ASSERT_EQ(releases->size(), 1u);
    EXPECT_EQ(releases->front().sha256, kDigest);
    EXPECT_EQ(releases->front().sequence, 18446744073709551615ull);
    EXPECT_EQ(releases->front().publishedAt, "");
}

TEST(ParseManifest, CustomListTrustsItsOwnLoopbackOrigin)
{
    ManifestSource source = defaultSource();
    source.url = "http://127.0.0.1:8080/list.json";
    source.custom = true;
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:8080/a.jar", true},
        {"http://localhost:8080/a.jar", false},
        {"http://127.0.0.1:9090/a.jar", false},
        {"http://127.0.0.1/a.jar", false},
        {"https://downloads.example.dev/a.jar", true}, // the download host stays trusted
        {"https://127.0.0.1:8080/a.jar", false},
    };
    for (const auto& [url, kept] : cases) {
        SCOPED_TRACE(url);
        Json entry = validEntry();
        entry["url"] = url;
        auto releases = parse(listOf(Json::array({entry})), source);
        ASSERT_TRUE(releases.has_value());
        EXPECT_EQ(releases->size(), kept ? 1u : 0u);

        // Parses the same entry again with only the flag changed, so just the URL on the download
        // host should remain. The flag must be set back before the next round, which expects a
        // custom list at its start.
        source.custom = false; // without the flag the same origin is not enough
        releases = parse(listOf(Json::array({entry})), source);
        source.custom = true;
        ASSERT_TRUE(releases.has_value());
        EXPECT_EQ(releases->size(), std::string(url).starts_with("https://downloads") ? 1u : 0u);
    }
}

// The baseline's loader is fabric, so fabricLoader is read first and fabric second. An empty or
// non-string value counts as missing and lets the second key answer, as with 16 followed by
// "0.16". Keys for another loader, or requirements that are not an object, leave the field empty
// without dropping the entry.
TEST(ParseManifest, LoaderRequirementFallsBackToTheLoaderName)
{
    const std::pair<Json, const char*> cases[] = {
        {Json{{"fabric", ">=0.15"}}, ">=0.15"},
        {Json{{"fabricLoader", ""}, {"fabric", "0.16"}}, "0.16"},
        {Json{{"fabricLoader", ">=0.16.5"}, {"fabric", "0.16"}}, ">=0.16.5"},
        {Json{{"fabricLoader", 16}, {"fabric", "0.16"}}, "0.16"},
        {Json{{"quiltLoader", ">=1"}}, ""},
        {Json::array({">=0.15"}), ""},
        {Json(">=0.15"), ""},
    };
    for (const auto& [requirements, expected] : cases) {
        SCOPED_TRACE(requirements.dump());
        Json entry = validEntry();
        entry["requirements"] = requirements;
        auto releases = parse(listOf(Json::array({entry})));
        ASSERT_TRUE(releases.has_value());
        ASSERT_EQ(releases->size(), 1u);
        EXPECT_EQ(releases->front().loaderRequirement, expected);
    }
}

// Inputs that are huge, deeply nested or malformed must end in an ordinary result, with no crash
// or exception.
TEST(ParseManifest, HostileDocumentsEndInAMessage)
{
    const std::string kJson = "the release list is not valid JSON";
    // The brackets balance, so the syntax is correct and it is the depth alone that must be
    // refused.
    std::string deepArrays = R"({"schemaVersion": 1, "downloads": )" + std::string(200000, '[') +
                             std::string(200000, ']') + "}";
    // Also balanced: 100000 opening levels around a 1. It has no schemaVersion, yet the expected
    // message is the JSON one, so the depth has to be refused before the schema is looked at.
    std::string deepObjects;
    for (int i = 0; i < 100000; ++i)
        deepObjects += "{\"a\":";
    deepObjects += "1" + std::string(100000, '}');
    std::string unclosed = std::string(500000, '[');

    // A message means the document is refused; nullopt means it parses and yields an empty list.
    // Numbers such as 1e400 belong to the second group: they spoil their own element, not the
    // document. The last three rows hold text that is not valid Unicode: a two-byte sequence cut
    // short, a surrogate encoded as UTF-8 and a lone surrogate written as an escape.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {deepArrays, kJson},  // far beyond any real list's nesting
        {deepObjects, kJson},
        {unclosed, kJson},
        {std::string(1 << 20, '\0'), kJson},
        // Valid JSON beyond a double's range is kept as written, and is no usable release.
        {R"({"schemaVersion": 1, "downloads": [)" + std::string(1000, '9') + "]}", std::nullopt},
        {R"({"schemaVersion": 1, "downloads": [{"sizeBytes": 18446744073709551616, "sequence": 1e400}]})", std::nullopt},
        {R"({"schemaVersion": 1, "downloads": []})" + std::string(1, '\0') + "garbage", kJson},
        {R"({"schemaVersion": 1, "down)" + std::string(1, '\0') + R"(loads": []})", kJson},
        {R"({"schemaVersion": 1, "downloads": [1e999999]})", std::nullopt},
        {"{\"schemaVersion\": 1, \"downloads\": [{\"version\": \"\xc3\"}]}", kJson},
        {"{\"schemaVersion\": 1, \"downloads\": [{\"version\": \"\xed\xa0\x80\"}]}", kJson}, // surrogate
        {R"({"schemaVersion": 1, "downloads": [{"version": "\ud800"}]})", kJson},           // lone surrogate
    };
    for (const auto& [text, message] : cases) {
        // Some of these texts are a megabyte long, so only their start goes into the trace.
        SCOPED_TRACE(text.substr(0, 60));
        catalog::Message error;
        auto releases = parseManifest(text, defaultSource(), kNow, error);
        if (message) {
            EXPECT_FALSE(releases.has_value());
            EXPECT_EQ(error, *message);
        } else {
            ASSERT_TRUE(releases.has_value()) << error;
            EXPECT_TRUE(releases->empty());
        }
    }
}

TEST(ParseManifest, EntryWithNulBytesInStringsIsHandled)
{
    // An escaped NUL in the notes survives into the record instead of truncating it (one in
    // a name drops the entry: see the entry rules).
    Json entry = validEntry();
    // The length 3 keeps the byte after the NUL. dump() writes the NUL as an escape, which is
    // legal JSON, unlike the raw NUL bytes in the documents above.
    entry["changelog"]["en_us"] = std::string("a\0b", 3);
    auto releases = parse(listOf(Json::array({entry})));
    ASSERT_TRUE(releases.has_value());
    ASSERT_EQ(releases->size(), 1u);
    EXPECT_EQ(releases->front().changelog, std::string("a\0b", 3));
}

// Builds a record with the fields pickLatest is tested on, and packs them into releaseId so a case
// can name its winner: ("stable", 10, "0.1") becomes "stable/10/0.1/", ending in a slash when
// there is no publication time. The profile is not part of the id, so two records differing only
// there would look the same.
ReleaseFile release(const char* channel, std::uint64_t sequence, const char* version, const char* publishedAt = "",
                    const char* profile = "zarnith-default")
{
    ReleaseFile file;
    file.profileId = profile;
    file.channel = channel;
    file.sequence = sequence;
    file.version = version;
    file.publishedAt = publishedAt;
    file.releaseId = std::string(channel) + "/" + std::to_string(sequence) + "/" + version + "/" + publishedAt;
    return file;
}

// picked holds the releaseId that release() composes for the expected winner; nullopt means that
// no release may be offered.
struct PickCase {
    const char* name;
    std::vector<ReleaseFile> releases;
    std::optional<std::string> picked; // releaseId
};

// Each criterion counts only when the ones before it are equal. The rows therefore give the loser
// an advantage in a later criterion, for example a beta with sequence 9 against a stable with
// sequence 1.
TEST(PickLatest, PrefersChannelThenSequenceThenTimeThenVersion)
{
    // 18446744073709551615 would be -1 if read as signed and lose to 1. A garbage time counts as
    // second 0 and so beats 1969-12-31T23:59:59Z, which is -1. Versions compare by number: as text
    // "1.0.9" would come after "1.0.10". "1.0" and "1.0.0" are equal, which makes that row a
    // complete tie decided by list order.
    const PickCase cases[] = {
        {"nothing", {}, std::nullopt},
        {"stable beats a newer beta", {release("beta", 9, "2.0"), release("stable", 1, "1.0")}, "stable/1/1.0/"},
        {"beta beats alpha", {release("alpha", 9, "2.0"), release("beta", 1, "1.0")}, "beta/1/1.0/"},
        {"unknown channel is never offered", {release("nightly", 9, "2.0")}, std::nullopt},
        {"higher sequence", {release("stable", 2, "1.0"), release("stable", 10, "0.1")}, "stable/10/0.1/"},
        {"sequence compares unsigned",
         {release("stable", 18446744073709551615ull, "1"), release("stable", 1, "2")},
         "stable/18446744073709551615/1/"},
        {"later publication on equal sequence",
         {release("stable", 3, "9.0", "2024-05-01T00:00:00Z"), release("stable", 3, "1.0", "2024-05-02T00:00:00Z")},
         "stable/3/1.0/2024-05-02T00:00:00Z"},
        {"unreadable publication counts as 1970",
         {release("stable", 3, "1.0", "1969-12-31T23:59:59Z"), release("stable", 3, "9.0", "garbage")},
         "stable/3/9.0/garbage"},
        {"greater version on equal sequence and time",
         {release("stable", 3, "1.0.9"), release("stable", 3, "1.0.10")},
         "stable/3/1.0.10/"},
        {"first listed wins a complete tie",
         {release("stable", 3, "1.0", "", "zarnith-default"), release("stable", 3, "1.0.0")},
         "stable/3/1.0/"},
        {"other profile is ignored", {release("stable", 9, "9", "", "other"), release("beta", 1, "1")}, "beta/1/1/"},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ReleaseFile> picked = pickLatest(c.releases, "zarnith-default");
        // Stops here on a mismatch, so that c.picked is known to hold a value when it is
        // dereferenced below.
        ASSERT_EQ(picked.has_value(), c.picked.has_value());
        if (picked) {
            EXPECT_EQ(picked->releaseId, *c.picked);
        }
    }
}

// The result is seconds since 1970 in UTC. A zone is required, either Z or an offset with a colon,
// and fractions of a second are dropped.
TEST(ParseIsoTime, ReadsRfc3339WithAZone)
{
    // Offsets are subtracted: 14:00 at +02:00 and 10:30 at -01:30 are both 12:00 UTC. Days are
    // checked against 1 to 31 and not against the month, so 30 February 2024 becomes 1 March.
    // Second 60 is allowed and lands on the next minute, here 2017-01-01T00:00:00Z, but 61 is
    // refused. Offset digits have no range check, so +99:99 takes off 99 hours and 99 minutes.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"2024-05-01T12:00:00Z", 1714564800},
        {"2024-05-01t12:00:00.123456z", 1714564800},
        {"2024-05-01T14:00:00+02:00", 1714564800},
        {"2024-05-01T10:30:00-01:30", 1714564800},
        {"2024-05-01T12:00:00.Z", 1714564800},
        {"1970-01-01T00:00:00Z", 0},
        {"1969-12-31T23:59:59Z", -1},
        {"2024-02-30T00:00:00Z", 1709251200}, // rolls into March
        {"2024-03-01T00:00:00Z", 1709251200},
        {"2000-02-29T00:00:00Z", 951782400},
        {"2016-12-31T23:59:60Z", 1483228800}, // leap second
        {"0000-01-01T00:00:00Z", -62167219200},
        {"9999-12-31T23:59:59Z", 253402300799},
        {"2024-05-01T12:00:00+99:99", 1714564800 - 99 * 3600 - 99 * 60},
        // Rejected.
        {"2024-05-01T12:00:00", std::nullopt},
        {"2024-05-01 12:00:00Z", std::nullopt},
        {"2024-05-01T12:00:00.5", std::nullopt},
        {"2024-05-01T12:00:00.", std::nullopt},
        {"2024-13-01T00:00:00Z", std::nullopt},
        {"2024-00-01T00:00:00Z", std::nullopt},
        {"2024-05-32T00:00:00Z", std::nullopt},
        {"2024-05-01T24:00:00Z", std::nullopt},
        {"2024-05-01T12:60:00Z", std::nullopt},
        {"2024-05-01T12:00:61Z", std::nullopt},
        {"2024-05-01T12:00:00+0200", std::nullopt},
        {"2024-05-01T12:00:00+02:00Z", std::nullopt},
        {"2024-05-01T12:00:00ZZ", std::nullopt},
        {"2024-05-01T12:00:00 Z", std::nullopt},
        {"+024-05-01T12:00:00Z", std::nullopt},
        {"2024-+5-01T12:00:00Z", std::nullopt},
        {"2024-05-01T1 :00:00Z", std::nullopt},
        {"2024-05-01T12:00:00+0a:00", std::nullopt},
        {"2024-05-01", std::nullopt},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // Compares optionals, so the epoch itself, a valid 0, stays distinct from a rejected text.
        EXPECT_EQ(parseIsoTime(text), expected);
    }
}

TEST(ParseIsoTime, HostileInputs)
{
    // The checks below refer to these rows by index, so a new row belongs at the end. Row 1 has a
    // NUL where the zone should be; rows 2 and 3 differ only in the final Z, which shows that the
    // missing zone and not the length causes the refusal.
    const std::string cases[] = {
        std::string(20, '\0'),
        std::string("2024-05-01T12:00:00\0", 20),
        "2024-05-01T12:00:00." + std::string(100000, '9'),
        "2024-05-01T12:00:00." + std::string(100000, '9') + "Z",
        "9999999999-05-01T12:00:00Z",
        "\xff\xff\xff\xff-\xff\xff-\xff\xffT\xff\xff:\xff\xff:\xff\xffZ",
        "-999-05-01T12:00:00Z",
    };
    std::optional<std::int64_t> results[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i)
        results[i] = parseIsoTime(cases[i]);
    EXPECT_FALSE(results[0]);
    EXPECT_FALSE(results[1]);
    EXPECT_FALSE(results[2]);
    EXPECT_EQ(results[3], 1714564800); // any number of fraction digits
    EXPECT_FALSE(results[4]);
    EXPECT_FALSE(results[5]);
    // A signed year is what the field parse allows; it must come out before year 0.
    ASSERT_TRUE(results[6]);
    EXPECT_LT(*results[6], *parseIsoTime("0000-01-01T00:00:00Z"));
}

// Keeps the built-in sample in step with the parser's rules: if a rule tightens or the sample
// changes, the round trip below fails.
TEST(SampleRelease, IsAReleaseTheParserWouldAccept)
{
    const ReleaseFile sample = sampleRelease();
    EXPECT_EQ(sample.version, "1.0.3");
    EXPECT_EQ(sample.fileName, "zarnith-1.0.3.jar");
    EXPECT_EQ(sample.sizeBytes, 21044144u);
    EXPECT_EQ(sample.loaderRequirement, ">=0.16.5");
    EXPECT_EQ(sample.changelog, "ZARNITH 1.0.3 for Minecraft 1.21.11 with Fabric.");
    EXPECT_EQ(sample.url, std::string("https://") + kDownloadHost + "/artifacts/sha256/" + sample.sha256 +
                              "/zarnith-1.0.3.jar");

    // Round trip through the real parser: the sample must pass every rule a served entry meets.
    Json entry = {{"profileId", sample.profileId}, {"channel", sample.channel}, {"minecraft", sample.minecraft},
                  {"loader", sample.loader},       {"releaseId", sample.releaseId}, {"version", sample.version},
                  {"fileName", sample.fileName},   {"url", sample.url},           {"sha256", sample.sha256},
                  {"sizeBytes", sample.sizeBytes}, {"sequence", sample.sequence},
                  {"requirements", {{"fabricLoader", sample.loaderRequirement}}},
                  {"changelog", {{"en_us", sample.changelog}}}};
    // Uses the program's own list URL and download host instead of the test host, with the custom
    // flag off, so the sample's URL has to pass on kDownloadHost alone.
    ManifestSource source{kReleaseListUrl, "zarnith-default", kDownloadHost, false};
    catalog::Message error;
    auto releases = parseManifest(listOf(Json::array({entry})), source, kNow, error);
    ASSERT_TRUE(releases.has_value()) << error;
    ASSERT_EQ(releases->size(), 1u);
    // The parser lower-cases digests, so equality also shows that the sample's digest is already
    // in lower case.
    EXPECT_EQ(releases->front().sha256, sample.sha256);
    EXPECT_EQ(pickLatest(*releases, "zarnith-default")->url, sample.url);
}

} // namespace
} // namespace zarnith

namespace zarnith {
namespace {

// The unnamed namespace reopened here is the same one as above within this source file, so
// readData, defaultSource and kNow can still be used.
TEST(ParseManifest, MutatedDocumentsAlwaysEndInAKnownOutcome)
{
    // Deterministic byte mutations of a real list: every outcome is a kept list
    // of entries that satisfy the entry rules, or one of the three messages.
    const std::string original = readData("downloads.json");
    // Guards against a missing data file, which readData returns as an empty string; the modulo by
    // text.size() below would then divide by zero.
    ASSERT_FALSE(original.empty());
    ManifestSource source = defaultSource();
    source.trustedHost = "downloads.zarnith.dev";
    // The same wording as in the document-level tests; a message changed in the parser has to be
    // changed in each of these places.
    const std::string messages[] = {
        "the release list is not valid JSON",
        "the release list uses a format this installer does not know (schemaVersion)",
        "the release list has no downloads",
    };
    // The standard fixes the output of mt19937 for a given seed, and plain modulo is used in place
    // of a distribution, whose results may differ between libraries. A failing round therefore
    // repeats on other platforms.
    std::mt19937 random(20240501);
    for (int round = 0; round < 3000; ++round) {
        std::string text = original;
        const int edits = 1 + int(random() % 4);
        for (int i = 0; i < edits; ++i) {
            const size_t at = random() % text.size();
            switch (random() % 3) {
            case 0: text[at] = char(random() % 256); break;
            // Removes 1 to 8 bytes; near the end erase simply stops at the last one.
            case 1: text.erase(at, 1 + random() % 8); break;
            // The literal holds 12 characters, mostly JSON punctuation, and index 12 reaches its
            // terminating NUL, so 13 choices stay in bounds and NUL is drawn twice as often as the
            // others. A character added to the literal needs the 13 raised with it.
            default: text.insert(at, 1, "{}[]\",:0-\\\x00\xff"[random() % 13]); break;
            }
            // An erase can remove everything, and the next edit needs at least one byte to choose
            // a position from.
            if (text.empty())
                text = "x";
        }
        catalog::Message error;
        auto releases = parseManifest(text, source, kNow, error);
        if (!releases) {
            EXPECT_NE(std::find(std::begin(messages), std::end(messages), error), std::end(messages)) << error;
            continue;
        }
        // An edit may turn one valid value into another, so the exact contents cannot be
        // predicted. Only the rules that a kept entry must meet are checked, and a list that lost
        // all its entries passes too.
        for (const ReleaseFile& r : *releases) {
            EXPECT_FALSE(r.profileId.empty() || r.version.empty() || r.minecraft.empty() || r.loader.empty());
            EXPECT_TRUE(isSafeName(r.fileName) && isSafeName(r.version) && isSafeName(r.minecraft)) << r.fileName;
            EXPECT_TRUE(isTrustedUrl(r.url, {source.trustedHost}, false)) << r.url;
            EXPECT_EQ(r.sha256.size(), 64u);
            EXPECT_TRUE(r.sizeBytes >= 1 && r.sizeBytes <= 536870912u);
        }
    }
}

} // namespace
} // namespace zarnith
