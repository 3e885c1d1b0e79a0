#include "main/entropy.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Random words: 16 draws of 32 bits give 16 different values but for a chance of about 2^-28.
TEST(Entropy, WordsVary) {
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 16; ++i)
        seen.insert(__wrap_arc4random());
    EXPECT_EQ(seen.size(), 16u);
}

} // namespace
