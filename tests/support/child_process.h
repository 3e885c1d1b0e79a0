// A program started in the background whose standard streams the test chooses (some may be
// closed), which the test can signal while it runs and then collect like runProgram.
//
//   zarnith::test::ChildProcess child(installerPath(), {"--install-to", ...}, env, {0, 1});
//   server.waitForStalls();
//   child.signal(SIGINT);
//   const ProgramResult result = child.finish();
#pragma once

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace zarnith::test {

class ChildProcess {
public:
    // Starts `program`; each descriptor 0, 1, 2 named in `closed` starts closed, the others are
    // /dev/null (0) and pipes that finish() collects (1, 2).
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const EnvironmentChanges& environment = {}, const std::set<int>& closed = {});
    ~ChildProcess(); // kills and reaps a child that finish() did not
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return mPid > 0; }
    void signal(int number) const;
    // Reads the child's standard output until it holds `text` (true) or the output ends or
    // `timeoutSeconds` pass (false); what was read stays part of finish()'s result.
    bool waitForOutput(const std::string& text, int timeoutSeconds = 60);
    const std::string& outputSoFar() const { return mOutSoFar; }
    // Collects what arrives until the child has ended, or kills it after `timeoutSeconds`.
    ProgramResult finish(int timeoutSeconds = 120);

private:
    pid_t mPid = -1;
    int mOut = -1;
    int mErr = -1;
    std::string mOutSoFar;
    OwnCache mCache;
    std::string mStartError;
};

} // namespace zarnith::test
