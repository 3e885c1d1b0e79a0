// Certificates players meet behind antivirus scanners, company proxies, wrong clocks and sign-in
// pages, each told apart by its own words, with libcurl's OpenSSL and GnuTLS flavours. The
// servers are real HTTPS on loopback with certificates made here by a test authority.
#include "net/curl_library.h"
#include "net/failure_text.h"
#include "net/test_build.h"
#include "support/child_process.h"
#include "support/environment.h"
#include "support/http_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/tinyproxy.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zarnith {
namespace {

namespace fs = std::filesystem;

// A test authority, one it doesn't know, and leaf certificates for 127.0.0.1: a good one, one
// from the other authority, one expired, one for another name.
class Certificates {
public:
    explicit Certificates(const fs::path& folder) : mFolder(folder)
    {
        // Three successful steps in order: a fault in one stops the chain, and mLog then ends with
        // what openssl said. The authorities come first because leaf() signs with their files.
        // Against "good", the other leaves differ in one respect only, the signer, the dates or
        // the name, so a refusal has a single cause.
        mMade = authority("ca") && authority("other-ca") && leaf("good", "ca", "IP:127.0.0.1", "3")
            && leaf("untrusted", "other-ca", "IP:127.0.0.1", "3") && leaf("expired", "ca", "IP:127.0.0.1", "-1")
            && leaf("other-name", "ca", "DNS:downloads.example.org", "3");
    }
    bool made() const { return mMade; }
    const std::string& log() const { return mLog; }
    std::string pem(const std::string& name) const { return (mFolder / (name + ".pem")).string(); }
    std::string key(const std::string& name) const { return (mFolder / (name + ".key")).string(); }

private:
    bool openssl(const std::vector<std::string>& arguments)
    {
        const test::ProgramResult result = test::runProgram("/usr/bin/openssl", arguments);
        // Added before the exit code is looked at, so the log also holds the words of a failing
        // run.
        mLog += result.err;
        return result.exitCode == 0;
    }
    bool authority(const std::string& name)
    {
        // With -x509 the request signs itself, which makes it a root. -nodes leaves the key
        // unencrypted, so neither this run nor the later signing stops to ask for a passphrase.
        return openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                        key(name), "-out", pem(name), "-days", "3", "-subj", "/CN=Zarnith test authority " + name});
    }
    // `days` -1 makes a certificate that ended before it began: expired now.
    bool leaf(const std::string& name, const std::string& signer, const std::string& altName, const std::string& days)
    {
        // Works in three steps that need each other's files: the extension file, then a key with
        // its request, then the signing. The address or host name goes in at signing through
        // -extfile, since the request carries only a subject, and that subject isn't an address to
        // match against.
        const std::string request = (mFolder / (name + ".csr")).string();
        const fs::path extensions = mFolder / (name + ".ext");
        return test::writeTestFile(extensions, "subjectAltName=" + altName + "\n")
            && openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", key(name),
                        "-out", request, "-subj", "/CN=zarnith test " + name})
            && openssl({"x509", "-req", "-in", request, "-CA", pem(signer), "-CAkey", key(signer), "-CAcreateserial",
                        "-days", days, "-extfile", extensions.string(), "-out", pem(name)});
    }

    fs::path mFolder;
    bool mMade = false;
    std::string mLog;
};

// Runs a fresh HTTPS server for each test, with one port per certificate, and keeps the address of
// each in `urls`. The certificates are made while the fixture is constructed, before SetUp runs.
class TlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the check of made(): without openssl the certificates have already
        // failed, and the test would fail instead of being skipped.
        if (!fs::exists("/usr/bin/openssl"))
            GTEST_SKIP() << "openssl is not installed";
        ASSERT_TRUE(certificates.made()) << certificates.log();
        std::vector<std::string> arguments = {std::string(ZARNITH_SOURCE_DIR) + "/tests/support/tls_server.py"};
        // Certificate and key go over in pairs in the order of kNames; the ports are read back
        // below in that same order.
        for (const char* name : kNames) {
            arguments.push_back(certificates.pem(name));
            arguments.push_back(certificates.key(name));
        }
        server.emplace("/usr/bin/python3", arguments);
        ASSERT_TRUE(server->started());
        // Waits for the end of the line, so that a port isn't read half written. The line looks
        // like "ports 40001 40002 40003 40004", which gives "good" 40001 and "other-name" 40004.
        ASSERT_TRUE(server->waitForOutput("\n", 30)) << server->outputSoFar();
        std::istringstream ports(server->outputSoFar());
        std::string word;
        ports >> word;
        ASSERT_EQ(word, "ports");
        for (const char* name : kNames) {
            int port = 0;
            ports >> port;
            // A missing or unreadable number leaves the port at zero, so a short line stops the
            // test here.
            ASSERT_GT(port, 0);
            urls[name] = "https://127.0.0.1:" + std::to_string(port) + "/v1/downloads.json";
        }
        // Makes "ca" the authority that requests from this process accept; "other-ca" is never
        // offered to them.
        test::setEnvironment("ZARNITH_TEST_CA_FILE", certificates.pem("ca"));
    }
    // The environment belongs to the whole process, so a variable left behind would reach later
    // tests.
    void TearDown() override { test::unsetEnvironment("ZARNITH_TEST_CA_FILE"); }

    // The order ties arguments to ports, and the names double as file names and as keys of `urls`.
    static constexpr const char* kNames[] = {"good", "untrusted", "expired", "other-name"};
    // Must stay declared before `certificates`, which is built from its path. Destruction goes the
    // other way, so the server is gone before the folder is.
    test::TempFolder temp;
    Certificates certificates{temp.path()};
    // Optional because its arguments are only put together in SetUp.
    std::optional<test::ChildProcess> server;
    std::map<std::string, std::string> urls;
};

// Makes one request and gathers what arrives in `body`. Clearing it first keeps an earlier answer
// from passing for this one when a request fails.
net::Response fetch(const net::detail::CurlApi& api, const std::string& url, std::string& body)
{
    body.clear();
    return net::detail::request(api, url, {1 << 20, {}, {}}, [&](const char* data, std::size_t size) {
        body.append(data, size);
        return true;
    });
}

TEST_F(TlsTest, EachCertificateProblemHasItsOwnSentenceInEveryFlavour)
{
    ASSERT_TRUE(net::testBuild()) << "the tests run against a test build";
    const struct {
        const char* library;
        net::detail::TlsFlavour flavour;
    } flavours[] = {
        {"libcurl.so.4", net::detail::TlsFlavour::OpenSsl},
        {"libcurl-gnutls.so.4", net::detail::TlsFlavour::GnuTls},
    };
    // Sentences are compared whole, so any change to their wording in the program has to be made
    // here too.
    const struct {
        const char* server;
        net::Failure failure;
        const char* sentence;
    } cases[] = {
        {"untrusted", net::Failure::TlsUntrusted,
         "Couldn't make a secure connection to 127.0.0.1: its certificate isn't signed by an authority this computer "
         "trusts. An antivirus or a company network may be inspecting connections."},
        {"expired", net::Failure::TlsClock,
         "Couldn't make a secure connection to 127.0.0.1: its certificate isn't valid at this computer's time. Check "
         "this computer's date and time, then try again."},
        {"other-name", net::Failure::TlsOtherName,
         "Couldn't make a secure connection to 127.0.0.1: its certificate is for another name. A network that asks you "
         "to sign in first may be in the way; sign in, then try again."},
    };
    int tried = 0;
    for (const auto& flavour : flavours) {
        SCOPED_TRACE(flavour.library);
        // Only one name is given, so a missing flavour can't be replaced by the other and tested
        // twice.
        const net::detail::CurlApi api = net::detail::loadCurl({flavour.library});
        if (!api.usable)
            continue; // that flavour is not installed here
        ++tried;
        // The flavour decides how certificate codes are read, so a wrong one would spoil the cases
        // below.
        EXPECT_EQ(api.tls, flavour.flavour);

        std::string body;
        // Goes first to show that server, authority and library work together; the refusals that
        // follow then come down to the certificate.
        const net::Response good = fetch(api, urls["good"], body);
        EXPECT_TRUE(good.ok) << good.error.str() << " / " << good.detail;
        EXPECT_EQ(body, "hello over tls");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.server);
            const net::Response response = fetch(api, urls[c.server], body);
            EXPECT_FALSE(response.ok);
            EXPECT_EQ(response.failure, c.failure) << response.detail;
            EXPECT_EQ(net::failureSentence(response).str(), c.sentence);
            EXPECT_FALSE(net::failureDetail(response).empty()); // libcurl's own words, for whoever diagnoses it
            // The connection must be refused before any of the server's answer reaches the caller.
            EXPECT_EQ(body, "");
        }

        // Without the test authority the good certificate is as foreign as the other one.
        test::unsetEnvironment("ZARNITH_TEST_CA_FILE");
        // Uses the library loaded earlier, so the variable has to be looked at for each request,
        // not just at loading.
        EXPECT_EQ(fetch(api, urls["good"], body).failure, net::Failure::TlsUntrusted);
        // Put back for the next flavour in the loop, whose good request needs it.
        test::setEnvironment("ZARNITH_TEST_CA_FILE", certificates.pem("ca"));
    }
    // Without this count the test would pass having checked nothing when both flavours were
    // skipped.
    EXPECT_GE(tried, 1) << "no libcurl could be loaded";
}

// https_proxy takes secure requests through the proxy (a CONNECT tunnel); the certificate is
// still checked end to end.
TEST_F(TlsTest, HttpsProxyCarriesSecureRequests)
{
    if (!test::Tinyproxy::installed())
        GTEST_SKIP() << "tinyproxy is not installed";
    test::Tinyproxy proxy(temp.path());
    ASSERT_TRUE(proxy.listening()) << proxy.log();
    test::setEnvironment("https_proxy", proxy.url());
    test::unsetEnvironment("no_proxy");
    test::unsetEnvironment("NO_PROXY");
    const net::detail::CurlApi api = net::detail::loadCurl({"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"});
    std::string body;
    const net::Response good = fetch(api, urls["good"], body);
    const net::Response untrusted = fetch(api, urls["untrusted"], body);
    test::unsetEnvironment("https_proxy");
    EXPECT_TRUE(good.ok) << good.error.str() << " / " << good.detail;
    EXPECT_EQ(untrusted.failure, net::Failure::TlsUntrusted);
    for (const char* name : {"good", "untrusted"}) {
        const std::string port = urls[name].substr(std::string("https://127.0.0.1:").size(), urls[name].find("/v1") - 18);
        // The untrusted server has its line as well: the tunnel is opened before the certificate
        // is seen, so the refusal comes from this end and not from the proxy.
        EXPECT_NE(proxy.log().find("CONNECT 127.0.0.1:" + port), std::string::npos) << name << "\n" << proxy.log();
    }
}

// Codes no rule knows keep the general words; so does a library whose flavour is unknown.
TEST(CertificateFailure, UnknownCodesKeepTheGeneralMessage)
{
    using net::detail::TlsFlavour;
    using net::detail::certificateFailure;
    EXPECT_EQ(certificateFailure(TlsFlavour::OpenSsl, 23), net::Failure::Tls); // X509_V_ERR_CERT_REVOKED
    EXPECT_EQ(certificateFailure(TlsFlavour::GnuTls, (1 << 1) | (1 << 5)), net::Failure::Tls); // invalid, revoked
    // A code means something only together with its flavour, so no number may lead to a more
    // specific failure here.
    EXPECT_EQ(certificateFailure(TlsFlavour::Unknown, 20), net::Failure::Tls);
    EXPECT_EQ(certificateFailure(TlsFlavour::Unknown, 0), net::Failure::Tls);
    EXPECT_EQ(certificateFailure(TlsFlavour::OpenSsl, 0), net::Failure::Tls);
    // GnuTLS reports a mask: an unknown signer explains a date problem beside it.
    EXPECT_EQ(certificateFailure(TlsFlavour::GnuTls, (1 << 1) | (1 << 6) | (1 << 10)), net::Failure::TlsUntrusted);
}

// The player reads the sentence through the real program.
TEST_F(TlsTest, TheHeadlessRunSaysWhyItCouldNotConnect)
{
    // Runs as a separate process, so the authority's file is handed over in its own environment.
    const test::ProgramResult result = test::runInstaller(
        {"--install-to", "folder", "--folder", (temp / "mods").string(), "--manifest-url", urls["untrusted"]},
        {{"ZARNITH_TEST_CA_FILE", certificates.pem("ca")}});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // Only the start is compared, up to the opening bracket, because the detail after it isn't
    // fixed by this test. The sentence begins in lower case here, since it follows the words about
    // the release list.
    EXPECT_TRUE(result.err.starts_with("Couldn't read the release list: couldn't make a secure connection to 127.0.0.1: "
                                       "its certificate isn't signed by an authority this computer trusts. An antivirus "
                                       "or a company network may be inspecting connections. ("))
        << result.err;
}

} // namespace
} // namespace zarnith
