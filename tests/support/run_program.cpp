/*
 * Starts programs with posix_spawn and, in runProgram, collects what they print and how they end.
 * The requested environment passes through layers: OwnCache may add a cache folder, withLanguage
 * puts the defaults in front, and programEnvironment merges the outcome over the caller's
 * variables. argumentPointers then turns the strings into the arrays posix_spawn takes.
 * startInstallerQuietly goes the same way, but without OwnCache and without waiting, so its caller
 * is left to reap the child.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include <filesystem>
#include <system_error>

extern char** environ;

namespace zarnith::test {

namespace {

// The variables that choose the language the program speaks.
constexpr const char* kLanguageVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// Unless a test names its language itself, the program speaks English whatever the machine's
// locale: LC_ALL=C and no LANGUAGE. A test that names any of the variables gets exactly those
// it names, the others unset, so the machine's own settings never mix in.
EnvironmentChanges withLanguage(const EnvironmentChanges& changes)
{
    bool named = false;
    for (const auto& change : changes)
        for (const char* variable : kLanguageVariables)
            named = named || change.first == variable;
    EnvironmentChanges result;
    if (!named)
        result = {{"LANGUAGE", std::nullopt}, {"LC_ALL", "C"}};
    else
        for (const char* variable : kLanguageVariables)
            result.emplace_back(variable, std::nullopt);
    // The installer remembers the signed release lists it accepted; each test starts with a
    // record of its own, never the machine user's, unless it names the folder itself.
    result.emplace_back("XDG_STATE_HOME", stateHome().string());
    // Likewise the download cache, for programs a test starts itself (runProgram and ChildProcess
    // give each run a cache of its own on top of this).
    result.emplace_back("XDG_CACHE_HOME", (stateHome() / "cache").string());
    // A later change of the same variable wins.
    result.insert(result.end(), changes.begin(), changes.end());
    return result;
}

} // namespace

// The pointers lead into the strings themselves, so changing `texts` or adding to it afterwards
// can leave them dangling.
std::vector<char*> argumentPointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (auto& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

std::filesystem::path stateHome()
{
    static std::unique_ptr<TempFolder> root; // for the whole test program, removed at its end
    if (!root)
        root = std::make_unique<TempFolder>();
    // No test is current while a suite's shared set-up runs, for example; such runs share this one
    // name.
    std::string name = "outside-tests";
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info())
        name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterized tests have slashes in their names: "Sizes/Disk.Fills/0" becomes
    // "Sizes_Disk.Fills_0", which stays a single folder directly under the root. Only the path is
    // built here; the folder isn't created.
    std::replace(name.begin(), name.end(), '/', '_');
    return root->path() / name;
}

std::vector<std::string> programEnvironment(const EnvironmentChanges& requested)
{
    const EnvironmentChanges changes = withLanguage(requested);
    std::vector<std::string> result;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& change : changes)
            replaced = replaced || change.first == name;
        if (!replaced)
            result.push_back(text);
    }
    // The last change of a name decides. For a request of LANG=de, withLanguage gives LANG without
    // a value at index 3 and LANG=de at index 6; the first is overridden and only the second is
    // added. A last change without a value adds nothing, and as the inherited entry was dropped
    // above, the variable ends up unset.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const auto& [name, value] = changes[i];
        bool overridden = false;
        for (std::size_t j = i + 1; j < changes.size(); ++j)
            overridden = overridden || changes[j].first == name;
        if (value && !overridden)
            result.push_back(name + "=" + *value);
    }
    return result;
}

std::string installerPath()
{
    return ZARNITH_INSTALLER_PATH;
}

// If the caller names XDG_CACHE_HOME, even to unset it, that choice stands and mFolder stays
// empty, which tells the destructor that there is nothing to remove.
OwnCache::OwnCache(const EnvironmentChanges& environment) : mEnvironment(environment)
{
    for (const auto& change : environment)
        if (change.first == "XDG_CACHE_HOME")
            return;
    std::string pattern = (std::filesystem::temp_directory_path() / "zarnith-cache-XXXXXX").string();
    // mkdtemp replaces the X's in place, so afterwards `pattern` holds the real folder's name.
    // When it fails, the run falls back to the cache folder that withLanguage sets under
    // stateHome().
    if (mkdtemp(pattern.data()) == nullptr)
        return;
    mFolder = pattern;
    mEnvironment.emplace_back("XDG_CACHE_HOME", mFolder);
}

OwnCache::~OwnCache()
{
    if (mFolder.empty())
        return;
    // With an error code, a failed removal is ignored instead of thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const EnvironmentChanges& requested, int timeoutSeconds)
{
    // Lives until the function returns, after the child was waited for, so the cache folder isn't
    // removed under a running child.
    const OwnCache cache(requested);
    const EnvironmentChanges& environment = cache.environment();
    ProgramResult result;
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copies that dup2 makes as
    // its descriptors 1 and 2 don't carry the flag and stay open.
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return result;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = programEnvironment(environment);
    std::vector<char*> argvPointers = argumentPointers(argv);
    std::vector<char*> envpPointers = argumentPointers(envp);

    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argvPointers.data(), envpPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends: while one is open, read never reports the end of the
    // output and the loop below would run into the deadline.
    close(outPipe[1]);
    close(errPipe[1]);
    // posix_spawn returns the error number itself, so strerror gets `spawned` and not errno.
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        result.err = std::string("couldn't start ") + program + ": " + std::strerror(spawned);
        return result;
    }

    // Drain both pipes together so that neither can fill up and block the child.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        // Waits at most a second at a time, then the deadline is checked again: with 2500 ms left
        // poll gets 1000, with 400 ms left it gets 400.
        const int ready = poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up also leads to a read, because output may still be waiting in the pipe;
            // only an empty read or a real error ends that stream.
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            char chunk[65536];
            const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                sinks[i]->append(chunk, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll skips negative descriptors, so the finished stream no longer wakes it while
                // the other is still read.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Descriptors are still open here only when the loop stopped early, on a timeout or a failed
    // poll.
    for (auto& fd : fds) {
        if (fd.fd >= 0)
            close(fd.fd);
    }

    // A child killed for its timeout is reaped here too, so it doesn't stay a zombie; `signal`
    // then normally holds SIGKILL and exitCode stays -1.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

ProgramResult runInstaller(const std::vector<std::string>& arguments, const EnvironmentChanges& environment,
                           int timeoutSeconds)
{
    return runProgram(installerPath(), arguments, environment, timeoutSeconds);
}

int startInstallerQuietly(const std::vector<std::string>& arguments, const EnvironmentChanges& environment)
{
    std::vector<std::string> all = {installerPath()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // Without an OwnCache the download cache is the one under stateHome(), unless the caller names
    // another.
    std::vector<std::string> variables = programEnvironment(environment);
    std::vector<char*> argv = argumentPointers(all);
    std::vector<char*> envp = argumentPointers(variables);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // After a failed spawn the value of pid is unspecified, hence the reset to -1.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

} // namespace zarnith::test
