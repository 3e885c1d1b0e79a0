/*
 * Signs test content by running the signing tools as child processes: the content goes into a
 * temporary folder, and the signature written beside it comes back as a string. serveSigned puts
 * both on a test server under neighbouring paths.
 */
#include "support/list_signing.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"

namespace zarnith::test {

std::string testKeyFile()
{
    return std::string(ZARNITH_TEST_DATA_DIR) + "/keys/test-key.key";
}

std::string signList(std::string_view content, const std::string& fileName, const SigningOptions& options)
{
    TempFolder folder;
    const std::string file = (folder / fileName).string();
    if (!writeTestFile(file, content)) {
        ADD_FAILURE() << "couldn't write " << file;
        return "";
    }
    ProgramResult result;
    if (!options.trustedComment && !options.legacy) {
        result = runProgram("/bin/bash", {std::string(ZARNITH_SOURCE_DIR) + "/tools/sign_list.sh", options.key, file});
    } else {
        std::vector<std::string> arguments = {"-S", "-s", options.key, "-m", file, "-x", file + ".minisig"};
        if (options.trustedComment)
            arguments.insert(arguments.end(), {"-t", *options.trustedComment});
        if (options.legacy)
            arguments.push_back("-l");
        result = runProgram("/usr/bin/minisign", arguments);
    }
    if (result.exitCode != 0) {
        ADD_FAILURE() << "minisign failed: " << result.err;
        return "";
    }
    return readTestFile(file + ".minisig").value_or("");
}

std::string makeKeyPair(const std::string& folder)
{
    const std::string key = folder + "/other.key";
    // -W makes a key without a password, so that neither this run nor later signing stops to ask
    // for one.
    const ProgramResult result =
        runProgram("/usr/bin/minisign", {"-G", "-W", "-p", folder + "/other.pub", "-s", key});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return key;
}

void serveSigned(HttpServer& server, const std::string& path, const std::string& content)
{
    server.route(path, HttpReply::json(content));
    // The signed file is named after the last part of the path: "/lists/a.json" gives "a.json".
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    server.route(path + ".minisig", HttpReply::text(signList(content, path.substr(path.rfind('/') + 1))));
}

} // namespace zarnith::test
