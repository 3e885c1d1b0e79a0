#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The message catalog: every text a player reads goes through it. English is the source language:
// a message's id is its English text, with positional placeholders "%1$s", "%2$s" (and "%%" for a
// percent sign). The translations are the PO files under po/, compiled into the program.
//
// Lower layers hand out Message values (an id and its arguments) rather than finished English, so
// that a text already on screen follows the language when the player changes it.
//
// The marking functions below are also the keywords xgettext looks for (tools/update_po.sh).
namespace zarnith::catalog {

enum class Language {
    English, // the source texts, unchanged ("en", "C")
    German,
    Spanish,
    French,
    Polish,
    Russian,
    BrazilianPortuguese,
    SimplifiedChinese,
    Pseudo, // "qps": every message longer, accented and bracketed, to find texts that escaped
};

struct LanguageInfo {
    Language language;
    const char* code;       // "de", "pt_BR", "qps"
    const char* nativeName; // the language's name in itself
};

// Every language the program speaks, English first and the pseudo-language last.
std::span<const LanguageInfo> languages();
const LanguageInfo& info(Language language);

// The language texts come out in now. Process-wide; may be changed at any time from any thread.
Language language();
void setLanguage(Language language);

// A text to be shown: a catalog id with its arguments, or a text taken as it is (a name, a path,
// a system's error). Arguments are messages themselves, so one sentence can carry another.
class Message {
public:
    Message() = default;

    // A text shown as given, in every language (outside data, system error texts).
    static Message verbatim(std::string text);

    // `id` must outlive the message: ids are string literals.
    static Message make(const char* context, const char* id, const char* plural, std::uint64_t count,
                        std::vector<Message> arguments);

    bool empty() const { return id_ == nullptr && text_.empty(); }

    // The text in the current language (English where the catalog has no translation).
    std::string str() const;
    // The text in a given language.
    std::string in(Language language) const;

    bool operator==(const Message& other) const;

    // The catalog id (null for a verbatim text) and the arguments, for code that takes a
    // sentence apart again.
    const char* id() const { return id_; }
    const std::vector<Message>& arguments() const { return arguments_; }

private:
    const char* context_ = nullptr;
    const char* id_ = nullptr;
    const char* plural_ = nullptr;
    std::uint64_t count_ = 0;
    std::string text_; // verbatim text when id_ is null
    std::vector<Message> arguments_;
};

namespace detail {

template <class T>
Message argument(T&& value)
{
    using Plain = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<Plain, Message>)
        return std::forward<T>(value);
    else if constexpr (std::is_integral_v<Plain> && !std::is_same_v<Plain, bool> && !std::is_same_v<Plain, char>)
        return Message::verbatim(std::to_string(value));
    else
        return Message::verbatim(std::string(std::string_view(value)));
}

template <class... Args>
std::vector<Message> arguments(Args&&... values)
{
    std::vector<Message> list;
    list.reserve(sizeof...(values));
    (list.push_back(argument(std::forward<Args>(values))), ...);
    return list;
}

} // namespace detail

// A message to be translated when it is shown. Arguments: strings (taken verbatim), integers, or
// other messages.
template <class... Args>
Message msg(const char* id, Args&&... values)
{
    return Message::make(nullptr, id, nullptr, 0, detail::arguments(std::forward<Args>(values)...));
}

// The same with a context, for one English word that reads differently in two places.
template <class... Args>
Message msgc(const char* context, const char* id, Args&&... values)
{
    return Message::make(context, id, nullptr, 0, detail::arguments(std::forward<Args>(values)...));
}

// A message whose form depends on a count (which usually is one of its arguments as well).
template <class... Args>
Message msgn(const char* singular, const char* plural, std::uint64_t count, Args&&... values)
{
    return Message::make(nullptr, singular, plural, count, detail::arguments(std::forward<Args>(values)...));
}

// The same, translated now.
template <class... Args>
std::string tr(const char* id, Args&&... values)
{
    return msg(id, std::forward<Args>(values)...).str();
}

template <class... Args>
std::string trc(const char* context, const char* id, Args&&... values)
{
    return msgc(context, id, std::forward<Args>(values)...).str();
}

template <class... Args>
std::string trn(const char* singular, const char* plural, std::uint64_t count, Args&&... values)
{
    return msgn(singular, plural, count, std::forward<Args>(values)...).str();
}

// Marks a literal for the catalog where it is stored (a table) and translated later with msg().
constexpr const char* N_(const char* id) { return id; }

// Replaces "%N$s" with the N-th argument (1-based) and "%%" with "%". A placeholder without an
// argument is left as it is.
std::string substitute(std::string_view pattern, std::span<const std::string> arguments);

// The decimal separator of the current language ("." in English, "," in German).
std::string decimalSeparator();

} // namespace zarnith::catalog
