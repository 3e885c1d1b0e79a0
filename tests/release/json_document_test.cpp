#include "release/json_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/destination_data.h"

namespace zarnith {
namespace {

std::string nested(std::size_t depth, char open, char close, const std::string& inner = "1")
{
    return std::string(depth, open) + inner + std::string(depth, close);
}

std::string nestedObjects(std::size_t depth)
{
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += "{\"a\":";
    return text + "1" + std::string(depth, '}');
}

TEST(JsonDocument, AcceptsExactlyOneValueWithinTheDepthLimit)
{
    const std::string nul(1, '\0');
    const struct {
        const char* name;
        std::string text;
        bool accepted;
    } cases[] = {
        { "object with surrounding white space", " \t\r\n{\"a\": [1, 2]} \n", true },
        { "arrays at the limit", nested(kMaxJsonDepth, '[', ']'), true },
        { "objects at the limit", nestedObjects(kMaxJsonDepth), true },
        { "arrays one beyond", nested(kMaxJsonDepth + 1, '[', ']'), false },
        { "objects one beyond", nestedObjects(kMaxJsonDepth + 1), false },
        { "a launcher file 60,000 deep", "{\"profiles\":" + nested(60000, '[', ']') + "}", false },
        { "unclosed 500,000 deep", std::string(500000, '['), false },
        { "NUL then garbage", "{\"id\":\"x\"}" + nul + "garbage", false },
        { "NUL then nothing", "{}" + nul, false },
        { "NUL inside a member name", "{\"a" + nul + "b\":1}", false },
        { "trailing garbage", "{} x", false },
        { "a second value", "{} {}", false },
        { "comment", "{} // note", false },
        { "empty", "", false },
        { "escaped NUL is text", R"({"a":"\u0000"})", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!parseJsonDocument(c.text).is_discarded(), c.accepted);
        EXPECT_EQ(!parseOrderedJsonDocument(c.text).is_discarded(), c.accepted);
    }
}

TEST(JsonDocument, BuildsTheSameDocumentAsTheLibrary)
{
    const std::string text = R"({"z": [1, -2, 1.5, true, null, "s\u00e9", {}, []], "a": {"b": {"c": "d"}}, "z2": 0})";
    EXPECT_EQ(parseJsonDocument(text), nlohmann::json::parse(text));
    const nlohmann::ordered_json ordered = parseOrderedJsonDocument(text);
    EXPECT_EQ(ordered, nlohmann::ordered_json::parse(text));
    EXPECT_EQ(ordered.begin().key(), "z"); // text order, not sorted

    // A repeated member keeps its first place and takes the last value, as with the library.
    const std::string repeated = R"({"b": 1, "a": 2, "b": 3})";
    EXPECT_EQ(parseOrderedJsonDocument(repeated).dump(), nlohmann::ordered_json::parse(repeated).dump());
}

TEST(JsonDocument, KeepsNumbersTheWriterWouldChange)
{
    const struct {
        const char* text;
        bool kept; // held as written; otherwise an ordinary number that prints the same
    } cases[] = {
        { "123456789012345678901234567890", true },
        { "-9223372036854775809", true },
        { "18446744073709551616", true },
        { "1e5", true },
        { "1E+2", true },
        { "1.50", true },
        { "0.10", true },
        { "-0", true },
        { "1e400", true },
        { "-1E+400", true },
        { "1e-400", true },
        { "1.0", false },
        { "-0.0", false },
        { "0", false },
        { "0.1", false },
        { "1.5", false },
        { "18446744073709551615", false },
        { "-9223372036854775808", false },
        { "42", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const nlohmann::ordered_json document = parseOrderedJsonDocument(std::string("[") + c.text + "]");
        ASSERT_TRUE(document.is_array());
        const nlohmann::ordered_json& number = document[0];
        if (c.kept) {
            EXPECT_EQ(rawNumberText(number), std::string_view(c.text));
            EXPECT_FALSE(number.is_number()); // never read as some other value
        } else {
            EXPECT_FALSE(rawNumberText(number).has_value());
            EXPECT_TRUE(number.is_number());
            EXPECT_EQ(number.dump(), c.text);
        }
    }
    // Each number is matched with its own text, whatever strings and names around it hold.
    const std::string huge = "9" + std::string(400, '0');
    const nlohmann::ordered_json mixed = parseOrderedJsonDocument(
        R"({"-0 \"1e400": [1e400, "1e400\\", -0, 0, 2.50, )" + huge + R"(], "k": -0})");
    ASSERT_TRUE(mixed.is_object());
    const nlohmann::ordered_json& list = mixed.front();
    EXPECT_EQ(mixed.begin().key(), "-0 \"1e400");
    EXPECT_EQ(rawNumberText(list[0]), std::string_view("1e400"));
    EXPECT_EQ(list[1], "1e400\\");
    EXPECT_EQ(rawNumberText(list[2]), std::string_view("-0"));
    EXPECT_TRUE(list[3].is_number_unsigned());
    EXPECT_EQ(rawNumberText(list[4]), std::string_view("2.50"));
    EXPECT_EQ(rawNumberText(list[5]), std::string_view(huge));
    EXPECT_EQ(rawNumberText(mixed["k"]), std::string_view("-0"));
    // A stand-in for a number beyond a double never makes broken text acceptable.
    for (const char* broken : { "01e400", "[1e400x]", "[1e400 1]", "{\"a\":1e400", "[-1e400.]", "--1e400", "[1-1e400]", "[--1E+400]" })
        EXPECT_TRUE(parseOrderedJsonDocument(broken).is_discarded()) << broken;

    // The numbers the program reads keep their kinds.
    const nlohmann::json read = parseJsonDocument(R"({"size": 21044144, "sequence": 18446744073709551615, "n": -1})");
    EXPECT_TRUE(read["size"].is_number_unsigned());
    EXPECT_EQ(read["sequence"].get<std::uint64_t>(), 18446744073709551615u);
    EXPECT_TRUE(read["n"].is_number_integer());
}

TEST(Dump, WritesRawUtf8AndRefusesOtherBytes)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["z"] = "caf\xC3\xA9 \xE2\x80\xA6 \"q\"\n";
    json["a"] = nlohmann::ordered_json::object();
    json["n"] = -3;
    EXPECT_EQ(formats::dump(json), "{\n  \"z\": \"caf\xC3\xA9 \xE2\x80\xA6 \\\"q\\\"\\n\",\n  \"a\": {},\n  \"n\": -3\n}\n");

    json["bad"] = "/home/\xFF\xFE";
    EXPECT_EQ(formats::dump(json), "");
}

// The writer walks documents itself; its text must stay the library's pretty print.
TEST(Dump, WritesWhatTheLibrarysPrettyPrinterWrites)
{
    using Json = nlohmann::ordered_json;
    std::vector<std::string> texts = {
        R"({"a":[],"b":{},"c":[[],[{}],{"d":[1,-2,1.5,true,false,null]}],"e":"tab\t\u0001 \u007f \\ / \u00e9"})",
        R"([])", R"("top")", R"(12)", R"([[[[["deep"]]]]])",
    };
    for (const char* fixture : { "minecraft/launcher_profiles.json", "prism/instances/Vanilla/mmc-pack.json",
                                 "fabric-meta/profile-1.21.11-0.17.3.json", "fabric-meta/loader-list-1.21.11.json" })
        texts.push_back(test::destinationFixture(fixture));
    for (const std::string& text : texts) {
        const Json json = Json::parse(text);
        EXPECT_EQ(formats::dump(json), json.dump(2, ' ', false) + "\n") << text.substr(0, 60);
    }
}

} // namespace
} // namespace zarnith
