/*
 * Finds the Java that would be started from the environment and asks it for its version. findJava
 * takes the path from JAVA_HOME or, when that is unset or empty, from javaOnPath, runs it with
 * "-version" and hands the output to javaMajorVersion. javaRequirementMajor reads the number out
 * of a requirement with the same leadingNumber helper, so both results are plain major versions
 * that can be compared.
 */
#include "launchers/java_check.h"

#include <charconv>
#include <chrono>
#include <cstdlib>

#include "files/files.h"
#include "launchers/program_output.h"

namespace zarnith {

namespace formats {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The leading decimal number of `text`; nothing when there is none or it is absurdly large.
std::optional<int> leadingNumber(std::string_view text)
{
    std::size_t digits = 0;
    while (digits < text.size() && isDigit(text[digits]))
        ++digits;
    // Four digits at most always fit an int, so the from_chars result needs no check.
    if (digits == 0 || digits > 4)
        return std::nullopt;
    int value = 0;
    std::from_chars(text.data(), text.data() + digits, value);
    return value;
}

} // namespace

std::optional<int> javaMajorVersion(std::string_view output)
{
    // A match that yields no usable number is passed over and the search goes on behind it.
    for (std::size_t at = output.find("version \""); at != std::string_view::npos;
         at = output.find("version \"", at + 1)) {
        std::string_view version = output.substr(at + 9);
        const std::size_t close = version.find('"');
        // No later match can exist here, as it would contain a quote itself.
        if (close == std::string_view::npos)
            return std::nullopt;
        version = version.substr(0, close);
        std::optional<int> first = leadingNumber(version);
        if (!first)
            continue;
        // Before Java 9 the major version was the second number: 1.8.0_412.
        if (*first == 1) {
            // For "1.8.0_412" this reads "8.0_412" and gives 8.
            std::optional<int> second =
                version.size() > 2 && version[1] == '.' ? leadingNumber(version.substr(2)) : std::nullopt;
            if (second && *second > 1 && *second < 9)
                return second;
            continue;
        }
        if (*first >= 1)
            return first;
    }
    return std::nullopt;
}

// Only the first number counts: ">=17.0.1" gives 17. An operator not skipped here, such as "<",
// leaves no leading digit and so gives nothing.
std::optional<int> javaRequirementMajor(std::string_view requirement)
{
    std::size_t i = 0;
    while (i < requirement.size() && (requirement[i] == ' ' || requirement[i] == '>' || requirement[i] == '=' ||
                                      requirement[i] == '^' || requirement[i] == '~'))
        ++i;
    std::optional<int> major = leadingNumber(requirement.substr(i));
    if (!major || *major < 1)
        return std::nullopt;
    // With ">=1.8", i is 2, the dot is at 3 and the number read from 4 is 8.
    if (*major == 1 && i + 2 < requirement.size() && requirement[i + 1] == '.') // "1.8"
        return leadingNumber(requirement.substr(i + 2));
    return major;
}

} // namespace formats

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string javaOnPath()
{
    const std::string path = environment("PATH");
    const char separator = launch::pathListSeparator();
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(separator, start);
        if (end == std::string::npos)
            end = path.size();
        const std::string folder = path.substr(start, end - start);
        // After the last entry this is one past the size, which ends the loop.
        start = end + 1;
        if (folder.empty())
            continue; // the current folder is not where a server looks
        const std::string candidate = utf8FromPath(pathFromUtf8(folder) / launch::javaFileName());
        if (launch::isRunnableFile(candidate))
            return candidate;
    }
    return {};
}

} // namespace

// On failure `path` still names the java that was tried; it is empty only when PATH had none.
JavaFound findJava(std::chrono::milliseconds timeout)
{
    JavaFound java;
    const std::string home = environment("JAVA_HOME");
    if (!home.empty()) {
        java.fromJavaHome = true;
        java.path = utf8FromPath(pathFromUtf8(home) / "bin" / launch::javaFileName());
        if (!launch::isRunnableFile(java.path))
            return java; // the scripts would fail the same way: say so rather than look further
    } else {
        java.path = javaOnPath();
        if (java.path.empty())
            return java;
    }
    const launch::ProgramOutput output =
        launch::runForOutput(java.path, {"-version"}, timeout, kJavaOutputLimit);
    // Output cut off by the timeout is not parsed, even if it already names a version.
    if (!output.started || output.timedOut)
        return java;
    java.major = formats::javaMajorVersion(output.output);
    java.ran = java.major.has_value();
    return java;
}

} // namespace zarnith
