#include "installed/removal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "installed/copies.h"
#include "support/message_text.h"
#include "support/temp_folder.h"
#include "support/test_jar.h"

// Linux only for its cost: Wine takes minutes to make ten thousand files.
namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::writeTestFile;

TEST(Removal, AModsFolderTooFullToLookThroughIsNamedAmongWhatWasLeft)
{
    TempFolder temp;
    const fs::path data = temp / "data";
    const fs::path mods = (data / "instances" / "ZARNITH" / "minecraft" / "mods").make_preferred();
    ASSERT_TRUE(writeTestFile(mods / "zarnith-1.0.2.jar", test::modJar("zarnith", "1.0.2")));
    for (std::size_t i = 0; i < kMaxFolderEntries; ++i)
        ASSERT_TRUE(writeTestFile(mods / ("other-" + std::to_string(i) + ".txt"), ""));

    const Removal removal = removeZarnith({Destination::PrismLauncher, data.string(), true}, "ZARNITH");
    EXPECT_EQ(catalog::texts(removal.left), (std::vector<std::string>{mods.string() + ": it holds more than 10000 entries; only the "
                                                                       "first were looked at"}));
}

} // namespace
} // namespace zarnith
