#include "install/job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "net/urls.h"
#include "support/destination_rig.h"
#include "support/stand_ins.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::DestinationRig;
using test::TempFolder;

using HandOff = test::StandIns;

TEST_F(HandOff, OpensThePackageOrItsFolderAndNeverFails)
{
    // Rows with opened false still expect a run that did not fail: the package is in place, just
    // not shown.
    const struct {
        const char* name;
        Destination destination;
        bool openResult;
        bool withOpener;
        bool openerSucceeds;
        bool appInstalled;
        bool opened;
        const char* openedUrl; // "package", "folder", or "" when the opener is not called
    } cases[] = {
        { "modrinth, nothing may be opened", Destination::ModrinthApp, false, true, true, true, false, "" },
        { "modrinth app started", Destination::ModrinthApp, true, true, true, true, true, "" },
        { "no app: the desktop opens the file", Destination::ModrinthApp, true, true, true, false, true, "package" },
        { "no app, the desktop fails", Destination::ModrinthApp, true, true, false, false, false, "package" },
        { "no app, no opener", Destination::ModrinthApp, true, false, false, false, false, "" },
        { "curseforge: the folder is shown", Destination::CurseForge, true, true, true, true, true, "folder" },
        { "curseforge, nothing may be opened", Destination::CurseForge, false, true, true, true, false, "" },
        { "curseforge, no opener", Destination::CurseForge, true, false, false, true, false, "" },
    };
    for (const auto& c : cases) {
        fs::remove_all(bin);
        if (c.appInstalled)
            recorder("ModrinthApp", 0);

        DestinationRig rig;
        TempFolder downloads;
        InstallJob::Context context = rig.context(c.destination, downloads.string());
        context.openResult = c.openResult;
        // Shared with the callback, because the context is moved into the job and the calls are
        // read after it ended.
        auto called = std::make_shared<std::vector<std::string>>();
        if (c.withOpener) {
            context.openUrl = [called, succeeds = c.openerSucceeds](const std::string& url) {
                called->push_back(url);
                return succeeds;
            };
        }
        const RunSnapshot done = test::runJob(std::move(context));
        ASSERT_FALSE(done.failed) << c.name << ": " << done.error;
        EXPECT_EQ(done.opened, c.opened) << c.name;
        EXPECT_EQ(done.steps.back().state, InstallStep::Done) << c.name;
        if (std::string(c.openedUrl).empty()) {
            EXPECT_TRUE(called->empty()) << c.name;
        } else {
            const std::string expected = c.openedUrl == std::string("folder") ? fileUrl(downloads.path())
                                                                              : fileUrl(downloads / "ZARNITH-1.0.3.mrpack");
            EXPECT_EQ(*called, std::vector<std::string>{ expected }) << c.name;
        }
        // The app gets the package path as its one argument, recorded with a newline after it.
        if (c.destination == Destination::ModrinthApp && c.openResult && c.appInstalled) {
            EXPECT_EQ(arguments("ModrinthApp"), done.packFile + "\n") << c.name;
        }
        // Otherwise a later row could pass on the arguments recorded here. A missing file is no
        // error for remove.
        fs::remove(temp / "ModrinthApp.args");
    }
}

} // namespace
} // namespace zarnith
