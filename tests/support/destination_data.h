// The launcher files and Fabric answers the destination tests start from (tests/data/destinations,
// tools/fabric-meta).
#pragma once

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace zarnith::test {

inline std::filesystem::path destinationData(const std::string& relative)
{
    return std::filesystem::path(ZARNITH_TEST_DATA_DIR) / "destinations" / relative;
}

inline std::string destinationFixture(const std::string& relative)
{
    return readTestFile(destinationData(relative)).value_or("");
}

// One of the Fabric answers the local release server serves (tools/fabric-meta), by file name.
inline std::string fabricMetaAnswer(const std::string& name)
{
    return readTestFile(std::filesystem::path(ZARNITH_SOURCE_DIR) / "tools" / "fabric-meta" / name).value_or("");
}

} // namespace zarnith::test
