/*
 * Stores a release list and its signature together as one JSON object in the cache, and reads them
 * back by URL. Writing and reading both derive the file name from the URL through keptName, and
 * parseKeptList then compares the URL stored inside with the one asked for. Signatures are not
 * checked here: useKeptList passes what it reads to checkFetchedSignature before relying on it.
 */
#include "release/kept_lists.h"

#include <nlohmann/json.hpp>

#include "net/sha256.h"
#include "release/json_document.h"
#include "release/latest_release.h"

namespace zarnith {

namespace {

// One file per address; the address itself is inside, so a name clash can't mix two lists up.
std::string keptName(std::string_view url)
{
    return Sha256::hex(url) + ".json";
}

} // namespace

void keepReleaseList(const DownloadCache& cache, std::string_view url, std::string_view list,
                     std::string_view signature, std::int64_t now)
{
    nlohmann::ordered_json kept = nlohmann::ordered_json::object();
    kept["url"] = std::string(url);
    kept["keptAt"] = now;
    kept["signature"] = std::string(signature);
    // Kept as one string, not as nested JSON: the signature covers the exact bytes, and parsing
    // and rewriting the list could change its spacing.
    kept["list"] = std::string(list);
    const std::string text = formats::dump(kept);
    if (!text.empty()) // empty: a text that is not UTF-8
        cache.keepList(keptName(url), text);
}

std::optional<KeptList> parseKeptList(std::string_view text, std::string_view url)
{
    const nlohmann::json root = parseJsonDocument(text);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;
    const auto member = [&root](const char* name) -> const nlohmann::json* {
        const auto it = root.find(name);
        return it == root.end() ? nullptr : &*it;
    };
    const nlohmann::json* keptUrl = member("url");
    const nlohmann::json* keptAt = member("keptAt");
    const nlohmann::json* signature = member("signature");
    const nlohmann::json* list = member("list");
    // The type test must come before get_ref, which throws when the value is not a string.
    if (!keptUrl || !keptUrl->is_string() || keptUrl->get_ref<const std::string&>() != url)
        return std::nullopt;
    // A time written as 1e9 is refused too, since parseJsonDocument keeps it as a binary value.
    if (!keptAt || !keptAt->is_number_integer() || !signature || !signature->is_string() || !list || !list->is_string())
        return std::nullopt;
    KeptList kept;
    kept.list = list->get<std::string>();
    kept.signature = signature->get<std::string>();
    kept.keptAt = keptAt->get<std::int64_t>();
    // The same limit as for a download, so a list of exactly 1048576 bytes still passes.
    if (kept.list.size() > kReleaseListLimit)
        return std::nullopt;
    return kept;
}

std::optional<KeptList> readKeptList(const DownloadCache& cache, std::string_view url)
{
    const std::optional<std::string> text = cache.list(keptName(url));
    if (!text)
        return std::nullopt;
    return parseKeptList(*text, url);
}

} // namespace zarnith
