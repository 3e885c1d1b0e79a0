#pragma once

#include <dlfcn.h>

// The C++ runtime's unwinder finds a function's exception tables with glibc's _dl_find_object,
// which glibc only has since 2.35. The release executable carries that unwinder inside it and must
// start on glibc 2.34, so its link sends the unwinder's calls here (ld --wrap): glibc's own lookup
// where it exists, otherwise the same answer worked out from the loaded objects' program headers.
#ifdef DLFO_EH_SEGMENT_TYPE

namespace zarnith {

// _dl_find_object's contract: fills *result and returns 0 when address lies in a loaded object's
// mapping, returns -1 otherwise. Reads the program headers (dl_iterate_phdr); no glibc 2.35 needed.
int findObjectFromProgramHeaders(void* address, dl_find_object* result);

} // namespace zarnith

extern "C" int __wrap__dl_find_object(void* address, dl_find_object* result);

#endif
