/*
 * Renders a Message as text in one language. A key built from context and id is searched in that
 * language's compiled table, a plural entry is narrowed to one form by the count, and the
 * arguments, rendered first in the same way, are put into the pattern. Where the search gives
 * nothing, the English id or plural serves as the pattern. A Message stores no language, so str()
 * follows the process-wide setting at the moment of the call.
 */
#include "catalog/catalog.h"

#include "catalog/catalog_data.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace zarnith::catalog {

namespace {

// info() falls back to the first element, so English has to stay first. Each code must equal its
// table's code exactly, because tableOf() matches on it.
constexpr std::array<LanguageInfo, 9> kLanguages = {{
    {Language::English, "en", "English"},
    {Language::German, "de", "Deutsch"},
    {Language::Spanish, "es", "Español"},
    {Language::French, "fr", "Français"},
    {Language::Polish, "pl", "Polski"},
    {Language::Russian, "ru", "Русский"},
    {Language::BrazilianPortuguese, "pt_BR", "Português (Brasil)"},
    {Language::SimplifiedChinese, "zh_CN", "简体中文"},
    {Language::Pseudo, "qps", "Pseudo"},
}};

// Relaxed access is enough: the value stands alone and no other data is published through it.
std::atomic<Language> gLanguage{Language::English};

// The plural form index for a count, as each language's catalog header declares it.
std::size_t pluralIndex(Language language, std::uint64_t n)
{
    switch (language) {
    // Zero takes the singular form here, unlike in the default rule.
    case Language::French:
    case Language::BrazilianPortuguese:
        return n > 1 ? 1 : 0;
    case Language::Polish:
        if (n == 1)
            return 0;
        // 22 gives form 1, but 12 gives 2 because the teens are excluded; 21 also gives 2, as only
        // exactly 1 is singular.
        return n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20) ? 1 : 2;
    case Language::Russian:
        // Unlike Polish, 21 and 101 take form 0, while 11 falls through to form 2.
        if (n % 10 == 1 && n % 100 != 11)
            return 0;
        return n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20) ? 1 : 2;
    case Language::SimplifiedChinese:
        return 0;
    default:
        return n == 1 ? 0 : 1;
    }
}

const data::Table* tableOf(Language language)
{
    // English needs no table since the ids are already its text; null makes lookup() return empty
    // and in() use the id.
    if (language == Language::English)
        return nullptr;
    std::string_view code = info(language).code;
    for (const data::Table& table : data::tables())
        if (table.code == code)
            return &table;
    return nullptr;
}

// The translation of `key`, or an empty view when the catalog has none.
std::string_view lookup(Language language, std::string_view key)
{
    const data::Table* table = tableOf(language);
    if (!table)
        return {};
    // The binary search depends on the entries being in byte order. It yields the first key not
    // less than the wanted one, hence the equality test after it.
    auto found = std::lower_bound(table->entries.begin(), table->entries.end(), key,
                                  [](const data::Entry& entry, std::string_view k) { return entry.key < k; });
    if (found == table->entries.end() || found->key != key)
        return {};
    return found->value;
}

// The n-th of the '\0'-separated forms, or empty when there are fewer.
std::string_view nthForm(std::string_view forms, std::size_t n)
{
    // Each round drops one form and its separator: for three forms and n = 2, two are removed and
    // the third remains.
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t end = forms.find('\0');
        if (end == std::string_view::npos)
            return {};
        forms.remove_prefix(end + 1);
    }
    return forms.substr(0, forms.find('\0'));
}

} // namespace

std::span<const LanguageInfo> languages() { return kLanguages; }

const LanguageInfo& info(Language language)
{
    for (const LanguageInfo& entry : kLanguages)
        if (entry.language == language)
            return entry;
    return kLanguages[0];
}

Language language() { return gLanguage.load(std::memory_order_relaxed); }

void setLanguage(Language language) { gLanguage.store(language, std::memory_order_relaxed); }

Message Message::verbatim(std::string text)
{
    Message message;
    message.text_ = std::move(text);
    return message;
}

Message Message::make(const char* context, const char* id, const char* plural, std::uint64_t count,
                      std::vector<Message> arguments)
{
    Message message;
    message.context_ = context;
    message.id_ = id;
    message.plural_ = plural;
    message.count_ = count;
    message.arguments_ = std::move(arguments);
    return message;
}

std::string Message::str() const { return in(language()); }

std::string Message::in(Language language) const
{
    // Verbatim text skips substitute(), so a '%' in a path stays as it is.
    if (!id_)
        return text_;
    std::string key;
    if (context_) {
        key = context_;
        // The separator keeps one id under two contexts apart and must match the keys in the
        // tables.
        key += '\x04';
    }
    key += id_;
    // Plural entries are keyed by their singular id in the compiled catalogs.
    std::string_view translated = lookup(language, key);
    std::string_view pattern = plural_ ? nthForm(translated, pluralIndex(language, count_)) : translated;
    // The fallback is English, so it follows the English rule whatever the language: a count of 0
    // takes the plural.
    if (pattern.empty())
        pattern = plural_ && count_ != 1 ? plural_ : id_;

    std::vector<std::string> arguments;
    arguments.reserve(arguments_.size());
    // Arguments get the language passed in, not the current one, so a change during rendering
    // can't mix two languages in a sentence.
    for (const Message& argument : arguments_)
        arguments.push_back(argument.in(language));
    return substitute(pattern, arguments);
}

bool Message::operator==(const Message& other) const
{
    // Equal literals may have different addresses, so the text is compared too; null equals only
    // null and never reaches strcmp.
    auto same = [](const char* a, const char* b) { return a == b || (a && b && std::strcmp(a, b) == 0); };
    return same(context_, other.context_) && same(id_, other.id_) && same(plural_, other.plural_) &&
           count_ == other.count_ && text_ == other.text_ && arguments_ == other.arguments_;
}

std::string substitute(std::string_view pattern, std::span<const std::string> arguments)
{
    std::string out;
    out.reserve(pattern.size());
    // One pass over the pattern: inserted arguments aren't scanned again, so a "%1$s" inside one
    // is left alone.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c != '%' || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        if (pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // "%N$s"
        std::size_t j = i + 1;
        std::size_t number = 0;
        // The bound stops the number at 9999 at most, so a long run of digits can't overflow it.
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && number < 1000)
            number = number * 10 + static_cast<std::size_t>(pattern[j++] - '0');
        if (j + 1 < pattern.size() && j > i + 1 && pattern[j] == '$' && pattern[j + 1] == 's' && number >= 1 &&
            number <= arguments.size()) {
            out += arguments[number - 1];
            // Leaves i on the 's', which the loop's increment then passes: for "%1$s" at 0, j is 2
            // and i becomes 3.
            i = j + 1;
            continue;
        }
        // Only the '%' is copied; the characters after it go through the loop as ordinary text.
        out += c;
    }
    return out;
}

std::string decimalSeparator()
{
    // TRANSLATORS: the decimal separator of numbers such as sizes ("4.1 MB"): "," where it is usual.
    return trc("decimal separator", ".");
}

} // namespace zarnith::catalog
