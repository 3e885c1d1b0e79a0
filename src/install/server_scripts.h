#pragma once

#include <string>
#include <string_view>
#include <vector>

// The start scripts of a dedicated server: they start Fabric's launcher with Java (JAVA_HOME's
// when it is set) from the server's folder, whatever the current folder. A marker line tells
// ours from the owner's, which are never replaced.
namespace zarnith {

enum class ScriptKind { Shell, Batch };

struct ServerScript {
    ScriptKind kind;
    const char* fileName;
};

// start.sh and start.bat.
const std::vector<ServerScript>& serverScripts();

inline constexpr const char* kDefaultServerMemory = "2G";

// True when the text carries our marker line.
bool isOurScript(std::string_view text);

// The -Xmx value a script of ours sets ("4G", "2048M"), kept when it is rewritten; empty when
// there is none that reads as a size.
std::string scriptMemory(std::string_view text);

// A whole script; an empty memory is the default.
std::string scriptText(ScriptKind kind, std::string_view memory);

// The command the script runs, for an owner who keeps a script of their own.
std::string serverCommand(ScriptKind kind, std::string_view memory);

} // namespace zarnith
