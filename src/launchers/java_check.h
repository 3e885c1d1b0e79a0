#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// Which Java a server's start scripts will run, and which version it is.
namespace zarnith {

namespace formats {

// The major version `java -version` names: the first quoted version after "version"
// ("1.8.0_412" is 8, "21.0.2" and "21" are 21, "17-ea" is 17). Nothing for anything else.
std::optional<int> javaMajorVersion(std::string_view output);

// The least major version a requirement on Java asks for: ">=21", "21", ">=17.0.1", "^17".
// Nothing when it names no version.
std::optional<int> javaRequirementMajor(std::string_view requirement);

} // namespace formats

// How long `java -version` may take, and how much of its output is read.
inline constexpr int kJavaCheckSeconds = 10;
inline constexpr std::size_t kJavaOutputLimit = 64u << 10;

struct JavaFound {
    std::string path;         // UTF-8; empty when there is none
    bool fromJavaHome = false;
    bool ran = false;         // it started and said which version it is
    std::optional<int> major; // its major version, when it could be read
};

// The java the start scripts start: JAVA_HOME's when JAVA_HOME is set, otherwise the first on
// PATH; then its version, from running `java -version` within the limits above.
JavaFound findJava(std::chrono::milliseconds timeout = std::chrono::seconds(kJavaCheckSeconds));

} // namespace zarnith
