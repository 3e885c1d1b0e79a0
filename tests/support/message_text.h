// Tests read a catalog message as the text it shows in the current language (English unless a
// test chose another), so that expectations stay plain text.
#pragma once

#include <ostream>
#include <string_view>

#include "catalog/catalog.h"

namespace zarnith::catalog {

inline bool operator==(const Message& message, std::string_view text) { return message.str() == text; }

inline std::ostream& operator<<(std::ostream& out, const Message& message) { return out << message.str(); }

inline void PrintTo(const Message& message, std::ostream* out) { *out << '"' << message.str() << '"'; }

} // namespace zarnith::catalog
