#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// Running a program of the machine only to read what it prints, bounded in time and bytes, so
// that a stuck or chatty program never holds the installation up.
namespace zarnith::launch {

struct ProgramOutput {
    bool started = false;
    bool timedOut = false; // it was stopped when the time ran out
    int exitCode = -1;     // -1 when it did not end by itself
    std::string output;    // standard output and standard error as they came, at most the limit
};

// Starts `program` (a path, never looked up) with `arguments`, standard input empty, and reads
// both of its outputs until it ends, `limit` bytes have come or `timeout` has passed; a program
// still running then is killed.
ProgramOutput runForOutput(const std::string& program, const std::vector<std::string>& arguments,
                           std::chrono::milliseconds timeout, std::size_t limit);

// The file name of the Java launcher on this system ("java", "java.exe").
const char* javaFileName();
// The separator of the folders in PATH (':' or ';').
char pathListSeparator();
// How the server's owner starts it from its folder ("./start.sh", "start.bat").
const char* startCommand();
// True when `path` (UTF-8) is a file this user may run.
bool isRunnableFile(const std::string& path);

} // namespace zarnith::launch
