#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace zarnith {

// Parses a whole downloaded document without exceptions and without comments.
// The result is discarded (is_discarded()) when the text is not exactly one
// JSON value, including when it holds a raw NUL byte: the library would take
// that for the end of the input and accept whatever garbage follows.
nlohmann::json parseJsonDocument(std::string_view text);

} // namespace zarnith
