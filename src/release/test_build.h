// What only a test build (-DZARNITH_TEST_BUILD=ON) does: trust the tests' own signing key, and
// take the official download origin from ZARNITH_TEST_OFFICIAL_ORIGIN so that the official
// list's rules can be exercised against a server on 127.0.0.1. A release build has neither.
#pragma once

#include <string>
#include <string_view>

namespace zarnith::test_build {

bool enabled();

// The public key line of the tests' key pair (tests/data/keys), or empty outside test builds.
std::string_view testKey();

// The value of ZARNITH_TEST_OFFICIAL_ORIGIN in a test build ("http://127.0.0.1:PORT"), without a
// trailing "/"; empty when unset, empty, or outside test builds (where it is never read).
std::string officialOrigin();

} // namespace zarnith::test_build
