// Runs a program (by default the built zarnith-installer) as a child process and captures
// what it printed and how it ended.
//
//   auto result = zarnith::test::runInstaller({"--install-to", "folder", "--folder", dir},
//                                             {{"ZARNITH_FABRIC_META_URL", server.origin()}});
//   EXPECT_EQ(result.exitCode, 0);
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarnith::test {

struct ProgramResult {
    int exitCode = -1;  // the exit status; -1 when the program could not start or was killed
    int signal = 0;     // the signal that ended it, or 0
    bool timedOut = false;
    std::string out;    // standard output
    std::string err;    // standard error
};

// Changes to the inherited environment: a value sets the variable, no value removes it.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Runs `program` with `arguments` (without argv[0]) and the caller's environment changed
// by `environment`. The program speaks English (LC_ALL=C, LANGUAGE unset) unless `environment`
// names LANGUAGE, LC_ALL, LC_MESSAGES or LANG: then those it names are set and the others unset. Standard input is /dev/null. A program still running after
// `timeoutSeconds` is killed and reported as timed out (a guard against hangs, generous).
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const EnvironmentChanges& environment = {}, int timeoutSeconds = 300);

// The XDG_STATE_HOME every program a test starts gets (unless the test names one): a folder
// of the current test's own, so the record of accepted release lists starts empty in each test.
std::filesystem::path stateHome();

// The environment runProgram starts a program with: the caller's, changed as said above.
std::vector<std::string> programEnvironment(const EnvironmentChanges& environment);

// The NUL-ended array of `texts` that exec and posix_spawn take; valid while `texts` is.
std::vector<char*> argumentPointers(std::vector<std::string>& texts);

// Each run gets a download cache of its own (XDG_CACHE_HOME in a temporary folder this object
// removes) unless the caller names XDG_CACHE_HOME, so that no run takes another's jar.
class OwnCache {
public:
    explicit OwnCache(const EnvironmentChanges& environment);
    ~OwnCache();
    OwnCache(const OwnCache&) = delete;
    OwnCache& operator=(const OwnCache&) = delete;
    const EnvironmentChanges& environment() const { return mEnvironment; }

private:
    EnvironmentChanges mEnvironment;
    std::string mFolder;
};

// runProgram with the built installer (ZARNITH_INSTALLER_PATH).
ProgramResult runInstaller(const std::vector<std::string>& arguments, const EnvironmentChanges& environment = {},
                           int timeoutSeconds = 300);

// The built installer's path.
std::string installerPath();

// Starts the installer with `arguments` in the environment runProgram would give it, without
// waiting: its standard output and error go to /dev/null. The process id, or -1.
int startInstallerQuietly(const std::vector<std::string>& arguments, const EnvironmentChanges& environment = {});

} // namespace zarnith::test
