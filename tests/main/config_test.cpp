#include "main/config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <SDL3/SDL_stdinc.h>

#include "host/resources.h"
#include "main/downloads_folder.h"
#include "support/temp_folder.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;

TEST(Base64, PaddingAndAlphabet) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\xfd\x00\x3e\x3f", 6), "//79AD4/"},
        {std::string("\xfb\xef\xbe", 3), "++++"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(formats::base64(test.in), test.out) << test.out;
    // 4 * ceil(n / 3) characters, no line breaks, even for long input.
    const std::string big(1000, 'x');
    const std::string encoded = formats::base64(big);
    EXPECT_EQ(encoded.size(), 4u * 334u);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
}

// SDL reads the Downloads folder from the user-dirs file under HOME, through its own copy of the
// environment taken at first use; both copies get the temporary HOME.
void setHome(const std::string& home) {
    setenv("HOME", home.c_str(), 1);
    SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "HOME", home.c_str(), true);
}

void setConfigHome(const std::optional<std::string>& folder) {
    if (folder) {
        setenv("XDG_CONFIG_HOME", folder->c_str(), 1);
        SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "XDG_CONFIG_HOME", folder->c_str(), true);
    } else {
        unsetenv("XDG_CONFIG_HOME");
        SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), "XDG_CONFIG_HOME");
    }
}

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("HOME"))
            oldHome_ = old;
        setHome(home_.string());
    }
    void TearDown() override {
        setHome(oldHome_);
    }
    void setDownloads(const std::string& line) {
        fs::create_directories(home_ / ".config");
        std::ofstream(home_ / ".config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << line << "\"\n";
    }

    test::TempFolder folder_;
    const fs::path& home_ = folder_.path();
    std::string oldHome_;
};

TEST_F(ConfigTest, DefaultsUseTheDownloadServer) {
    CommandLine c;
    c.home = "/home/someone";
    const AppConfig config = makeConfig(c, true);
    EXPECT_EQ(config.version, "0.1.3");
    EXPECT_EQ(config.home, "/home/someone");
    EXPECT_TRUE(config.preview);
    EXPECT_FALSE(config.source.custom);
    EXPECT_EQ(config.source.profileId, "zarnith-default");
    EXPECT_TRUE(config.source.url.starts_with("https://" + config.source.trustedHost + "/")) << config.source.url;
    EXPECT_TRUE(config.source.url.ends_with("/v1/downloads.json"));
    EXPECT_EQ(config.updateUrl, "https://" + config.source.trustedHost + "/installer/latest.json");
    EXPECT_EQ(config.findDownloadsFolder(), ""); // no user-dirs file in this home
}

TEST_F(ConfigTest, ManifestUrlSwitchesTheUpdateCheckOff) {
    CommandLine c;
    c.manifestUrl = "http://127.0.0.1:8080/list.json";
    const AppConfig config = makeConfig(c, false);
    EXPECT_TRUE(config.source.custom);
    EXPECT_EQ(config.source.url, "http://127.0.0.1:8080/list.json");
    EXPECT_FALSE(config.source.trustedHost.empty());
    EXPECT_EQ(config.updateUrl, "");
    EXPECT_FALSE(config.preview);
}

// SDL remembers the folder once it has found one, so a process can see only one such file.
TEST_F(ConfigTest, DownloadsFolderComesWithoutItsTrailingSlashes) {
    setDownloads("$HOME/Downloads/"); // SDL reports it as ".../Downloads//"
    EXPECT_EQ(makeConfig(CommandLine{}, false).findDownloadsFolder(), (home_ / "Downloads").string());
}

// SDL reads the file whatever it is (a FIFO blocks it for good: see the program's own test). A
// huge one counts as none, although SDL would find the folder in its first line.
TEST_F(ConfigTest, AHugeUserDirsFileGivesNoDownloadsFolder) {
    setConfigHome(std::nullopt);
    fs::create_directories(home_ / "settings");
    std::ofstream(home_ / "settings" / "user-dirs.dirs")
        << "XDG_DOWNLOAD_DIR=\"$HOME/Elsewhere\"\n" << std::string(1 << 20, '#') << "\n";
    // Where the file is looked for: XDG_CONFIG_HOME when set, else HOME/.config.
    setConfigHome((home_ / "settings").string());
    EXPECT_EQ(findDownloadsFolder(), "");
    setConfigHome(std::nullopt);
    fs::create_directory_symlink(home_ / "settings", home_ / ".config");
    EXPECT_EQ(findDownloadsFolder(), "");
}

TEST(TrimTrailingSeparators, KeepsTheRoot) {
    EXPECT_EQ(trimTrailingSeparators("/srv/dl///"), "/srv/dl");
    EXPECT_EQ(trimTrailingSeparators("/srv/dl\\/"), "/srv/dl");
    EXPECT_EQ(trimTrailingSeparators("//"), "/");
    EXPECT_EQ(trimTrailingSeparators("/"), "/");
    EXPECT_EQ(trimTrailingSeparators("\\"), "\\");
    EXPECT_EQ(trimTrailingSeparators("/a/b"), "/a/b");
}

TEST_F(ConfigTest, IconUrlCarriesTheEmbeddedIcon) {
    const std::string url = makeConfig(CommandLine{}, false).iconUrl;
    const std::string prefix = "data:image/png;base64,";
    ASSERT_TRUE(url.starts_with(prefix));
    ASSERT_GT(res::kIconSize, 8u);
    EXPECT_EQ(url.size(), prefix.size() + (res::kIconSize + 2) / 3 * 4);
    EXPECT_EQ(url.substr(prefix.size(), 8), "iVBORw0K"); // the PNG signature
}

} // namespace
} // namespace zarnith
