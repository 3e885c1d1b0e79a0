#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/catalog.h"

// Display text for the screens and the install plan. Pure functions; an input
// they do not recognise is passed through or gives an empty text.
namespace zarnith::format {

// 512 B, 4.1 KB, 1.2 MB, 2500 GB (decimal units), in the current language ("4,1 MB" in German).
std::string bytes(std::uint64_t count);
// The same as a message, for texts kept while the language may change.
catalog::Message bytesMessage(std::uint64_t count);

// "fabric" -> "Fabric"; unknown identifiers unchanged.
std::string loaderName(std::string_view loader);

// "stable" -> "Stable" (translated); unknown identifiers unchanged.
std::string channelName(std::string_view channel);

// The version without build metadata: "1.0.3+mc1.21" -> "1.0.3". A view into the argument.
std::string_view versionCore(std::string_view version);

// Labels in capitals, in the current language. English upper-cases ASCII letters only, every other
// byte unchanged; the other languages follow Unicode's case mapping for Latin, Greek and Cyrillic
// ("é" -> "É", "ł" -> "Ł", "я" -> "Я", "ß" -> "SS"), leaving bytes that are not UTF-8 as they are.
std::string upper(std::string_view text);
std::string upper(std::string_view text, catalog::Language language);

// ">=0.16.5" -> "0.16.5 or newer" (translated); anything that is not a single bound is returned trimmed.
std::string requirement(std::string_view text);
catalog::Message requirementMessage(std::string_view text);

// "2025-03-07T18:00:00Z" -> "March 7, 2025" in the current language; empty when the date is unreadable.
std::string longDate(std::string_view text);

// Names in the order a player expects: runs of digits compare by their value ("Pack 2" before
// "Pack 10"), other bytes by ASCII letter case folded, then byte for byte so the order is total.
bool naturalLess(std::string_view a, std::string_view b);

// How long ago `then` was at `now` (seconds since the Unix epoch), in whole days: "today",
// "1 day ago", "3 days ago". A time in the future counts as today.
catalog::Message daysAgo(std::int64_t then, std::int64_t now);

} // namespace zarnith::format
