#pragma once

#include <span>
#include <string_view>

// The compiled catalogs, generated at build time from po/*.po (tools/catalog_to_cpp.py).
namespace zarnith::catalog::data {

// key: the message id, "context\x04id" with a context. value: the translation; for a message with
// plural forms, the forms separated by '\0'.
struct Entry {
    std::string_view key;
    std::string_view value;
};

// Entries sorted by key (byte order).
struct Table {
    std::string_view code; // "de", "pt_BR", "qps"
    std::span<const Entry> entries;
};

std::span<const Table> tables();

} // namespace zarnith::catalog::data
