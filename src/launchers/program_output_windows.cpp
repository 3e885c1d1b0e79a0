#include "launchers/program_output.h"

#include <windows.h>

#include <algorithm>

#include "files/files.h"
#include "launchers/arguments_windows.h"

namespace zarnith::launch {

ProgramOutput runForOutput(const std::string& program, const std::vector<std::string>& arguments,
                           std::chrono::milliseconds timeout, std::size_t limit)
{
    ProgramOutput result;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return result;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);

    const std::wstring application = pathFromUtf8(program).native();
    std::wstring commandLine = quotedArgument(application);
    for (const std::string& argument : arguments)
        commandLine += L" " + quotedArgument(pathFromUtf8(argument).native());

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    const BOOL created = CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    CloseHandle(writeEnd);
    if (input != INVALID_HANDLE_VALUE)
        CloseHandle(input);
    if (!created) {
        CloseHandle(readEnd);
        return result;
    }
    result.started = true;
    CloseHandle(process.hThread);

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    bool ended = false;
    while (!ended && result.output.size() < limit && std::chrono::steady_clock::now() < deadline) {
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) {
            ended = true; // the writer is gone
            break;
        }
        if (available == 0) {
            Sleep(5);
            continue;
        }
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>({sizeof buffer, available, limit - result.output.size()}));
        if (!ReadFile(readEnd, buffer, wanted, &got, nullptr) || got == 0) {
            ended = true;
            break;
        }
        result.output.append(buffer, got);
    }
    CloseHandle(readEnd);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const DWORD wait = ended && left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
    if (WaitForSingleObject(process.hProcess, wait) == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code))
            result.exitCode = static_cast<int>(code);
    } else {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
        result.timedOut = std::chrono::steady_clock::now() >= deadline;
    }
    CloseHandle(process.hProcess);
    return result;
}

const char* javaFileName() { return "java.exe"; }

const char* startCommand() { return "start.bat"; }

char pathListSeparator() { return ';'; }

bool isRunnableFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(pathFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace zarnith::launch
