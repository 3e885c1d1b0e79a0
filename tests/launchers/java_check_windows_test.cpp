// The Java check on Windows: java.exe found through JAVA_HOME and PATH, stand-ins that print a
// version, garbage, or hang.
#include "launchers/java_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "launchers/program_output.h"
#include "support/environment.h"
#include "support/temp_folder.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;

TEST(JavaCheckWindows, FindsJavaExeAndReadsItsVersion)
{
    test::TempFolder temp;
    fs::create_directories(temp / "bin");
    fs::create_directories(temp / "jdk" / "bin");
    fs::copy_file(ZARNITH_STAND_IN, temp / "bin" / "java.exe");
    fs::copy_file(ZARNITH_STAND_IN, temp / "jdk" / "bin" / "java.exe");
    // Copied as a string before PATH is changed, for the last lines to put back.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    test::unsetEnvironment("JAVA_HOME");
    // The first entry doesn't exist and must be passed over.
    test::setEnvironment("PATH", (temp / "none").string() + ";" + (temp / "bin").string());

    test::setEnvironment("ZARNITH_STAND_IN_SAYS", "openjdk version \"21.0.2\" 2024-01-16");
    JavaFound java = findJava();
    // Compared as paths, so a difference in separators doesn't matter.
    EXPECT_EQ(fs::path(java.path), temp / "bin" / "java.exe");
    EXPECT_EQ(java.major, 21);

    test::setEnvironment("ZARNITH_STAND_IN_SAYS", "java version \"1.8.0_412\"");
    // PATH still leads to the other copy, so this shows JAVA_HOME being preferred.
    test::setEnvironment("JAVA_HOME", (temp / "jdk").string());
    java = findJava();
    EXPECT_TRUE(java.fromJavaHome);
    EXPECT_EQ(fs::path(java.path), temp / "jdk" / "bin" / "java.exe");
    EXPECT_EQ(java.major, 8);

    test::setEnvironment("ZARNITH_STAND_IN_SAYS", "Error: no jvm.cfg");
    EXPECT_FALSE(findJava().major);

    test::setEnvironment("ZARNITH_STAND_IN_SAYS", "openjdk version \"25\"");
    // Even with a readable version set, a java that doesn't end within 500 ms yields none.
    test::setEnvironment("ZARNITH_STAND_IN_HANGS", "1");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(findJava(std::chrono::milliseconds(500)).major);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

    // Cleared by hand since later tests in the same process share the environment.
    test::unsetEnvironment("ZARNITH_STAND_IN_HANGS");
    test::unsetEnvironment("ZARNITH_STAND_IN_SAYS");
    test::unsetEnvironment("JAVA_HOME");
    test::setEnvironment("PATH", path);
}

} // namespace
} // namespace zarnith
