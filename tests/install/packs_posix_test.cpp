/*
 * Runs whole install jobs for the Modrinth App and CurseForge destinations and takes apart the
 * package each leaves in a temporary folder. The rig serves the jar and the loader list, the job
 * writes the zip, and programs outside this code read it, so a mistake in the writer can't be
 * hidden by the same mistake in a reader. The tests cover the index and member list, a repeated
 * build, either download being the slow one, and the bytes of the jar inside.
 */
#include "install/packs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/destination_rig.h"
#include "support/run_program.h"

// Packages read back by Python's zipfile and by unzip, readers of their own that only the Linux
// machine has.
namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::DestinationRig;
using test::HttpReply;
using test::TempFolder;
using S = InstallStep::State;

// Reads a package with Python's zipfile: "name size" per member, then the index text.
test::ProgramResult readPackage(const fs::path& package)
{
    // testzip() reads each member and checks its CRC, so a damaged package trips the assert, and
    // the exit code and error text report it. The index is taken as the first member listed, not
    // by name, which makes its position part of what is checked. It is parsed only to prove it is
    // JSON, then written as it stands with no newline added.
    const char* script = R"(
import json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for info in z.infolist():
    print(info.filename, info.file_size)
json.loads(z.read(z.infolist()[0]))
sys.stdout.write(z.read(z.infolist()[0]).decode())
)";
    // With -c, Python puts "-c" itself in sys.argv[0], so the package is sys.argv[1].
    return test::runProgram("/usr/bin/python3", { "-c", script, package.string() });
}

// The expected text is the script's whole output: the index's name and its length in bytes, the
// jar's path and its 4096 bytes, then the index itself. Any extra member would add a line and fail
// the comparison.
TEST(BuildPackStep, ModrinthAndCurseForgePackagesHoldTheIndexAndTheJar)
{
    const struct {
        Destination destination;
        const char* file;
        std::string expectedIndex;
    } cases[] = {
        { Destination::ModrinthApp, "ZARNITH-1.0.3.mrpack",
          "modrinth.index.json " + std::to_string(formats::modrinthIndex("ZARNITH", "1.0.3", "ZARNITH for Minecraft 1.21.11",
                                                                         "1.21.11", "0.17.3").size())
              + "\noverrides/mods/zarnith-1.0.3+mc1.21.11.jar 4096\n"
              + formats::modrinthIndex("ZARNITH", "1.0.3", "ZARNITH for Minecraft 1.21.11", "1.21.11", "0.17.3") },
        { Destination::CurseForge, "ZARNITH-1.0.3-curseforge.zip",
          "manifest.json " + std::to_string(formats::curseForgeManifest("ZARNITH", "1.0.3", "1.21.11", "0.17.3").size())
              + "\noverrides/mods/zarnith-1.0.3+mc1.21.11.jar 4096\n"
              + formats::curseForgeManifest("ZARNITH", "1.0.3", "1.21.11", "0.17.3") },
    };
    for (const auto& c : cases) {
        // Build metadata in the version: the package and the index name the core only.
        test::ServedRelease served;
        served.version = "1.0.3+mc1.21.11";
        served.fileName = "zarnith-1.0.3+mc1.21.11.jar";
        DestinationRig rig(served);
        TempFolder temp;
        const fs::path package = temp / c.file;

        const RunSnapshot first = test::runJob(rig.context(c.destination, temp.string()));
        ASSERT_FALSE(first.failed) << first.error;
        EXPECT_EQ(first.packFile, package.string());
        EXPECT_FALSE(first.opened);
        const auto read = readPackage(package);
        ASSERT_EQ(read.exitCode, 0) << read.err;
        EXPECT_EQ(read.out, c.expectedIndex);
        const auto firstBytes = test::readTestFile(package);

        // A second build replaces the package with the same bytes and leaves nothing beside it.
        ASSERT_TRUE(test::writeTestFile(package, "stale"));
        // The package was overwritten with "stale" just before, so matching the first bytes proves
        // this job built it anew and didn't keep the file it found.
        const RunSnapshot second = test::runJob(rig.context(c.destination, temp.string()));
        ASSERT_FALSE(second.failed) << second.error;
        EXPECT_EQ(test::readTestFile(package), firstBytes);
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp.path()))
            names.insert(entry.path().filename().string());
        // The lock file stays after a job; a temporary left from writing the package would show up
        // here as a third name.
        EXPECT_EQ(names, (std::set<std::string>{ c.file, ".zarnith-install.lock" }));
        EXPECT_EQ(rig.server.hits(test::kLoaderListPath), 2); // once per job
    }
}

// The jar streams into the package while Fabric is asked for the loader, whichever answers
// first: the index stays the first member and the jar inside is the downloaded one.
TEST(BuildPackStep, TheIndexComesFirstWhetherFabricOrTheJarIsSlower)
{
    // Wraps a reply in a handler that waits 300 ms before giving it. The reply is captured by
    // value because the handler is called later, when the argument is gone.
    const auto slowly = [](HttpReply reply) {
        return [reply](const test::HttpRequest&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return reply;
        };
    };
    for (const bool fabricSlower : { true, false }) {
        test::ServedRelease served;
        // 3 << 20 is 3,145,728 bytes, large enough that the jar arrives in pieces rather than at
        // once.
        served.bytes = HttpReply::patternBytes(3 << 20); // many pieces
        DestinationRig rig(served);
        // Just one of the two routes is delayed per round, so the other answer comes first. Routes
        // are given as paths, so the server's origin is cut from the front of the jar's full URL.
        if (fabricSlower)
            rig.server.route(test::kLoaderListPath,
                             slowly(HttpReply::json(test::destinationFixture("fabric-meta/loader-list-1.21.11.json"))));
        else
            rig.server.route(rig.server.artifactUrl(served).substr(rig.server.origin().size()),
                             slowly(HttpReply::text(served.bytes)));
        TempFolder temp;
        const RunSnapshot done = test::runJob(rig.context(Destination::ModrinthApp, temp.string()));
        ASSERT_FALSE(done.failed) << done.error;
        const fs::path package = temp / "ZARNITH-1.0.3.mrpack";
        const auto read = readPackage(package);
        ASSERT_EQ(read.exitCode, 0) << read.err;
        // The space after the name is the script's separator, so the first member's name has to
        // match in full.
        EXPECT_TRUE(read.out.starts_with("modrinth.index.json ")) << read.out;
        const auto jar = test::runProgram("/usr/bin/unzip", { "-p", package.string(), "overrides/mods/zarnith-1.0.3.jar" });
        // Compared inside EXPECT_TRUE so that a failure prints the short note and not megabytes of
        // jar.
        EXPECT_TRUE(jar.out == served.bytes) << "fabric slower: " << fabricSlower;
        EXPECT_EQ(rig.server.hits(test::kLoaderListPath), 1);
    }
}

// Compares the jar's bytes for CurseForge; the slow-download test does so only for Modrinth, and
// the index test checks just the jar's size.
TEST(BuildPackStep, TheJarInsideIsTheDownloadedOne)
{
    DestinationRig rig;
    TempFolder temp;
    ASSERT_FALSE(test::runJob(rig.context(Destination::CurseForge, temp.string())).failed);
    // unzip -p sends the member's bytes alone to standard output, so they can be compared directly
    // with what was served.
    const auto jar = test::runProgram("/usr/bin/unzip", { "-p", (temp / "ZARNITH-1.0.3-curseforge.zip").string(),
                                                          "overrides/mods/zarnith-1.0.3.jar" });
    ASSERT_EQ(jar.exitCode, 0) << jar.err;
    EXPECT_EQ(jar.out, rig.served.bytes);
}

} // namespace
} // namespace zarnith
