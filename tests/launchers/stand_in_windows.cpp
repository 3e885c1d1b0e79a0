// A program for the process tests to start under any name: "exit N" ends at once with status N,
// "wait SECONDS" keeps running, "record FILE ARGUMENTS..." writes its arguments to FILE, one a line.
// As java.exe, "-version" prints ZARNITH_STAND_IN_SAYS to standard error, then keeps running when
// ZARNITH_STAND_IN_HANGS is set; started as a server's java ("-Xmx..." first), it writes its
// current folder and its arguments to the file ZARNITH_STAND_IN_RECORD names, one a line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && std::wcscmp(argv[1], L"-version") == 0) {
        if (const char* says = std::getenv("ZARNITH_STAND_IN_SAYS"))
            std::fprintf(stderr, "%s\n", says);
        std::fflush(stderr);
        if (std::getenv("ZARNITH_STAND_IN_HANGS"))
            ::Sleep(30000);
        return 0;
    }
    if (argc >= 2 && std::wcsncmp(argv[1], L"-Xmx", 4) == 0) {
        const wchar_t* record = ::_wgetenv(L"ZARNITH_STAND_IN_RECORD");
        std::FILE* file = record ? ::_wfopen(record, L"wb") : nullptr;
        if (!file)
            return 3;
        wchar_t folder[MAX_PATH] = {};
        ::GetCurrentDirectoryW(MAX_PATH, folder);
        char text[1024] = {};
        ::WideCharToMultiByte(CP_UTF8, 0, folder, -1, text, sizeof text, nullptr, nullptr);
        std::fprintf(file, "%s\n", text);
        for (int i = 1; i < argc; ++i) {
            ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, text, sizeof text, nullptr, nullptr);
            std::fprintf(file, "%s\n", text);
        }
        std::fclose(file);
        return 0;
    }
    if (argc >= 3 && std::wcscmp(argv[1], L"exit") == 0)
        return std::wcstol(argv[2], nullptr, 10);
    if (argc >= 3 && std::wcscmp(argv[1], L"wait") == 0) {
        ::Sleep(static_cast<DWORD>(std::wcstol(argv[2], nullptr, 10)) * 1000);
        return 0;
    }
    if (argc >= 3 && std::wcscmp(argv[1], L"record") == 0) {
        std::FILE* file = ::_wfopen(argv[2], L"wb");
        if (!file)
            return 3;
        for (int i = 3; i < argc; ++i) {
            char text[1024] = {};
            ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, text, sizeof text, nullptr, nullptr);
            std::fprintf(file, "%s\n", text);
        }
        std::fclose(file);
        return 0;
    }
    return 2;
}
