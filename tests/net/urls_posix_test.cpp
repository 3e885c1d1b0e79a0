#include "net/urls.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zarnith {
namespace {

// A Linux file name is any bytes, not necessarily UTF-8; each one that isn't plain is encoded.
TEST(FileUrl, EncodesBytesThatAreNotUtf8)
{
    EXPECT_EQ(fileUrl(std::filesystem::path("/t/\x01\x7f\xff")), "file:///t/%01%7F%FF");
}

} // namespace
} // namespace zarnith
