/*
 * Checks that the memory setting can be read back out of each kind of server script, as generated
 * or after a player's edit, and that a script without the marker yields none.
 */
#include "install/server_scripts.h"

#include <gtest/gtest.h>

#include <string>

namespace zarnith {
namespace {

TEST(ServerScripts, OursAreKnownByTheMarkerAndKeepTheirMemory)
{
    for (const ServerScript& script : serverScripts()) {
        SCOPED_TRACE(script.fileName);
        const std::string text = scriptText(script.kind, "");
        EXPECT_TRUE(isOurScript(text));
        EXPECT_EQ(scriptMemory(text), kDefaultServerMemory);
        EXPECT_EQ(scriptMemory(scriptText(script.kind, "4096M")), "4096M");
        std::string edited = text;
        // The 6 is the length of "-Xmx2G". Should the default change, find returns npos and
        // replace throws.
        edited.replace(edited.find("-Xmx2G"), 6, "-Xmx12g");
        EXPECT_EQ(scriptMemory(edited), "12g");
        // No number, no unit, an unknown unit, trailing text: the whole value must fit.
        for (const char* odd : {"-Xmx", "-Xmx2", "-Xmx2Q", "-Xmx2G;rm", "-Xmx$(id)"}) {
            std::string broken = text;
            broken.replace(broken.find("-Xmx2G"), 6, odd);
            EXPECT_EQ(scriptMemory(broken), "") << odd;
        }
        EXPECT_EQ(scriptMemory("#!/bin/sh\njava -Xmx8G -jar server.jar\n"), "") << "not ours";
        EXPECT_FALSE(isOurScript("#!/bin/sh\njava -Xmx8G -jar server.jar\n"));
    }
    EXPECT_EQ(serverCommand(ScriptKind::Shell, "3G"), "java -Xmx3G -jar fabric-server-launch.jar nogui");
}

} // namespace
} // namespace zarnith
