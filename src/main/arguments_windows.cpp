#include "main/arguments.h"

#include <windows.h>
// Needs windows.h first.
#include <shellapi.h>

namespace zarnith {

namespace {

// Unpaired surrogates (possible in a Windows file name) become U+FFFD, as nothing can name them in UTF-8.
std::string utf8FromWide(const wchar_t* text)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return {};
    std::string utf8(std::size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
    utf8.pop_back(); // the terminating NUL
    return utf8;
}

} // namespace

std::vector<std::string> utf8Arguments(int argc, char** argv)
{
    // The C runtime's argv is in the process code page: UTF-8 only where the manifest took
    // effect (Windows 10 1903 and later). The wide command line is right everywhere.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        arguments.push_back(utf8FromWide(wide[i]));
    LocalFree(wide);
    return arguments;
}

} // namespace zarnith
