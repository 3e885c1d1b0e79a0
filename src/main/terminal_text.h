// Text for a terminal line: whatever comes from outside (release lists, servers, file names,
// the command line, the environment) is shown, never acted on.
#pragma once

#include <string>
#include <string_view>

namespace zarnith {

// The text for a terminal line: control characters, DEL and bytes that are not UTF-8 as \xNN,
// C1 controls, bidirectional controls and line separators as \uNNNN; everything else as it is.
std::string escapeControls(std::string_view text);

} // namespace zarnith
