/*
 * Builds the text of a server's two start scripts and reads a memory size back out of an earlier
 * one. The marker line written into each script is what later identifies it as ours, so a rewrite
 * starts with that test, takes the old size, and feeds it into the new text. An empty size stands
 * for "nothing usable" throughout and becomes the default only when text is built.
 */
#include "install/server_scripts.h"

#include "installed/server_folder.h"

namespace zarnith {

namespace {

// One line in both scripts, after the comment sign of each.
constexpr std::string_view kMarker = "Written by the ZARNITH Installer, which rewrites it; remove this line to keep your own.";

std::string memoryOrDefault(std::string_view memory)
{
    return std::string(memory.empty() ? std::string_view(kDefaultServerMemory) : memory);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

const std::vector<ServerScript>& serverScripts()
{
    static const std::vector<ServerScript> scripts = {{ScriptKind::Shell, "start.sh"}, {ScriptKind::Batch, "start.bat"}};
    return scripts;
}

bool isOurScript(std::string_view text)
{
    // An exact match anywhere in the text, so changing the marker's wording would make scripts
    // already written count as the owner's.
    return text.find(kMarker) != std::string_view::npos;
}

std::string scriptMemory(std::string_view text)
{
    if (!isOurScript(text))
        return {};
    const std::size_t at = text.find("-Xmx");
    if (at == std::string_view::npos)
        return {};
    std::string_view value = text.substr(at + 4);
    std::size_t digits = 0;
    // At most seven digits are taken; with an eighth, the unit check below meets a digit and
    // rejects the value.
    while (digits < value.size() && digits < 7 && isDigit(value[digits]))
        ++digits;
    // Also guards the read of the unit: a value that ends in digits has no character there.
    if (digits == 0 || digits >= value.size())
        return {};
    const char unit = value[digits];
    if (unit != 'k' && unit != 'K' && unit != 'm' && unit != 'M' && unit != 'g' && unit != 'G')
        return {};
    // A size and nothing glued to it, so that the value can go back into the script as it is.
    if (digits + 1 < value.size() && value[digits + 1] != ' ' && value[digits + 1] != '\r' && value[digits + 1] != '\n')
        return {};
    // For "-Xmx2048M -jar", digits is 4 and the result is "2048M".
    return std::string(value.substr(0, digits + 1));
}

std::string serverCommand(ScriptKind kind, std::string_view memory)
{
    const std::string java = kind == ScriptKind::Shell ? "java" : "java.exe";
    return java + " -Xmx" + memoryOrDefault(memory) + " -jar " + kServerLauncherName + " nogui";
}

std::string scriptText(ScriptKind kind, std::string_view memory)
{
    const std::string size = memoryOrDefault(memory);
    // The cd comes first because the jar is named relative to the server's folder; exec then puts
    // Java in the shell's place.
    if (kind == ScriptKind::Shell)
        return "#!/bin/sh\n"
               "# " + std::string(kMarker) + "\n"
               "# Starts the Fabric server of this folder with the Java of JAVA_HOME, else the java on PATH.\n"
               "cd \"$(dirname \"$0\")\" || exit 1\n"
               "java=java\n"
               "if [ -n \"$JAVA_HOME\" ]; then java=\"$JAVA_HOME/bin/java\"; fi\n"
               "exec \"$java\" -Xmx" + size + " -jar " + kServerLauncherName + " nogui \"$@\"\n";
    // cmd reads its scripts with CRLF line ends.
    return "@echo off\r\n"
           "rem " + std::string(kMarker) + "\r\n"
           "rem Starts the Fabric server of this folder with the Java of JAVA_HOME, else the java on PATH.\r\n"
           "cd /d \"%~dp0\"\r\n"
           "set \"ZARNITH_JAVA=java.exe\"\r\n"
           "if defined JAVA_HOME set \"ZARNITH_JAVA=%JAVA_HOME%\\bin\\java.exe\"\r\n"
           "\"%ZARNITH_JAVA%\" -Xmx" + size + " -jar " + kServerLauncherName + " nogui %*\r\n";
}

} // namespace zarnith
