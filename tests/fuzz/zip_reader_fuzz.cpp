// A jar from a launcher's mods folder: whatever its bytes, the reader stays inside them, inflates
// no more than the limit and gives a reason for every refusal.
#include "files/zip_reader.h"

#include "fuzz_check.h"

using namespace zarnith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kLimit = 4096;
    formats::ZipBytes archive;
    archive.size = size;
    archive.read = [data, size](std::uint64_t offset, char* out, std::size_t count) {
        fuzz::require(offset <= size && count <= size - offset, "reads stay inside the archive");
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<char>(data[offset + i]);
        return true;
    };
    for (const char* name : {"fabric.mod.json", "a"}) {
        std::string out;
        catalog::Message error;
        switch (formats::zipMember(archive, name, kLimit, out, error)) {
        case formats::ZipOutcome::Found:
            fuzz::require(out.size() <= kLimit, "a member stays within the limit");
            break;
        case formats::ZipOutcome::Missing:
            fuzz::require(out.empty(), "nothing is handed out for a missing member");
            break;
        case formats::ZipOutcome::Refused:
            fuzz::require(!error.empty() && out.empty(), "a refusal names its reason and hands out nothing");
            break;
        }
    }
    return 0;
}
