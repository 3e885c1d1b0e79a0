#include "launchers/program_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace zarnith::launch {

namespace {

// Reaps the child, killing it first unless it ended on its own by `deadline`.
int reap(pid_t pid, std::chrono::steady_clock::time_point deadline, bool& killed)
{
    for (;;) {
        int status = 0;
        const pid_t polled = waitpid(pid, &status, WNOHANG);
        if (polled == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (polled < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() >= deadline && !killed) {
            kill(pid, SIGKILL);
            killed = true;
        }
        if (killed) {
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        usleep(5 * 1000);
    }
}

} // namespace

ProgramOutput runForOutput(const std::string& program, const std::vector<std::string>& arguments,
                           std::chrono::milliseconds timeout, std::size_t limit)
{
    ProgramOutput result;
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0)
        return result;

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    // Its own process group, so that a kill reaches what it started too.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return result;
    }
    result.started = true;

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    bool ended = false; // the output reached its end
    bool late = false;  // the time ran out first
    while (!ended && result.output.size() < limit) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            late = true;
            break;
        }
        pollfd poller{fds[0], POLLIN, 0};
        const int ready = poll(&poller, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            late = true;
        if (ready <= 0)
            break;
        const ssize_t got = read(fds[0], buffer, std::min(sizeof buffer, limit - result.output.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            ended = true;
        else
            result.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    // A program that has said all it will gets until the deadline to end; one that has not yet
    // finished talking when the time or the limit runs out is stopped now.
    bool killed = false;
    if (!ended) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        killed = true;
        result.timedOut = late;
    }
    result.exitCode = reap(pid, deadline, killed);
    if (killed && ended)
        result.timedOut = true;
    if (killed)
        kill(-pid, SIGKILL); // whatever it left behind in its group
    return result;
}

const char* javaFileName() { return "java"; }

const char* startCommand() { return "./start.sh"; }

char pathListSeparator() { return ':'; }

bool isRunnableFile(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace zarnith::launch
