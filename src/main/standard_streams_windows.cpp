#include "main/standard_streams.h"

#include <io.h>
#include <windows.h>

#include <cstdio>
#include <initializer_list>

namespace zarnith {

bool openClosedStandardStreams()
{
    // A program started without standard handles (by a service, or a parent that passed none)
    // has streams that lead nowhere. They are pointed at NUL, so that what is printed is dropped
    // the same well-defined way everywhere, SDL's log included (it writes to the handle itself).
    struct Stream {
        DWORD id;
        std::FILE* file;
        const char* mode;
    };
    for (const Stream& stream : {Stream{STD_INPUT_HANDLE, stdin, "r"}, Stream{STD_OUTPUT_HANDLE, stdout, "w"},
                                 Stream{STD_ERROR_HANDLE, stderr, "w"}}) {
        const HANDLE handle = GetStdHandle(stream.id);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            continue;
        if (std::freopen("NUL", stream.mode, stream.file) == nullptr)
            return false;
        const auto opened = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream.file)));
        if (opened == INVALID_HANDLE_VALUE || !SetStdHandle(stream.id, opened))
            return false;
    }
    return true;
}

} // namespace zarnith
