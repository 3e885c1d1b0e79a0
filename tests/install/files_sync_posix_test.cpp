// Whether a write survives a power cut can't be seen without cutting the power, but the calls
// that make it survive can: this test program defines fsync and rename itself, records them and
// passes them on to the C library.
#include "files/files.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "support/destination_rig.h"
#include "support/message_text.h"
#include "support/temp_folder.h"

namespace {

std::mutex gCallsMutex;
std::vector<std::string>* gCalls = nullptr; // recording while set

void record(std::string call)
{
    std::lock_guard lock(gCallsMutex);
    if (gCalls)
        gCalls->push_back(std::move(call));
}

std::string pathOfDescriptor(int fd)
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : "?";
}

} // namespace

extern "C" int fsync(int fd)
{
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
    record("fsync " + pathOfDescriptor(fd));
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    using Real = int (*)(const char*, const char*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "rename"));
    record(std::string("rename ") + from + " " + to);
    return real(from, to);
}

namespace zarnith {
namespace {

namespace fs = std::filesystem;

TEST(FilesSyncTest, DataIsSyncedBeforeTheRenameAndEveryChangedFolderAfterIt)
{
    test::TempFolder temp;
    const fs::path root = fs::canonical(temp.path());
    ASSERT_TRUE(test::writeTestFile(root / "a" / "old.txt", "keeps a/ existing"));
    const fs::path target = root / "a" / "b" / "c" / "launcher_profiles.json";

    std::vector<std::string> calls;
    {
        std::lock_guard lock(gCallsMutex);
        gCalls = &calls;
    }
    catalog::Message error;
    const bool written = writeAtomic(target, "{}", error);
    {
        std::lock_guard lock(gCallsMutex);
        gCalls = nullptr;
    }
    ASSERT_TRUE(written) << error;

    // The temporary's name is this run's own: hidden, with random digits.
    ASSERT_FALSE(calls.empty());
    const std::string temporary = calls[0].substr(std::string("fsync ").size());
    EXPECT_TRUE(std::regex_match(temporary, std::regex(".*/c/\\.launcher_profiles\\.json\\.[0-9a-f]{16}\\.zarnith-tmp")))
        << temporary;
    const std::vector<std::string> expected = {
        "fsync " + temporary,                          // the bytes, before the name points at them
        "rename " + temporary + " " + target.string(), //
        "fsync " + (root / "a" / "b" / "c").string(),  // the rename
        "fsync " + (root / "a").string(),              // the new folder b
        "fsync " + (root / "a" / "b").string(),        // the new folder c
    };
    EXPECT_EQ(calls, expected);
}

// The download is the jar's only write: a new Prism instance gets it by a rename into its
// staging folder, not by a copy.
TEST(FilesSyncTest, ANewPrismInstanceGetsTheDownloadedJarByARename)
{
    test::DestinationRig rig;
    test::TempFolder temp;
    const fs::path root = fs::canonical(temp.path());
    ASSERT_TRUE(test::writeTestFile(root / "prismlauncher.cfg", "[General]\n"));

    std::vector<std::string> calls;
    {
        std::lock_guard lock(gCallsMutex);
        gCalls = &calls;
    }
    const RunSnapshot done = test::runJob(rig.context(Destination::PrismLauncher, root.string()));
    {
        std::lock_guard lock(gCallsMutex);
        gCalls = nullptr;
    }
    ASSERT_FALSE(done.failed) << done.error;
    EXPECT_EQ(test::readTestFile(root / "instances/ZARNITH/minecraft/mods/zarnith-1.0.3.jar"), rig.served.bytes);

    std::vector<std::string> jarRenames;
    for (const std::string& call : calls) {
        if (call.starts_with("rename ") && call.ends_with("/zarnith-1.0.3.jar"))
            jarRenames.push_back(call);
    }
    ASSERT_EQ(jarRenames.size(), 1u);
    const std::regex fromDownloadIntoStaging("rename " + (root / "instances").string() +
                                             "/\\.zarnith-1\\.0\\.3\\.jar\\.[0-9a-f]{16}\\.zarnith-tmp " +
                                             (root / "instances/.tmp").string() +
                                             "/\\.ZARNITH\\.[0-9a-f]{16}\\.zarnith-tmp/minecraft/mods/zarnith-1\\.0\\.3\\.jar");
    EXPECT_TRUE(std::regex_match(jarRenames[0], fromDownloadIntoStaging)) << jarRenames[0];
}

} // namespace
} // namespace zarnith
