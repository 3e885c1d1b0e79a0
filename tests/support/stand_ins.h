// A folder of stand-in programs that is the whole PATH while a test lives, for the tests of
// what the installer starts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace zarnith::test {

// A folder of stand-in programs that is the whole PATH while the fixture lives.
class StandIns : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* path = std::getenv("PATH"))
            savedPath = path;
        setenv("PATH", bin.string().c_str(), 1);
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    void program(const std::string& name, const std::string& body)
    {
        const std::filesystem::path file = bin / name;
        ASSERT_TRUE(writeTestFile(file, "#!/bin/sh\n" + body + "\n"));
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
    // A stand-in that writes its arguments, one a line, to <name>.args and exits with `status`.
    void recorder(const std::string& name, int status)
    {
        program(name, "for a in \"$@\"; do echo \"$a\"; done > '" + (temp / (name + ".args")).string() + "'\nexit "
                          + std::to_string(status));
    }
    std::string arguments(const std::string& name) const
    {
        return readTestFile(temp / (name + ".args")).value_or("<not started>");
    }

    TempFolder temp;
    std::filesystem::path bin = temp / "bin";
    std::string savedPath;
};

} // namespace zarnith::test
