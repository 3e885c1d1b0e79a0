#include "launchers/launch.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cwctype>
#include <string_view>

#include "files/files.h"
#include "launchers/arguments_windows.h"

namespace zarnith::launch {

namespace {


std::wstring wide(const std::string& text)
{
    return pathFromUtf8(text).native();
}

bool sameNameIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    }
    return true;
}

} // namespace

bool spawn(const std::vector<std::string>& arguments, std::chrono::milliseconds grace)
{
    if (arguments.empty() || arguments[0].empty())
        return false;
    std::wstring commandLine;
    for (const std::string& argument : arguments)
        commandLine += (commandLine.empty() ? L"" : L" ") + quotedArgument(wide(argument));

    // The program is looked up as cmd would, through PATH.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    ::CloseHandle(process.hThread);

    // Give the program a moment to fail on its own before counting it as started.
    const DWORD waited = ::WaitForSingleObject(process.hProcess, static_cast<DWORD>(grace.count()));
    DWORD status = 1;
    const bool started = waited == WAIT_TIMEOUT ||
                         (waited == WAIT_OBJECT_0 && ::GetExitCodeProcess(process.hProcess, &status) && status == 0);
    ::CloseHandle(process.hProcess);
    return started;
}

bool openInModrinthApp(const std::string& file)
{
    // The Modrinth App registers itself for its packages; the system starts it with the file.
    const std::wstring path = wide(file);
    SHELLEXECUTEINFOW open{};
    open.cbSize = sizeof open;
    open.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    open.lpVerb = L"open";
    open.lpFile = path.c_str();
    open.nShow = SW_SHOWNORMAL;
    return ::ShellExecuteExW(&open) != 0;
}

bool minecraftLauncherRunning()
{
    // The launcher's own installer names it MinecraftLauncher.exe; the Microsoft Store's and the
    // Xbox app's Minecraft Launcher runs as Minecraft.exe.
    constexpr std::wstring_view kNames[] = {L"MinecraftLauncher.exe", L"Minecraft.exe"};
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool running = false;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more && !running; more = ::Process32NextW(snapshot, &entry)) {
        for (const std::wstring_view name : kNames)
            running = running || sameNameIgnoringCase(entry.szExeFile, name);
    }
    ::CloseHandle(snapshot);
    return running;
}

} // namespace zarnith::launch
