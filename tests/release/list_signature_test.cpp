// Signatures made by Debian's minisign with the tests' key (tests/data/signed), checked as the
// installer checks a list it downloaded. The same programs run under Wine.
#include "release/list_signature.h"

#include "support/http_server.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace zarnith {
namespace {

using test::HttpReply;
using test::HttpServer;
using Outcome = ListSignature::Outcome;

constexpr const char* kTestKeyId = "EEF30B0E0D33539B";

std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(ZARNITH_TEST_DATA_DIR) + "/signed/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

// Remembers in memory, as the record on disk does.
class Remembered : public SeenLists {
public:
    bool admit(const std::string& keyId, const std::string& file, std::int64_t timestamp) override
    {
        std::int64_t& newest = seen[keyId + ":" + file];
        if (timestamp < newest)
            return false;
        newest = timestamp;
        return true;
    }
    std::map<std::string, std::int64_t> seen;
};

TEST(ListSignature, TheSignaturesAddressAndTheNameItMustCarry)
{
    EXPECT_EQ(signatureUrl("https://h.example/v1/downloads.json"), "https://h.example/v1/downloads.json.minisig");
    EXPECT_EQ(signatureUrl("https://h.example/v1/downloads.json?channel=beta"),
              "https://h.example/v1/downloads.json.minisig?channel=beta");
    EXPECT_EQ(listFileName("https://h.example/v1/downloads.json?x=/y"), "downloads.json");
    EXPECT_EQ(listFileName("http://127.0.0.1:8080/installer/latest.json"), "latest.json");
}

TEST(ListSignature, TheProjectsKeysAndInATestBuildTheTestKeyAreTrusted)
{
    std::vector<std::string> ids;
    for (const minisign::PublicKey& key : trustedKeys())
        ids.push_back(minisign::keyIdText(key.id));
    EXPECT_EQ(ids, (std::vector<std::string>{"E8247017ED122904", "AE36CC9C21E85428", kTestKeyId}));
}

TEST(ListSignature, GoodAndBadSignaturesOfOneList)
{
    HttpServer server;
    const std::string list = fixture("downloads.json");
    const std::string good = fixture("downloads.json.minisig");
    std::string editedComment = good;
    editedComment.replace(editedComment.find("\thashed"), 7, "\thashed\tedited");
    std::string changedList = list;
    changedList[changedList.find('1')] = '2';
    std::string otherKey = fixture("downloads.json.unknown-key.minisig");

    struct Case {
        const char* name;
        std::string list;
        HttpReply signature;
        Outcome outcome;
    };
    const Case cases[] = {
        {"good", list, HttpReply::text(good), Outcome::Verified},
        {"good with CRLF line ends", list,
         HttpReply::text([&] {
             std::string crlf;
             for (char c : good)
                 crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return crlf;
         }()),
         Outcome::Verified},
        {"one byte of the list changed", changedList, HttpReply::text(good), Outcome::Refused},
        {"another key", list, HttpReply::text(otherKey), Outcome::Refused},
        {"trusted comment edited", list, HttpReply::text(editedComment), Outcome::Refused},
        {"signed for another file", list, HttpReply::text(fixture("downloads.json.other-name.minisig")), Outcome::Refused},
        {"the legacy kind", list, HttpReply::text(fixture("downloads.json.legacy.minisig")), Outcome::Refused},
        {"huge", list, HttpReply::text(std::string(minisign::kMaxSignatureBytes + 1, 'A')), Outcome::Refused},
        {"empty", list, HttpReply::text(""), Outcome::Refused},
        {"binary", list, HttpReply::text(HttpReply::patternBytes(300)), Outcome::Refused},
        {"truncated", list, HttpReply::text(good.substr(0, good.size() - 20)), Outcome::Refused},
        {"a fifth line", list, HttpReply::text(good + "more\n"), Outcome::Refused},
        {"absent", list, HttpReply::withStatus(404), Outcome::Absent},
        {"gone", list, HttpReply::withStatus(410), Outcome::Absent},
        {"server error", list, HttpReply::withStatus(500), Outcome::NotRead},
        {"forbidden", list, HttpReply::withStatus(403), Outcome::NotRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/v1/downloads.json.minisig", c.signature);
        const ListSignature result = checkListSignature(server.url("/v1/downloads.json"), c.list, nullptr, {});
        EXPECT_EQ(result.outcome, c.outcome) << result.problem;
        EXPECT_EQ(result.keyId, c.outcome == Outcome::Verified ? kTestKeyId : "");
        EXPECT_EQ(result.problem.empty(), c.outcome != Outcome::Refused) << result.problem;
    }
}

TEST(ListSignature, AnOlderListThanOneAcceptedIsRefusedAndTheNewestIsKept)
{
    HttpServer server;
    server.route("/v1/downloads.json.minisig", HttpReply::text(fixture("downloads.json.minisig")));
    const std::string url = server.url("/v1/downloads.json");
    const std::string list = fixture("downloads.json");
    Remembered seen;
    ASSERT_EQ(checkListSignature(url, list, &seen, {}).outcome, Outcome::Verified);
    const std::int64_t signedAt = seen.seen.at(std::string(kTestKeyId) + ":downloads.json");
    EXPECT_GT(signedAt, 1700000000);
    EXPECT_EQ(checkListSignature(url, list, &seen, {}).outcome, Outcome::Verified); // the same list again

    seen.seen.begin()->second = signedAt + 1; // a newer one was accepted meanwhile
    const ListSignature replayed = checkListSignature(url, list, &seen, {});
    EXPECT_EQ(replayed.outcome, Outcome::Refused);
    EXPECT_TRUE(replayed.replayed);
    EXPECT_EQ(seen.seen.begin()->second, signedAt + 1);
}

TEST(Minisign, TrustedCommentFields)
{
    struct Case {
        const char* comment;
        std::optional<std::int64_t> timestamp; // no value: refused
        const char* file;
    };
    const Case cases[] = {
        {"timestamp:1700000000\tfile:downloads.json\thashed", 1700000000, "downloads.json"},
        {"file:latest.json\tother:x\ttimestamp:5", 5, "latest.json"},
        {"timestamp:1700000000", std::nullopt, ""},
        {"file:downloads.json", std::nullopt, ""},
        {"timestamp:-1\tfile:a", std::nullopt, ""},
        {"timestamp:12a\tfile:a", std::nullopt, ""},
        {"timestamp:\tfile:a", std::nullopt, ""},
        {"timestamp:99999999999999999999\tfile:a", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        const auto fields = minisign::trustedFields(c.comment);
        ASSERT_EQ(fields.has_value(), c.timestamp.has_value());
        if (fields) {
            EXPECT_EQ(fields->timestamp, *c.timestamp);
            EXPECT_EQ(fields->file, c.file);
        }
    }
}

TEST(Minisign, PublicKeysAreMinisignsBase64Lines)
{
    const auto key = minisign::parsePublicKey("RWSbUzMNDgvz7rPu7y/sTjCaFFjacelxK4xmhZUoj80mHCXAV86nO7gZ");
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(minisign::keyIdText(key->id), kTestKeyId);
    for (const char* bad : {"", "RWSbUzMNDgvz7rPu7y/sTjCaFFjacelxK4xmhZUoj80mHCXAV86nO7g", // short
                            "RWSbUzMNDgvz7rPu7y/sTjCaFFjacelxK4xmhZUoj80mHCXAV86nO7gZAAAA", // long
                            "untrusted comment: minisign public key EEF30B0E0D33539B"})
        EXPECT_FALSE(minisign::parsePublicKey(bad).has_value()) << bad;
}

} // namespace
} // namespace zarnith
