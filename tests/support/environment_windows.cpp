#include "support/environment.h"

#include <windows.h>

#include <cstdlib>

namespace zarnith::test {

namespace {

std::wstring wide(const std::string& text)
{
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(size > 0 ? static_cast<std::size_t>(size) : 0, L'\0');
    if (size > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

} // namespace

void setEnvironment(const char* name, const std::string& value)
{
    // UTF-16, as the program reads user folders; an empty value removes the variable here,
    // which the program reads as it reads an empty one.
    ::_wputenv_s(wide(name).c_str(), wide(value).c_str());
}

void unsetEnvironment(const char* name)
{
    ::_wputenv_s(wide(name).c_str(), L"");
}

} // namespace zarnith::test
