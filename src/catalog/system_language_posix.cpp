#include "catalog/language_choice.h"

namespace zarnith::catalog {

// A POSIX system's language is its locale variables, which the caller has read already.
Language systemLanguage() { return Language::English; }

} // namespace zarnith::catalog
