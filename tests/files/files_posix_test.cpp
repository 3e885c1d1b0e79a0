/*
 * Checks on Linux that a write either replaces a file whole or leaves the old one, and that
 * cleaning up spares what a live process is still writing. SmallDisk supplies a file system that
 * really fills up or turns read-only, and Writer a child process that holds an uncommitted
 * TempFile until it is killed. The tests run the file layer against these and against planted
 * links and names, then compare error text, contents and folder listings. A SmallDisk has to be
 * declared after its TempFolder, so that it is unmounted before the folder is removed.
 */
#include "files/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <vector>

#include "support/temp_folder.h"
#include "support/message_text.h"

// The file layer's promises that only Linux can show: full and read-only file systems mounted
// for the test, writers in other processes killed with SIGKILL, links, names as bytes, and
// paths written the Linux way.
namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::entries;
using test::TempFolder;

// A small tmpfs mounted over a temporary folder: a real full disk and a real read-only
// folder, which permission bits cannot give us when the tests run as root.
class SmallDisk {
public:
    // Mounting needs privileges that a test run may lack, so a failed mount doesn't throw: the
    // reason is stored, and the test asks mounted() and skips itself.
    explicit SmallDisk(const fs::path& where) : mWhere(where)
    {
        fs::create_directories(where);
        // 64 KiB is room for the few bytes of an old file, but not for the 256 KiB that the
        // full-disk test writes over it.
        mMounted = mount("zarnith-test", where.c_str(), "tmpfs", 0, "size=64k") == 0;
        // errno has to be read straight after mount, before another call can overwrite it.
        if (!mMounted)
            mReason = std::strerror(errno);
    }
    ~SmallDisk()
    {
        // Only a mount made here is undone. MNT_DETACH takes it out of the tree at once, even if
        // something still has a file open in it.
        if (mMounted)
            umount2(mWhere.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mMounted; }
    const std::string& reason() const { return mReason; }
    // A remount changes the flags of the existing mount, so no source or type is needed and the
    // files in it stay. The kernel refuses it while a file there is open for writing.
    bool makeReadOnly() { return mount(nullptr, mWhere.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    fs::path mWhere;
    bool mMounted = false;
    std::string mReason;
};

TEST(FilesTest, FullDiskKeepsTheOldFileAndLeavesNoTemporary)
{
    TempFolder temp;
    SmallDisk disk(temp / "disk");
    if (!disk.mounted())
        GTEST_SKIP() << "can't mount a small tmpfs here: " << disk.reason();
    const fs::path target = temp / "disk" / "zarnith-1.0.3.jar";
    catalog::Message error;
    ASSERT_TRUE(writeAtomic(target, "old jar", error)) << error;

    // Four times the size of the disk, so the write has to run out of space partway. The listing
    // below then shows that the partial temporary was removed too.
    EXPECT_FALSE(writeAtomic(target, std::string(256 * 1024, 'z'), error));
    EXPECT_EQ(error, "couldn't write " + target.string() + " (is the disk full or the folder read-only?)");
    EXPECT_EQ(test::readTestFile(target), "old jar");
    EXPECT_EQ(entries(temp / "disk"), std::set<std::string>{"zarnith-1.0.3.jar"});
}

TEST(FilesTest, ReadOnlyFolderKeepsTheOldFile)
{
    TempFolder temp;
    SmallDisk disk(temp / "disk");
    if (!disk.mounted())
        GTEST_SKIP() << "can't mount a small tmpfs here: " << disk.reason();
    const fs::path target = temp / "disk" / "launcher_profiles.json";
    catalog::Message error;
    ASSERT_TRUE(writeAtomic(target, "{\"profiles\": {}}", error)) << error;
    // The old file has to be written before this step, since nothing can be created in the folder
    // afterwards.
    ASSERT_TRUE(disk.makeReadOnly()) << std::strerror(errno);

    EXPECT_FALSE(writeAtomic(target, "{}", error));
    EXPECT_EQ(error, "couldn't write " + target.string() + " (is the disk full or the folder read-only?)");
    EXPECT_EQ(test::readTestFile(target), "{\"profiles\": {}}");
    EXPECT_EQ(entries(temp / "disk"), std::set<std::string>{"launcher_profiles.json"});
}

// A writer in another process, stopped between its write and its commit; killed on request.
class Writer {
public:
    // Forks a child that makes the temporary, while the parent waits on a pipe for word that it is
    // written. Once the constructor is done with ready() true, the temporary exists with all its
    // bytes and the child sleeps without committing it.
    Writer(const fs::path& target, std::size_t bytes)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        mPid = fork();
        if (mPid == 0) {
            catalog::Message error;
            std::optional<TempFile> file = TempFile::create(target, error);
            const std::string half(bytes, 'n');
            // The byte goes out only after both create and write succeeded. The negation before
            // the cast to void is there because GCC warns about an unused result of write even
            // under a plain cast.
            if (file && file->write(half.data(), half.size(), error))
                (void)!::write(ready[1], "w", 1);
            // The child sleeps with its TempFile still open and alive, which is what makes it a
            // live run to the others.
            pause();
            // Leaves without running destructors. The child has copies of the parent's objects,
            // and their destructors would clean up folders the parent still uses.
            _exit(0);
        }
        // With its own write end closed, the parent's read can end if the child dies, instead of
        // waiting on a pipe that the parent itself keeps open.
        close(ready[1]);
        char signal = 0;
        // Blocks until the child's byte arrives. After a failed fork mPid is -1, and the read is
        // skipped.
        mReady = mPid > 0 && read(ready[0], &signal, 1) == 1;
        close(ready[0]);
    }
    ~Writer() { kill(); }
    bool ready() const { return mReady; }
    // SIGKILL, as a power button or the OOM killer would.
    bool kill()
    {
        // Makes a second call harmless, such as the destructor's after an explicit kill. It also
        // matters for the value itself: ::kill with -1 would signal every process this user may
        // signal, and with 0 the test's own process group.
        if (mPid <= 0)
            return false;
        ::kill(mPid, SIGKILL);
        int status = 0;
        // Waits until the child is really gone and its files are closed, so a write that follows
        // can't still find it alive. It also leaves no zombie behind.
        waitpid(mPid, &status, 0);
        mPid = -1;
        // True only if a signal ended the child, not if it had already exited by itself.
        return WIFSIGNALED(status);
    }

private:
    pid_t mPid = -1;
    bool mReady = false;
};

// The entries of `folder` named as the writers name their temporaries.
std::vector<std::string> temporaries(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : entries(folder)) {
        // A dot, the target's name, a dot, sixteen lower-case hex digits and the ending, as in
        // .x.jar.0123456789abcdef.zarnith-tmp. The whole name has to match.
        if (std::regex_match(name, std::regex("\\..+\\.[0-9a-f]{16}\\.zarnith-tmp")))
            found.push_back(name);
    }
    return found;
}

TEST(FilesTest, TemporariesOfLiveRunsStayAndThoseOfKilledRunsGo)
{
    TempFolder temp;
    const fs::path target = temp / "mods" / "zarnith-1.0.3.jar";
    ASSERT_TRUE(test::writeTestFile(target, "old jar"));
    // Another release's name: a leftover is a leftover whatever file it stood for.
    Writer other(temp / "mods" / "zarnith-1.0.2.jar", 1 << 20);
    // This writer shares its target with the writes below, so a live temporary has to survive even
    // when its own final name is replaced.
    Writer same(target, 1 << 20);
    ASSERT_TRUE(other.ready() && same.ready());
    const std::vector<std::string> live = temporaries(temp / "mods");
    ASSERT_EQ(live.size(), 2u);
    for (const std::string& name : live) {
        EXPECT_TRUE(name.starts_with(".zarnith-1.0.2.jar.") || name.starts_with(".zarnith-1.0.3.jar.")) << name;
        // Whatever looks for names ending in .jar must not pick up a half-written file.
        EXPECT_FALSE(name.ends_with(".jar")) << name;
    }
    EXPECT_EQ(test::readTestFile(target), "old jar");

    // A run beside them neither removes nor renames what they write.
    catalog::Message error;
    ASSERT_TRUE(writeAtomic(target, "new jar", error)) << error;
    EXPECT_EQ(test::readTestFile(target), "new jar");
    // The same two names as before: the live ones stayed, and the temporary of the write just made
    // is gone.
    EXPECT_EQ(temporaries(temp / "mods"), live);
    for (const std::string& name : live)
        EXPECT_EQ(fs::file_size(temp / "mods" / name), 1u << 20) << name;

    // Dead, they go with the next write into the folder; nothing else does.
    EXPECT_TRUE(other.kill());
    EXPECT_TRUE(same.kill());
    ASSERT_TRUE(writeAtomic(target, "newer jar", error)) << error;
    EXPECT_EQ(test::readTestFile(target), "newer jar");
    EXPECT_EQ(entries(temp / "mods"), std::set<std::string>{"zarnith-1.0.3.jar"});
}

TEST(FilesTest, OnlyDeadTemporariesAreCleanedAndNothingIsFollowed)
{
    TempFolder temp;
    const fs::path mods = temp / "mods";
    const fs::path victim = temp / "elsewhere" / "victim.txt";
    ASSERT_TRUE(test::writeTestFile(victim, "precious"));
    // Sixteen lower-case hex digits, so the names built from it have the exact form of a
    // temporary. No process holds them, which makes them dead.
    const std::string digits = "0123456789abcdef";
    ASSERT_TRUE(test::writeTestFile(mods / (".a.jar." + digits + ".zarnith-tmp"), "dead file"));
    // A dead temporary can also be a folder, and it has to go with everything inside it.
    fs::create_directories(mods / (".ZARNITH." + digits + ".zarnith-tmp") / "minecraft" / "mods"); // dead staging
    // Links under a temporary's name, one to a file and one to a folder. They are neither removed
    // nor followed, so both are expected to stay and what they point to must remain untouched.
    fs::create_symlink(victim, mods / (".b.jar." + digits + ".zarnith-tmp"));
    fs::create_symlink(temp / "elsewhere", mods / (".c.jar." + digits + ".zarnith-tmp"));
    // Named almost like ours: someone else's.
    const std::set<std::string> foreign = {"a.jar.zarnith-tmp", ".a.jar.0123456789ABCDEF.zarnith-tmp",
                                           ".a.jar.0123.zarnith-tmp", "." + digits + ".zarnith-tmp", "x.jar"};
    // Each name misses the form in one way: no leading dot, upper-case digits, only four digits,
    // nothing before the digits, or an ordinary file name.
    for (const std::string& name : foreign)
        ASSERT_TRUE(test::writeTestFile(mods / name, "theirs"));

    removeDeadTemporaries(mods);
    std::set<std::string> expected = foreign;
    expected.insert(".b.jar." + digits + ".zarnith-tmp");
    expected.insert(".c.jar." + digits + ".zarnith-tmp");
    EXPECT_EQ(entries(mods), expected);
    EXPECT_EQ(test::readTestFile(victim), "precious");
    EXPECT_TRUE(fs::is_directory(temp / "elsewhere"));
}

TEST(FilesTest, CommitRenamesOnlyTheWholeFileThisRunWrote)
{
    TempFolder temp;
    const fs::path target = temp / "zarnith-1.0.3.jar";
    ASSERT_TRUE(test::writeTestFile(target, "old jar"));
    catalog::Message error;

    // Its temporary's name now holds another file.
    std::optional<TempFile> swapped = TempFile::create(target, error);
    ASSERT_TRUE(swapped) << error;
    ASSERT_TRUE(swapped->write("mine", 4, error)) << error;
    // Copied now, because the name is needed again after the commit has failed.
    const fs::path swappedName = swapped->path();
    ASSERT_TRUE(test::writeTestFile(temp / "other", "not mine"));
    // The rename replaces the temporary in one step: its name now leads to another file, while the
    // TempFile still has its own. Checking that the name exists would not be enough for commit to
    // notice.
    fs::rename(temp / "other", swappedName);
    EXPECT_FALSE(swapped->commit(error));
    EXPECT_EQ(error, "couldn't write " + target.string() + " (another program removed or replaced it while it was written)");
    EXPECT_EQ(test::readTestFile(target), "old jar");
    EXPECT_EQ(test::readTestFile(swappedName), "not mine"); // not ours to remove

    // Its temporary is gone.
    std::optional<TempFile> removed = TempFile::create(target, error);
    ASSERT_TRUE(removed) << error;
    fs::remove(removed->path());
    EXPECT_FALSE(removed->commit(error));
    EXPECT_EQ(test::readTestFile(target), "old jar");

    // Its file holds more or fewer bytes than were written to it.
    for (const std::uintmax_t size : {2u, 9u}) {
        std::optional<TempFile> changed = TempFile::create(target, error);
        ASSERT_TRUE(changed) << error;
        ASSERT_TRUE(changed->write("mine", 4, error)) << error;
        fs::resize_file(changed->path(), size);
        EXPECT_FALSE(changed->commit(error));
        EXPECT_EQ(error, "couldn't write " + target.string() + " (another program changed it while it was written)");
        EXPECT_EQ(test::readTestFile(target), "old jar");
    }
    // Nobody held the swapped-in file, so the writers after it took it for a dead run's.
    EXPECT_EQ(entries(temp.path()), std::set<std::string>{"zarnith-1.0.3.jar"});
}

TEST(FilesTest, ALinkAtTheFinalNameIsReplacedNotWrittenThrough)
{
    // plant puts a link at the target's name. It runs once the victim and the target's folder
    // exist.
    struct Case {
        const char* name;
        std::function<void(const fs::path& target, const fs::path& victim)> plant;
    };
    const std::vector<Case> cases = {
        {"link to a file", [](const fs::path& t, const fs::path& v) { fs::create_symlink(v, t); }},
        {"dangling link", [](const fs::path& t, const fs::path& v) { fs::create_symlink(v.string() + "-missing", t); }},
        {"link to a link",
         [](const fs::path& t, const fs::path& v) {
             fs::create_symlink(v, v.string() + "-link");
             fs::create_symlink(v.string() + "-link", t);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const fs::path victim = temp / "elsewhere" / "victim.txt";
        ASSERT_TRUE(test::writeTestFile(victim, "precious"));
        // An ordinary umask gives a new file a mode other than 0600, so a mode copied from the
        // victim would show in the check below.
        fs::permissions(victim, fs::perms(0600));
        const fs::path target = temp / "mods" / "zarnith-1.0.jar";
        fs::create_directories(target.parent_path());
        c.plant(target, victim);

        catalog::Message error;
        ASSERT_TRUE(writeAtomic(target, "new jar", error)) << error;
        EXPECT_EQ(test::readTestFile(target), "new jar");
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_NE(fs::status(target).permissions() & fs::perms::all, fs::perms(0600)); // not the victim's
        EXPECT_EQ(test::readTestFile(victim), "precious");
        EXPECT_EQ(entries(temp / "mods"), std::set<std::string>{"zarnith-1.0.jar"});
        // Writing through the dangling link would have created this file.
        EXPECT_FALSE(fs::exists(temp / "elsewhere" / "victim.txt-missing"));
    }
}

TEST(FilesTest, WritingThroughALinkReplacesItsTargetAndKeepsTheLink)
{
    TempFolder temp;
    const fs::path shared = temp / "shared" / "launcher_profiles.json";
    ASSERT_TRUE(test::writeTestFile(shared, "{\"old\": true}"));
    // Set to a mode that both replacements below have to carry over to the new file.
    fs::permissions(shared, fs::perms(0640));
    fs::create_directories(temp / "one");
    fs::create_directories(temp / "two");
    const fs::path direct = temp / "one" / "launcher_profiles.json";
    const fs::path chained = temp / "two" / "launcher_profiles.json";
    // A relative link counts from the folder it lies in, here one/, and not from the working
    // directory.
    fs::create_symlink("../shared/launcher_profiles.json", direct); // relative, as players make them
    // From two/ the way leads over one/ to shared/, so the write has to follow links until it
    // reaches a real file. Stopping after one step would replace the link in one/.
    fs::create_symlink(direct, chained);                             // a link to a link

    catalog::Message error;
    ASSERT_TRUE(writeAtomicThroughLink(direct, "first", error)) << error;
    ASSERT_TRUE(writeAtomicThroughLink(chained, "second", error)) << error;
    EXPECT_TRUE(fs::is_symlink(direct));
    EXPECT_TRUE(fs::is_symlink(chained));
    // The link's own text is compared too: a link rewritten as an absolute path would still lead
    // to the right file.
    EXPECT_EQ(fs::read_symlink(direct), "../shared/launcher_profiles.json");
    EXPECT_EQ(test::readTestFile(shared), "second");
    EXPECT_EQ(fs::status(shared).permissions() & fs::perms::all, fs::perms(0640));
    // The temporary was made beside the real file, if anywhere here, and nothing of it is left.
    EXPECT_EQ(entries(temp / "shared"), std::set<std::string>{"launcher_profiles.json"});
    EXPECT_EQ(entries(temp / "one"), std::set<std::string>{"launcher_profiles.json"});
}

TEST(FilesTest, RefusedNamesGiveTheirReasonAndLeaveNoFolderBehind)
{
    TempFolder temp;
    catalog::Message error;
    // The name fits the file system, the temporary's name beside it does not.
    const std::string id(250, 'f');
    // The final name has 250 + 5 = 255 bytes, the usual limit on Linux. The temporary's name adds
    // a dot in front, a dot with sixteen digits and the twelve-byte ending, which makes 285.
    const fs::path tooLong = temp / "versions" / id / (id + ".json");
    EXPECT_FALSE(writeAtomic(tooLong, "{}", error));
    EXPECT_EQ(error, "couldn't write " + tooLong.string() + " (the name is too long for this file system)");
    EXPECT_TRUE(entries(temp.path()).empty()); // neither versions/ nor versions/<id>

    // A folder that was there before stays.
    fs::create_directories(temp / "mods");
    // Only sub/ would be new here, so only sub/ has to be taken back after the failure.
    EXPECT_FALSE(writeAtomic(temp / "mods" / "sub" / (id + ".jar"), "x", error));
    EXPECT_EQ(entries(temp.path()), std::set<std::string>{"mods"});
    EXPECT_TRUE(entries(temp / "mods").empty());

    // The length is given because a plain C string would end at the NUL: 11 bytes before it, the
    // NUL itself and 7 after it make 19.
    const fs::path withNul = temp / std::string("ZARNITH-1.0\0.mrpack", 19);
    EXPECT_FALSE(writeAtomic(withNul, "zip", error));
    // The message spells the NUL as a backslash and a zero, so the rest of the name stays visible.
    EXPECT_EQ(error, "couldn't write " + temp.string() + "/ZARNITH-1.0\\0.mrpack (the name contains a NUL byte)");
    EXPECT_EQ(entries(temp.path()), std::set<std::string>{"mods"});
    std::string out;
    EXPECT_FALSE(readFile(temp / std::string("mods\0x", 6), out, error)); // not the folder "mods"
}

TEST(FilesTest, PathConversionsKeepTheBytes)
{
    // The third text isn't valid UTF-8. Linux file names are plain bytes, so it has to come
    // through both conversions unchanged and without an error.
    for (const std::string text : {"/home/jürgen/.minecraft", "relative/dir", "/bad/\xff\xfe/name", ""}) {
        EXPECT_EQ(pathFromUtf8(text).native(), text);
        EXPECT_EQ(utf8FromPath(pathFromUtf8(text)), text);
    }
}

TEST(FilesTest, StaysInside)
{
    const fs::path folder = "/home/u/Downloads";
    struct Case {
        fs::path target;
        bool inside;
    };
    // Dots are resolved before comparing: ZARNITH-1/../../outside ends in /home/u/outside, while
    // ./a/../ZARNITH.zip stays in Downloads. Downloads-other begins with the folder's text but is
    // another folder, so whole path parts have to match. The folder itself doesn't count as
    // inside.
    const std::vector<Case> cases = {
        {folder / "ZARNITH-1.0.mrpack", true},
        {folder / "ZARNITH-1/sub.mrpack", true},
        {"/home/u/Downloads/./a/../ZARNITH.zip", true},
        {folder / "ZARNITH-1/../../outside/pwned.mrpack", false},
        {folder / "ZARNITH-/../../../tmp/x.mrpack", false},
        {folder / "/tmp/x.jar", false}, // an absolute name replaces the folder
        {folder / "..", false},
        {folder / ".", false},
        {folder, false},
        {"/home/u/Downloads-other/x", false},
        {fs::path(std::string("/home/u/Downloads/ZARNITH-1.0\0.mrpack", 37)), false},
    };
    for (const Case& c : cases) {
        catalog::Message error;
        EXPECT_EQ(staysInside(folder, c.target, error), c.inside) << c.target;
        // A trailing slash on the folder must not change the answer.
        EXPECT_EQ(staysInside("/home/u/Downloads/", c.target, error), c.inside) << c.target;
        if (!c.inside) {
            // Searching backwards from position 0 can only match at the start, so this tests how
            // the message begins.
            EXPECT_EQ(error.str().rfind("couldn't write ", 0), 0u) << error;
        }
    }
    catalog::Message error;
    EXPECT_FALSE(staysInside(folder, folder / "../outside/pwned.mrpack", error));
    EXPECT_EQ(error, "couldn't write /home/u/Downloads/../outside/pwned.mrpack (the name leads outside the folder "
                     "/home/u/Downloads)");
}

} // namespace
} // namespace zarnith
