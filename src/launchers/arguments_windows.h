// Command lines for the programs the installer starts on Windows, which takes one string and
// leaves its splitting to the started program's C runtime. Included by *_windows.cpp only.
#pragma once

#include <string>

namespace zarnith::launch {

// One argument as the C runtime's command-line parser reads it back: quoted, with the
// backslashes before a quote doubled.
inline std::wstring quotedArgument(const std::wstring& argument)
{
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, L'\\');
    return text + L"\"";
}

} // namespace zarnith::launch
