// Where profile packages go in the windowed run: the user's Downloads folder.
#pragma once

#include <string>

namespace zarnith {

// The Downloads folder as the system names it, without trailing separators; empty when it
// names none or its settings cannot be read safely. Reads the user's settings each time it
// is called: call it only when a package is about to be built.
std::string findDownloadsFolder();

} // namespace zarnith
