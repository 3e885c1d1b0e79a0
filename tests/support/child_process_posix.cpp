#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace zarnith::test {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const EnvironmentChanges& requested, const std::set<int>& closed)
    : mCache(requested)
{
    const EnvironmentChanges& environment = mCache.environment();
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        mStartError = "no pipe";
        for (int fd : {outPipe[0], outPipe[1]})
            if (fd >= 0)
                close(fd);
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (closed.count(0))
        posix_spawn_file_actions_addclose(&actions, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (closed.count(1))
        posix_spawn_file_actions_addclose(&actions, 1);
    else
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    if (closed.count(2))
        posix_spawn_file_actions_addclose(&actions, 2);
    else
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // The child gets the default reaction to the signals a test sends, whatever the runner set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = programEnvironment(environment);
    std::vector<char*> argvPointers = argumentPointers(argv);
    std::vector<char*> envpPointers = argumentPointers(envp);
    const int spawned =
        posix_spawn(&mPid, program.c_str(), &actions, &attributes, argvPointers.data(), envpPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(outPipe[1]);
    close(errPipe[1]);
    mOut = outPipe[0];
    mErr = errPipe[0];
    if (spawned != 0) {
        mPid = -1;
        mStartError = std::string("couldn't start ") + program + ": " + std::strerror(spawned);
    }
}

ChildProcess::~ChildProcess()
{
    if (mPid > 0) {
        kill(mPid, SIGKILL);
        while (waitpid(mPid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    for (int fd : {mOut, mErr})
        if (fd >= 0)
            close(fd);
}

void ChildProcess::signal(int number) const
{
    if (mPid > 0)
        kill(mPid, number);
}

bool ChildProcess::waitForOutput(const std::string& text, int timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (mOut >= 0 && mOutSoFar.find(text) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd = {mOut, POLLIN, 0};
        const int ready = poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready <= 0)
            continue;
        char chunk[4096];
        const ssize_t got = read(mOut, chunk, sizeof chunk);
        if (got > 0)
            mOutSoFar.append(chunk, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            return false; // the output ended; finish() still reads what is left (nothing)
    }
    return mOut >= 0;
}

ProgramResult ChildProcess::finish(int timeoutSeconds)
{
    ProgramResult result;
    result.out = std::move(mOutSoFar);
    if (mPid <= 0) {
        result.err = mStartError;
        return result;
    }
    // Drain both pipes together so that neither can fill up and block the child. A closed
    // stream's pipe has no writer and ends at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pollfd fds[2] = {{mOut, POLLIN, 0}, {mErr, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(mPid, SIGKILL);
            break;
        }
        const int ready = poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            char chunk[65536];
            const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                sinks[i]->append(chunk, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }

    int status = 0;
    while (waitpid(mPid, &status, 0) < 0 && errno == EINTR) {
    }
    mPid = -1;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

} // namespace zarnith::test
