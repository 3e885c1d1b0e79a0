#include "install/packs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "destination_rig.h"
#include "support/run_program.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::DestinationRig;
using test::TempFolder;

TEST(PackIndexes, ModrinthIndexText)
{
    EXPECT_EQ(formats::modrinthIndex("ZARNITH", "1.0.3", "ZARNITH for Minecraft 1.21.11", "1.21.11", "0.17.3"),
              "{\n"
              "  \"formatVersion\": 1,\n"
              "  \"game\": \"minecraft\",\n"
              "  \"versionId\": \"1.0.3\",\n"
              "  \"name\": \"ZARNITH\",\n"
              "  \"summary\": \"ZARNITH for Minecraft 1.21.11\",\n"
              "  \"files\": [],\n"
              "  \"dependencies\": {\n"
              "    \"minecraft\": \"1.21.11\",\n"
              "    \"fabric-loader\": \"0.17.3\"\n"
              "  }\n"
              "}\n");
}

TEST(PackIndexes, CurseForgeManifestText)
{
    EXPECT_EQ(formats::curseForgeManifest("ZARNITH", "1.0.3", "1.21.11", "0.17.3"),
              "{\n"
              "  \"minecraft\": {\n"
              "    \"version\": \"1.21.11\",\n"
              "    \"modLoaders\": [\n"
              "      {\n"
              "        \"id\": \"fabric-0.17.3\",\n"
              "        \"primary\": true\n"
              "      }\n"
              "    ]\n"
              "  },\n"
              "  \"manifestType\": \"minecraftModpack\",\n"
              "  \"manifestVersion\": 1,\n"
              "  \"name\": \"ZARNITH\",\n"
              "  \"version\": \"1.0.3\",\n"
              "  \"author\": \"ZARNITH\",\n"
              "  \"files\": [],\n"
              "  \"overrides\": \"overrides\"\n"
              "}\n");
}

TEST(Dump, WritesRawUtf8AndRefusesOtherBytes)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["z"] = "caf\xC3\xA9 \xE2\x80\xA6 \"q\"\n";
    json["a"] = nlohmann::ordered_json::object();
    json["n"] = -3;
    EXPECT_EQ(formats::dump(json), "{\n  \"z\": \"caf\xC3\xA9 \xE2\x80\xA6 \\\"q\\\"\\n\",\n  \"a\": {},\n  \"n\": -3\n}\n");

    json["bad"] = "/home/\xFF\xFE";
    EXPECT_EQ(formats::dump(json), "");
}

// Reads a package with Python's zipfile: "name size" per member, then the index text.
test::ProgramResult readPackage(const fs::path& package)
{
    const char* script = R"(
import json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for info in z.infolist():
    print(info.filename, info.file_size)
json.loads(z.read(z.infolist()[0]))
sys.stdout.write(z.read(z.infolist()[0]).decode())
)";
    return test::runProgram("/usr/bin/python3", { "-c", script, package.string() });
}

TEST(BuildPackStep, ModrinthAndCurseForgePackagesHoldTheIndexAndTheJar)
{
    const struct {
        Destination destination;
        const char* file;
        std::string expectedIndex;
    } cases[] = {
        { Destination::ModrinthApp, "ZARNITH-1.0.3.mrpack",
          "modrinth.index.json " + std::to_string(formats::modrinthIndex("ZARNITH", "1.0.3", "ZARNITH for Minecraft 1.21.11",
                                                                         "1.21.11", "0.17.3").size())
              + "\noverrides/mods/zarnith-1.0.3+mc1.21.11.jar 4096\n"
              + formats::modrinthIndex("ZARNITH", "1.0.3", "ZARNITH for Minecraft 1.21.11", "1.21.11", "0.17.3") },
        { Destination::CurseForge, "ZARNITH-1.0.3-curseforge.zip",
          "manifest.json " + std::to_string(formats::curseForgeManifest("ZARNITH", "1.0.3", "1.21.11", "0.17.3").size())
              + "\noverrides/mods/zarnith-1.0.3+mc1.21.11.jar 4096\n"
              + formats::curseForgeManifest("ZARNITH", "1.0.3", "1.21.11", "0.17.3") },
    };
    for (const auto& c : cases) {
        // Build metadata in the version: the package and the index name the core only.
        test::ServedRelease served;
        served.version = "1.0.3+mc1.21.11";
        served.fileName = "zarnith-1.0.3+mc1.21.11.jar";
        DestinationRig rig(served);
        TempFolder temp;
        const fs::path package = temp / c.file;

        const RunSnapshot first = test::runJob(rig.context(c.destination, temp.string()));
        ASSERT_FALSE(first.failed) << first.error;
        EXPECT_EQ(first.packFile, package.string());
        EXPECT_FALSE(first.opened);
        const auto read = readPackage(package);
        ASSERT_EQ(read.exitCode, 0) << read.err;
        EXPECT_EQ(read.out, c.expectedIndex);
        const auto firstBytes = test::readTestFile(package);

        // A second build replaces the package with the same bytes and leaves nothing beside it.
        ASSERT_TRUE(test::writeTestFile(package, "stale"));
        const RunSnapshot second = test::runJob(rig.context(c.destination, temp.string()));
        ASSERT_FALSE(second.failed) << second.error;
        EXPECT_EQ(test::readTestFile(package), firstBytes);
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp.path()))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{ c.file, ".zarnith-install.lock" }));
        EXPECT_EQ(rig.server.hits(test::kLoaderListPath), 2); // once per job
    }
}

TEST(BuildPackStep, TheJarInsideIsTheDownloadedOne)
{
    DestinationRig rig;
    TempFolder temp;
    ASSERT_FALSE(test::runJob(rig.context(Destination::CurseForge, temp.string())).failed);
    const auto jar = test::runProgram("/usr/bin/unzip", { "-p", (temp / "ZARNITH-1.0.3-curseforge.zip").string(),
                                                          "overrides/mods/zarnith-1.0.3.jar" });
    ASSERT_EQ(jar.exitCode, 0) << jar.err;
    EXPECT_EQ(jar.out, rig.served.bytes);
}

TEST(BuildPackStep, WithoutADownloadsFolderNothingIsWritten)
{
    DestinationRig rig;
    TempFolder temp;
    InstallJob::Context context = rig.context(Destination::ModrinthApp, temp.string());
    context.choice.downloadsFolder.clear();
    const RunSnapshot done = test::runJob(std::move(context));
    EXPECT_TRUE(done.failed);
    EXPECT_EQ(done.error, "Couldn't find a folder to save the profile in (your Downloads folder).");
    EXPECT_EQ(done.packFile, "");
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

} // namespace
} // namespace zarnith
