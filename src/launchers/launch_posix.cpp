#include "launchers/launch.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zarnith::launch {

bool spawn(const std::vector<std::string>& arguments, std::chrono::milliseconds grace)
{
    if (arguments.empty() || arguments[0].empty())
        return false;

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;

    // Give the program a moment to fail on its own (a missing display, a bad argument) before
    // counting it as started.
    const auto limit = std::chrono::steady_clock::now() + grace;
    for (;;) {
        int status = 0;
        const pid_t polled = waitpid(pid, &status, WNOHANG);
        if (polled == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (polled != 0)
            return false;
        if (std::chrono::steady_clock::now() >= limit)
            return true; // still running: it got going
        usleep(10 * 1000);
    }
}

bool openInModrinthApp(const std::string& file)
{
    // A file name that starts with "-" must not read as an option of the app.
    const std::string argument = file.starts_with('-') ? "./" + file : file;
    const std::vector<std::vector<std::string>> commands = {
        { "ModrinthApp", argument },
        { "modrinth-app", argument },
        { "flatpak", "run", "com.modrinth.ModrinthApp", argument },
    };
    for (const std::vector<std::string>& command : commands) {
        if (spawn(command))
            return true;
    }
    return false;
}

bool minecraftLauncherRunning()
{
    return false;
}

} // namespace zarnith::launch
