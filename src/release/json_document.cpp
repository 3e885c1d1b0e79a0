#include "release/json_document.h"

#include <string>
#include <vector>

namespace zarnith {

namespace {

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

    explicit DocumentBuilder(BasicJson& root) : root(root) {}

    bool null() { return add(BasicJson(nullptr)) != nullptr; }
    bool boolean(bool value) { return add(BasicJson(value)) != nullptr; }
    bool number_integer(Int value) { return add(BasicJson(value)) != nullptr; }
    bool number_unsigned(Unsigned value) { return add(BasicJson(value)) != nullptr; }
    bool number_float(Float value, const String& text)
    {
        BasicJson number(value);
        // Integers too long for 64 bits arrive here as well. Whatever the writer would not
        // give back unchanged is kept as its own text.
        if (number.dump() != text) {
            number = BasicJson::binary(typename Binary::container_type(text.begin(), text.end()),
                                       kRawNumberSubtype);
        }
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
    // Places a value in the open container (or as the root) and returns where it now lives.
    // Pointers to open containers stay valid: a container only grows while it is the innermost.
    BasicJson* add(BasicJson value)
    {
        if (open_.empty()) {
            root = std::move(value);
            return &root;
        }
        BasicJson& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        BasicJson& slot = parent[pendingKey]; // a repeated key keeps its first place, takes the last value
        slot = std::move(value);
        return &slot;
    }

    bool open(BasicJson container)
    {
        if (open_.size() >= kMaxJsonDepth)
            return false;
        BasicJson* placed = add(std::move(container));
        open_.push_back(placed);
        return true;
    }

    bool close()
    {
        open_.pop_back();
        return true;
    }

    BasicJson& root;
    std::vector<BasicJson*> open_;
    String pendingKey;
};

template <typename BasicJson>
BasicJson parseDocument(std::string_view text)
{
    const BasicJson refused(BasicJson::value_t::discarded);
    if (text.find('\0') != std::string_view::npos)
        return refused;
    BasicJson root;
    DocumentBuilder<BasicJson> builder(root);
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

} // namespace zarnith
