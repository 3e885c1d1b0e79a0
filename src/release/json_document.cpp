#include "release/json_document.h"

#include <charconv>
#include <string>
#include <system_error>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace zarnith {

namespace {

// A number as it stands in the text. The library hands its parse events no text for integers
// (so "-0" would come back as 0) and refuses numbers beyond a double's range before any event,
// so every number's text is found first, in the order the events will come.
struct NumberToken {
    std::string_view text;
    bool outOfRange = false; // given to the library as 0, kept as written
};

constexpr std::string_view kOutOfRangeStandIn = "0";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The numbers of a JSON text outside its strings, by the grammar's longest match. For a valid
// document these are exactly the library's number tokens; in any other text the library fails
// anyway, and a stand-in (itself a whole number token) cannot make a broken text valid.
std::vector<NumberToken> findNumbers(std::string_view text)
{
    std::vector<NumberToken> numbers;
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && isDigit(text[at]))
            ++at;
        return at > start;
    };
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            for (++at; at < text.size() && text[at] != '"'; ++at) {
                if (text[at] == '\\')
                    ++at;
            }
            ++at;
            continue;
        }
        if (c != '-' && !isDigit(c)) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        if (c == '-')
            ++at;
        bool whole = false;
        bool integer = true;
        if (at < text.size() && text[at] == '0') {
            ++at;
            whole = true;
        } else {
            whole = digits();
        }
        if (whole && at + 1 < text.size() && text[at] == '.' && isDigit(text[at + 1])) {
            ++at;
            digits();
            integer = false;
        }
        if (whole && at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            const std::size_t mark = at++;
            if (at < text.size() && (text[at] == '+' || text[at] == '-'))
                ++at;
            if (digits())
                integer = false;
            else
                at = mark; // not an exponent: the library fails on it
        }
        NumberToken token{ text.substr(start, at - start) };
        // Integers of up to 19 digits fit the library's 64-bit integers; anything longer is a
        // double to it, and an infinite one is refused.
        if (whole && (!integer || token.text.size() > 19)) {
            double value = 0;
            const auto result = std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
            token.outOfRange = result.ec == std::errc::result_out_of_range;
        }
        numbers.push_back(token);
    }
    return numbers;
}

// Builds the document from the library's parse events with an explicit stack, so neither the
// parse nor the build recurses, and stops at the first level beyond the depth limit.
template <typename BasicJson>
class DocumentBuilder {
public:
    using Int = typename BasicJson::number_integer_t;
    using Unsigned = typename BasicJson::number_unsigned_t;
    using Float = typename BasicJson::number_float_t;
    using String = typename BasicJson::string_t;
    using Binary = typename BasicJson::binary_t;

    DocumentBuilder(BasicJson& root, const std::vector<NumberToken>& numbers) : root(root), numbers(numbers) {}

    bool null() { return add(BasicJson(nullptr)) != nullptr; }
    bool boolean(bool value) { return add(BasicJson(value)) != nullptr; }
    // Integers print as written, except negative zero.
    bool number_integer(Int value) { return addInteger(BasicJson(value)); }
    bool number_unsigned(Unsigned value) { return addInteger(BasicJson(value)); }
    bool number_float(Float value, const String& text)
    {
        const NumberToken* token = nextNumber();
        if (token == nullptr || token->text != text)
            return false; // out of step with the library: refuse rather than misplace a number
        BasicJson number(value);
        // Integers too long for 64 bits arrive here as well. Whatever the writer would not
        // give back unchanged is kept as its own text.
        if (number.dump() != text)
            number = rawNumber(text);
        return add(std::move(number)) != nullptr;
    }
    bool string(String& value) { return add(BasicJson(std::move(value))) != nullptr; }
    bool binary(Binary&) { return false; } // JSON text has none
    bool start_object(std::size_t) { return open(BasicJson::object()); }
    bool key(String& name)
    {
        pendingKey = std::move(name);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(BasicJson::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // Object members by name for the innermost open objects: the library's ordered objects
    // find a member by walking all of them, which made reading a large file quadratic.
    static constexpr bool kOrdered = std::is_same_v<BasicJson, nlohmann::ordered_json>;
    struct Level {
        BasicJson* container;
        std::unordered_map<String, std::size_t> members; // ordered objects only
    };

    static BasicJson rawNumber(std::string_view text)
    {
        return BasicJson::binary(typename Binary::container_type(text.begin(), text.end()), kRawNumberSubtype);
    }

    const NumberToken* nextNumber() { return next < numbers.size() ? &numbers[next++] : nullptr; }

    bool addInteger(BasicJson number)
    {
        const NumberToken* token = nextNumber();
        if (token == nullptr)
            return false;
        if (token->outOfRange || token->text == "-0")
            number = rawNumber(token->text);
        return add(std::move(number)) != nullptr;
    }

    // Places a value in the open container (or as the root) and returns where it now lives.
    // Pointers to open containers stay valid: a container only grows while it is the innermost.
    BasicJson* add(BasicJson value)
    {
        if (open_.empty()) {
            root = std::move(value);
            return &root;
        }
        Level& level = open_.back();
        BasicJson& parent = *level.container;
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        // A repeated key keeps its first place and takes the last value, as in the library.
        if constexpr (kOrdered) {
            auto& members = parent.template get_ref<typename BasicJson::object_t&>();
            const auto [known, added] = level.members.try_emplace(pendingKey, members.size());
            if (added) {
                members.emplace_back(std::move(pendingKey), std::move(value));
                return &members.back().second;
            }
            BasicJson& slot = (members.begin() + std::ptrdiff_t(known->second))->second;
            slot = std::move(value);
            return &slot;
        } else {
            BasicJson& slot = parent[pendingKey];
            slot = std::move(value);
            return &slot;
        }
    }

    bool open(BasicJson container)
    {
        if (open_.size() >= kMaxJsonDepth)
            return false;
        BasicJson* placed = add(std::move(container));
        open_.push_back({ placed, {} });
        return true;
    }

    bool close()
    {
        open_.pop_back();
        return true;
    }

    BasicJson& root;
    const std::vector<NumberToken>& numbers;
    std::size_t next = 0; // the token of the next number event
    std::vector<Level> open_;
    String pendingKey;
};

template <typename BasicJson>
BasicJson parseDocument(std::string_view text)
{
    const BasicJson refused(BasicJson::value_t::discarded);
    if (text.find('\0') != std::string_view::npos)
        return refused;
    const std::vector<NumberToken> numbers = findNumbers(text);
    std::string standIns; // the text with each out-of-range number as kOutOfRangeStandIn
    std::size_t copied = 0;
    // In valid JSON a number stands between delimiters; one that doesn't makes the text invalid,
    // and its stand-in could join a neighbour into valid text ("--1e400" would read as "-0").
    const auto delimiter = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ':' || c == '[' || c == ']' ||
               c == '{' || c == '}';
    };
    for (const NumberToken& number : numbers) {
        if (!number.outOfRange)
            continue;
        const std::size_t at = std::size_t(number.text.data() - text.data());
        const std::size_t end = at + number.text.size();
        if ((at > 0 && !delimiter(text[at - 1])) || (end < text.size() && !delimiter(text[end])))
            return refused;
        standIns.append(text.substr(copied, at - copied)).append(kOutOfRangeStandIn);
        copied = at + number.text.size();
    }
    if (copied != 0)
        text = standIns.append(text.substr(copied));

    BasicJson root;
    DocumentBuilder<BasicJson> builder(root, numbers);
    if (!BasicJson::sax_parse(text, &builder, nlohmann::json::input_format_t::json, /*strict=*/true,
                              /*ignore_comments=*/false))
        return refused;
    return root;
}

} // namespace

nlohmann::json parseJsonDocument(std::string_view text) { return parseDocument<nlohmann::json>(text); }

nlohmann::ordered_json parseOrderedJsonDocument(std::string_view text)
{
    return parseDocument<nlohmann::ordered_json>(text);
}

namespace formats {

using Json = nlohmann::ordered_json;

std::string dump(const Json& json)
{
    constexpr auto kStrict = Json::error_handler_t::strict;
    // Scalars, keys and strings go through the library so that escaping stays its own; the
    // nesting is walked here with an explicit stack, so no document is too deep to write.
    struct Level {
        const Json* container;
        Json::const_iterator next;
    };
    try {
        std::string text;
        std::vector<Level> levels;
        const auto writeValue = [&](const Json& value) {
            if ((value.is_object() || value.is_array()) && !value.empty()) {
                text.push_back(value.is_object() ? '{' : '[');
                levels.push_back({ &value, value.cbegin() });
            } else if (const std::optional<std::string_view> number = rawNumberText(value)) {
                text.append(*number); // a foreign number as its file had it
            } else {
                text += value.dump(-1, ' ', false, kStrict);
            }
        };

        writeValue(json);
        while (!levels.empty()) {
            Level& level = levels.back();
            const bool object = level.container->is_object();
            if (level.next == level.container->cend()) {
                text.push_back('\n');
                text.append(2 * (levels.size() - 1), ' ');
                text.push_back(object ? '}' : ']');
                levels.pop_back();
                continue;
            }
            if (level.next != level.container->cbegin())
                text.push_back(',');
            text.push_back('\n');
            text.append(2 * levels.size(), ' ');
            const Json::const_iterator item = level.next++;
            if (object) {
                text += Json(item.key()).dump(-1, ' ', false, kStrict);
                text += ": ";
            }
            writeValue(*item); // may grow levels: `level` is not used after this
        }
        text.push_back('\n');
        return text;
    } catch (const Json::exception&) {
        // Only bytes that are not UTF-8 get here (paths on Linux may hold any bytes).
        return std::string();
    }
}

} // namespace formats

} // namespace zarnith
