#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/catalog.h"
#include "files/files.h"
#include "files/zip_writer.h"

namespace zarnith {

// A profile package written in one pass while its jar downloads: the index as the first member,
// then the jar's bytes as they arrive, straight into the package's temporary file. It takes its
// name only at commit; dropped before that, it leaves nothing. The writer refers to itself, so
// it is neither moved nor copied (construct it in place).
//
//   PackageWriter pack(std::move(file));
//   ok = pack.begin("manifest.json", index, "overrides/mods/a.jar", size, error)
//       && pack.addJar(data, count, error) /* ... */ && pack.commit(error);
class PackageWriter {
public:
    explicit PackageWriter(TempFile file);
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    // Writes the index member and the header of the jar's member of `jarSize` bytes.
    bool begin(std::string indexName, std::string_view index, std::string jarName, std::uint64_t jarSize,
               catalog::Message& error);
    bool started() const { return began; }
    // The jar's next bytes.
    bool addJar(const char* data, std::size_t size, catalog::Message& error);
    // Ends the jar's member (all of its bytes must have arrived), appends the archive's directory
    // and gives the package its final name.
    bool commit(catalog::Message& error);

private:
    bool failure(catalog::Message& error, catalog::Message reason);

    TempFile file;
    catalog::Message writeError; // the file's own words when a write failed
    ZipWriter zip;
    bool began = false;
};

} // namespace zarnith

namespace zarnith::formats {

// modrinth.index.json of a Modrinth package that only carries overrides.
std::string modrinthIndex(std::string_view name, std::string_view versionId, std::string_view summary,
                          std::string_view minecraft, std::string_view loader);

// manifest.json of a CurseForge package that only carries overrides.
std::string curseForgeManifest(std::string_view name, std::string_view version, std::string_view minecraft,
                               std::string_view loader);

} // namespace zarnith::formats
