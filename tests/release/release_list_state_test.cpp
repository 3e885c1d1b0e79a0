// The record of the newest signed lists accepted: real files, real locks, several writers.
#include "release/release_list_state.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

namespace zarnith {
namespace {

using test::TempFolder;

std::int64_t recorded(const std::filesystem::path& file, const std::string& name)
{
    const nlohmann::json record = nlohmann::json::parse(test::readTestFile(file).value_or(""), nullptr, false);
    if (!record.is_object() || !record["newest"].is_object() || !record["newest"][name].is_number_integer())
        return -1;
    return record["newest"][name].get<std::int64_t>();
}

TEST(ReleaseListState, KeepsTheNewestPerKeyAndFileAndRefusesOlder)
{
    TempFolder temp;
    const auto file = temp / "state" / "zarnith-installer" / "release-lists.json";
    ReleaseListState state(file);
    EXPECT_TRUE(state.admit("AAAA", "downloads.json", 100)); // no record yet: made with its folders
    EXPECT_EQ(recorded(file, "AAAA:downloads.json"), 100);
    EXPECT_TRUE(state.admit("AAAA", "downloads.json", 100));
    EXPECT_FALSE(state.admit("AAAA", "downloads.json", 99));
    EXPECT_TRUE(state.admit("AAAA", "latest.json", 5)); // another file, another key: their own
    EXPECT_TRUE(state.admit("BBBB", "downloads.json", 1));
    EXPECT_TRUE(state.admit("AAAA", "downloads.json", 101));
    EXPECT_EQ(recorded(file, "AAAA:downloads.json"), 101);
    EXPECT_EQ(recorded(file, "AAAA:latest.json"), 5);
    EXPECT_EQ(recorded(file, "BBBB:downloads.json"), 1);
}

TEST(ReleaseListState, ABrokenRecordIsNoReasonToRefuse)
{
    TempFolder temp;
    const auto file = temp / "release-lists.json";
    for (const char* broken : {"", "not json", "[1,2]", R"({"newest": 7})", R"({"newest": {"AAAA:downloads.json": "x"}})"}) {
        SCOPED_TRACE(broken);
        ASSERT_TRUE(test::writeTestFile(file, broken));
        EXPECT_TRUE(ReleaseListState(file).admit("AAAA", "downloads.json", 50));
        EXPECT_EQ(recorded(file, "AAAA:downloads.json"), 50);
    }
}

TEST(ReleaseListState, WritersAtOnceNeverLowerTheNewest)
{
    TempFolder temp;
    const auto file = temp / "release-lists.json";
    std::vector<std::int64_t> stamps(64);
    for (std::size_t i = 0; i < stamps.size(); ++i)
        stamps[i] = 1000 + static_cast<std::int64_t>(i);
    std::shuffle(stamps.begin(), stamps.end(), std::mt19937(7));
    std::vector<std::thread> writers;
    for (int w = 0; w < 8; ++w)
        writers.emplace_back([&, w] {
            ReleaseListState state(file); // each its own, as separate installers are
            for (std::size_t i = static_cast<std::size_t>(w); i < stamps.size(); i += 8)
                state.admit("AAAA", "downloads.json", stamps[i]);
        });
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(recorded(file, "AAAA:downloads.json"), 1063);
}

} // namespace
} // namespace zarnith
