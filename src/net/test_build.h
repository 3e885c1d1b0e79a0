// What a test build of the network layer takes from its environment. A release build takes
// nothing: every value here is empty there, whatever the environment says.
#pragma once

#include <string>

namespace zarnith::net {

// True in test builds (the ZARNITH_TEST_BUILD switch).
bool testBuild();

// ZARNITH_TEST_CA_FILE: a file of certificate authorities to trust instead of the system's, so
// that tests can talk HTTPS to a loopback server with a certificate of their own. Empty when
// unset or in a release build.
std::string testCaFile();

} // namespace zarnith::net
