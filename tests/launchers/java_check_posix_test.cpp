// The Java check against stand-in java programs and the machine's own Java.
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
using test::TempFolder;

// Puts PATH and JAVA_HOME back as they were.
class JavaEnvironment : public ::testing::Test {
protected:
    // Copies both values before changing them, since a later change can invalidate what getenv
    // returned. JAVA_HOME starts unset because findJava prefers it over PATH.
    JavaEnvironment()
    {
        if (const char* value = std::getenv("PATH"))
            path = value;
        if (const char* value = std::getenv("JAVA_HOME"))
            javaHome = value;
        test::unsetEnvironment("JAVA_HOME");
    }
    ~JavaEnvironment() override
    {
        test::setEnvironment("PATH", path);
        if (javaHome)
            test::setEnvironment("JAVA_HOME", *javaHome);
        else
            test::unsetEnvironment("JAVA_HOME");
    }

    void standIn(const fs::path& file, const std::string& body)
    {
        // ASSERT_TRUE leaves only this helper on failure; the calling test goes on.
        ASSERT_TRUE(test::writeTestFile(file, "#!/bin/sh\n" + body));
        fs::permissions(file, fs::perms::owner_all);
    }

    TempFolder temp;
    std::string path;
    // Empty when JAVA_HOME was unset, so the destructor can tell that from a variable set to an
    // empty string.
    std::optional<std::string> javaHome;
};

TEST_F(JavaEnvironment, StandInsOnPath)
{
    struct Case {
        const char* name;
        std::string body;
        std::optional<int> major;
    };
    // Java writes its version to stderr, but stdout counts too. 1.8.0_412 gives 8 by the old
    // numbering. The last program never stops writing, so findJava must end it rather than wait
    // for it, and reports no version.
    const Case cases[] = {
        {"modern", "echo 'openjdk version \"21.0.2\" 2024-01-16' >&2\n", 21},
        {"legacy", "echo 'java version \"1.8.0_412\"' >&2\necho 'Java(TM) SE Runtime Environment' >&2\n", 8},
        {"on stdout", "echo 'openjdk version \"17.0.12\" 2024-07-16'\n", 17},
        {"garbage", "printf '\\001\\033[2Jnot a version\\n' >&2\nexit 1\n", std::nullopt},
        {"endless output", "while :; do echo 'openjdk version \"1x\"'; done\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path bin = temp / c.name;
        standIn(bin / "java", c.body);
        // An empty entry and a folder without java come first: neither is taken.
        test::setEnvironment("PATH", ":" + (temp / "nothing").string() + ":" + bin.string() + ":/usr/bin");
        const JavaFound java = findJava();
        EXPECT_EQ(java.path, (bin / "java").string());
        EXPECT_FALSE(java.fromJavaHome);
        EXPECT_EQ(java.major, c.major);
    }
}

TEST_F(JavaEnvironment, JavaHomeComesFirstAndAHangIsCutShort)
{
    // Two versions, 25 and 11, so the result shows which of the two places was used.
    standIn(temp / "jdk" / "bin" / "java", "echo 'openjdk version \"25\" 2025-09-16' >&2\n");
    standIn(temp / "bin" / "java", "echo 'openjdk version \"11.0.2\"' >&2\n");
    test::setEnvironment("PATH", (temp / "bin").string());
    test::setEnvironment("JAVA_HOME", (temp / "jdk").string());
    JavaFound java = findJava();
    EXPECT_TRUE(java.fromJavaHome);
    EXPECT_EQ(java.major, 25);

    // A JAVA_HOME without java is what the scripts would fail on: never another java instead.
    test::setEnvironment("JAVA_HOME", (temp / "empty").string());
    java = findJava();
    EXPECT_TRUE(java.fromJavaHome);
    EXPECT_EQ(java.path, (temp / "empty" / "bin" / "java").string());
    EXPECT_FALSE(java.major);

    test::unsetEnvironment("JAVA_HOME");
    test::setEnvironment("PATH", (temp / "none").string());
    // With neither place holding a java, the path is empty.
    EXPECT_EQ(findJava().path, "");

    // Says its version and then hangs, and a child of it holds the output open: stopped at the limit.
    standIn(temp / "slow" / "java", "echo 'openjdk version \"21\"' >&2\n/bin/sleep 30 &\n/bin/sleep 30\n");
    test::setEnvironment("PATH", (temp / "slow").string());
    const auto start = std::chrono::steady_clock::now();
    java = findJava(std::chrono::milliseconds(300));
    // The script would sleep for 30 seconds, and so would its background child; the wide 10 second
    // bound shows that the 300 ms limit worked without failing on a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(java.major) << "a java that doesn't end in time isn't trusted";

    // The same program run directly shows the details: text written before the limit is kept, and
    // timedOut tells that the program was cut short.
    const launch::ProgramOutput output =
        launch::runForOutput((temp / "slow" / "java").string(), {}, std::chrono::milliseconds(300), 1024);
    EXPECT_TRUE(output.started);
    EXPECT_TRUE(output.timedOut);
    EXPECT_EQ(output.output, "openjdk version \"21\"\n");
}

TEST_F(JavaEnvironment, TheMachinesOwnJava)
{
    // Depends on the machine, so it is skipped where /usr/bin/java can't be run.
    if (!launch::isRunnableFile("/usr/bin/java"))
        GTEST_SKIP() << "no Java on this machine (tools/bootstrap.sh installs openjdk-17-jre-headless)";
    test::setEnvironment("PATH", "/usr/bin");
    const JavaFound java = findJava();
    EXPECT_EQ(java.path, "/usr/bin/java");
    // Stops here without a version, since the next line reads the optional's value.
    ASSERT_TRUE(java.major);
    EXPECT_GE(*java.major, 17);
}

} // namespace
} // namespace zarnith
