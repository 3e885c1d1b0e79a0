// Tests read a catalog message as the text it shows in the current language (English unless a
// test chose another), so that expectations stay plain text.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"

namespace zarnith::catalog {

inline bool operator==(const Message& message, std::string_view text) { return message.str() == text; }

inline std::ostream& operator<<(std::ostream& out, const Message& message) { return out << message.str(); }

inline void PrintTo(const Message& message, std::ostream* out) { *out << '"' << message.str() << '"'; }

// Lines of messages as the texts they show.
inline std::vector<std::string> texts(const std::vector<Message>& messages)
{
    std::vector<std::string> lines;
    for (const Message& message : messages)
        lines.push_back(message.str());
    return lines;
}

} // namespace zarnith::catalog
