#include "release/json_document.h"

namespace zarnith {

nlohmann::json parseJsonDocument(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
}

} // namespace zarnith
