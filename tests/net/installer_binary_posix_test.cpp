#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string dynamicSection(const std::string& path)
{
    std::string out;
    FILE* pipe = popen(("readelf -d '" + path + "' 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return out;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, got);
    pclose(pipe);
    return out;
}

// libcurl is opened at run time so that the program starts without it; linking it
// would make the loader refuse to start the program on such a machine.
TEST(InstallerBinary, DoesNotNeedLibcurl)
{
    for (const char* path : {ZARNITH_INSTALLER_PATH, "/proc/self/exe"}) {
        SCOPED_TRACE(path);
        const std::string section = dynamicSection(path);
        EXPECT_NE(section.find("(NEEDED)"), std::string::npos) << section;
        EXPECT_NE(section.find("libc.so"), std::string::npos) << section;
        EXPECT_EQ(section.find("libcurl"), std::string::npos) << section;
    }
}

} // namespace
