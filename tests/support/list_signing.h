// Signing lists in the tests as the publisher does: Debian's minisign with the tests' key
// (tests/data/keys, a TEST KEY), through tools/sign_list.sh unless a test asks for something the
// script never does. Linux only: the Windows test programs read tests/data/signed instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/http_server.h"

namespace zarnith::test {

// The tests' secret key file.
std::string testKeyFile();

struct SigningOptions {
    std::string key = testKeyFile();          // a minisign secret key file (made with -W)
    std::optional<std::string> trustedComment = std::nullopt; // minisign -t: never what the script does
    bool legacy = false;                       // minisign -l: the "Ed" kind that is refused
};

// The .minisig text of `content` signed under the file name `fileName` (what minisign puts in
// the trusted comment's "file:"). Fails the test and returns "" when minisign fails.
std::string signList(std::string_view content, const std::string& fileName, const SigningOptions& options = {});

// A fresh key pair of minisign's in `folder`; returns the secret key file's path.
std::string makeKeyPair(const std::string& folder);

// Serves `content` at `path` and its signature (by the tests' key, named after the path's last
// segment) at path + ".minisig".
void serveSigned(HttpServer& server, const std::string& path, const std::string& content);

} // namespace zarnith::test
