// The download cache's own rules: what it finds, what it keeps and what it drops.
#include "cache/download_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/temp_folder.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;

// Sixty-four copies of one character have the length of a SHA-256 in hex, so each letter from a to
// f names its own entry.
std::string digest(char c) { return std::string(64, c); }

// Takes one entry through begin, write and keep. The size given to begin is the size then written.
// If begin refuses or the write fails, keep isn't reached and the unfinished TempFile is dropped
// at the return.
bool keepEntry(const DownloadCache& cache, const std::string& sha256, const std::string& bytes)
{
    std::optional<TempFile> entry = cache.begin(sha256, bytes.size());
    catalog::Message error;
    if (!entry || !entry->write(bytes.data(), bytes.size(), error))
        return false;
    cache.keep(std::move(*entry));
    return true;
}

TEST(DownloadCacheRules, KeepsTheThreeMostRecentDigestsAndLeavesForeignFilesAlone)
{
    test::TempFolder temp;
    const DownloadCache cache(temp / "zarnith-installer");
    const fs::path jars = temp / "zarnith-installer" / "jars";
    ASSERT_TRUE(keepEntry(cache, digest('a'), "first"));
    // Planted between two keeps, so that the later ones, which drop old entries, run with these
    // files in the folder. The second has a digest's name but not the .jar ending.
    ASSERT_TRUE(test::writeTestFile(jars / "notes.txt", "not ours"));
    ASSERT_TRUE(test::writeTestFile(jars / (digest('f') + ".part"), "not ours either"));
    ASSERT_TRUE(keepEntry(cache, digest('b'), "second"));
    ASSERT_TRUE(keepEntry(cache, digest('c'), "third"));
    // Used order, oldest first: a, b, c; then a is used again, so b is the oldest.
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    // Files written moments apart could carry nearly equal times, so the ages are set by hand,
    // whole hours apart.
    fs::last_write_time(jars / (digest('a') + ".jar"), now - std::chrono::hours(3), ec);
    fs::last_write_time(jars / (digest('b') + ".jar"), now - std::chrono::hours(2), ec);
    fs::last_write_time(jars / (digest('c') + ".jar"), now - std::chrono::hours(1), ec);
    // Moves a from three hours old to the newest. The order is now b, c, a, so the fourth entry
    // pushes out b.
    cache.touch(digest('a'));
    ASSERT_TRUE(keepEntry(cache, digest('d'), "fourth"));

    EXPECT_EQ(test::entries(jars), (std::set<std::string>{digest('a') + ".jar", digest('c') + ".jar",
                                                          digest('d') + ".jar", "notes.txt", digest('f') + ".part"}));
    // "fourth" is six bytes long, so the same digest is found with size 6 and missed with size 7.
    EXPECT_EQ(cache.find(digest('d'), 6), jars / (digest('d') + ".jar"));
    EXPECT_EQ(cache.find(digest('d'), 7), std::nullopt) << "an entry of another size is no copy of the release";
    // "second" is also six bytes, so this miss comes from the dropped entry and not from its size.
    EXPECT_EQ(cache.find(digest('b'), 6), std::nullopt);
    cache.remove(digest('d'));
    EXPECT_EQ(cache.find(digest('d'), 6), std::nullopt);
}

TEST(DownloadCacheRules, KeepsNothingTooLargeOrWithoutADigestsName)
{
    test::TempFolder temp;
    const DownloadCache cache(temp / "zarnith-installer");
    // The limit is inclusive: exactly kMostBytes is accepted, one byte more is refused.
    EXPECT_EQ(cache.begin(digest('a'), DownloadCache::kMostBytes + 1), std::nullopt);
    EXPECT_NE(cache.begin(digest('a'), DownloadCache::kMostBytes), std::nullopt);
    // In turn: a path that climbs out of the folder, upper-case hex, a digest one character short,
    // and an empty name.
    for (const std::string& name : {std::string("../../x"), digest('A'), std::string(63, 'a'), std::string()}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(cache.begin(name, 10), std::nullopt);
        EXPECT_EQ(cache.find(name, 10), std::nullopt);
    }
    // A cache that can't be named keeps nothing.
    EXPECT_EQ(DownloadCache(fs::path()).begin(digest('a'), 10), std::nullopt);
}

TEST(DownloadCacheRules, KeepsTheMostRecentFabricAnswersUnderPlainNamesOnly)
{
    test::TempFolder temp;
    const DownloadCache cache(temp / "zarnith-installer");
    const fs::path answers = temp / "zarnith-installer" / "fabric";
    const auto now = fs::file_time_type::clock::now();
    // The loop runs one past the limit, so its last keepAnswer already drops answer 0, and the
    // profile answer after it drops answer 1.
    for (std::size_t i = 0; i <= DownloadCache::kMostAnswers; ++i) {
        const std::string name = "loader-1.21." + std::to_string(i) + ".json";
        cache.keepAnswer(name, "[" + std::to_string(i) + "]");
        std::error_code ec;
        // Answer 0 becomes 60 minutes old, answer 1 is 59, and so on. The subtraction is unsigned,
        // so kMostAnswers must not exceed 60.
        fs::last_write_time(answers / name, now - std::chrono::minutes(60 - i), ec);
    }
    cache.keepAnswer("profile-1.21.11-0.17.3.json", "{}");
    EXPECT_EQ(test::entries(answers).size(), DownloadCache::kMostAnswers);
    EXPECT_EQ(cache.answer("loader-1.21.0.json"), std::nullopt); // the oldest two went
    EXPECT_EQ(cache.answer("loader-1.21.1.json"), std::nullopt);
    EXPECT_EQ(cache.answer("loader-1.21.8.json"), "[8]");
    EXPECT_EQ(cache.answer("profile-1.21.11-0.17.3.json"), "{}");
    for (const char* name : {"../escape.json", ".hidden", "a/b.json", "a\\b.json", ""}) {
        SCOPED_TRACE(name);
        cache.keepAnswer(name, "x");
        EXPECT_EQ(cache.answer(name), std::nullopt);
    }
    EXPECT_FALSE(fs::exists(temp / "escape.json"));
}

} // namespace
} // namespace zarnith
