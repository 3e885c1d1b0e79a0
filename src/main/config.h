#pragma once

#include <string>
#include <string_view>

#include "app/app_config.h"
#include "main/command_line.h"
#include "release/deployment.h"

namespace zarnith {

AppConfig makeConfig(const CommandLine& commandLine, bool preview);

// Drops trailing "/" and "\\" one at a time while more than one character is left, so "/" stays.
std::string trimTrailingSeparators(std::string folder);

namespace formats {
// RFC 4648 Base64, standard alphabet, "=" padding, no line breaks.
std::string base64(std::string_view bytes);
} // namespace formats

} // namespace zarnith
