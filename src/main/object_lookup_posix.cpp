/*
 * Finds the loaded object that holds an address and where its exception tables lie. The wrapper
 * passes the call to glibc's lookup when dlvsym found one. Otherwise dl_iterate_phdr runs
 * visitObject over the loaded objects, and a Search carries the address in and the outcome back.
 * The caller's result is written only on a match.
 */
#include "main/object_lookup.h"

#ifdef DLFO_EH_SEGMENT_TYPE

#include <link.h>
#include <sys/auxv.h>

#include <cstdint>
#include <cstring>

namespace zarnith {
namespace {

using FindObject = int (*)(void*, dl_find_object*);

// Resolved before main; an exception thrown earlier still finds its tables through the fallback.
const FindObject gGlibcFindObject =
    reinterpret_cast<FindObject>(dlvsym(RTLD_DEFAULT, "_dl_find_object", "GLIBC_2.35"));

struct Search {
    std::uintptr_t address = 0;
    std::uintptr_t pageMask = 0;
    dl_find_object* result = nullptr;
    bool found = false;
};

// The object's mapping runs from its first loaded page to the end of its last segment, as the
// dynamic loader records it; the exception tables are its PT_GNU_EH_FRAME segment.
int visitObject(dl_phdr_info* info, std::size_t, void* data) {
    Search& search = *static_cast<Search*>(data);
    std::uintptr_t start = UINTPTR_MAX;
    std::uintptr_t end = 0;
    void* ehFrame = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD) {
            // Rounded down to the page start: with 4096-byte pages the mask clears the low 12
            // bits, so p_vaddr 0x1234 counts from 0x1000.
            const std::uintptr_t first = info->dlpi_addr + (segment.p_vaddr & search.pageMask);
            const std::uintptr_t last = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
            start = first < start ? first : start;
            end = last > end ? last : end;
        } else if (segment.p_type == DLFO_EH_SEGMENT_TYPE) {
            ehFrame = reinterpret_cast<void*>(info->dlpi_addr + segment.p_vaddr);
        }
    }
    // The end is exclusive. Without a PT_LOAD segment, start stays at the maximum and end at 0, so
    // nothing matches.
    if (search.address < start || search.address >= end)
        return 0;
    std::memset(search.result, 0, sizeof *search.result);
    search.result->dlfo_map_start = reinterpret_cast<void*>(start);
    search.result->dlfo_map_end = reinterpret_cast<void*>(end);
    search.result->dlfo_eh_frame = ehFrame;
    search.found = true;
    // A nonzero return stops dl_iterate_phdr at this object.
    return 1;
}

} // namespace

int findObjectFromProgramHeaders(void* address, dl_find_object* result) {
    Search search;
    search.address = reinterpret_cast<std::uintptr_t>(address);
    search.pageMask = ~(static_cast<std::uintptr_t>(getauxval(AT_PAGESZ)) - 1);
    search.result = result;
    dl_iterate_phdr(visitObject, &search);
    if (!search.found)
        return -1;
    Dl_info ignored;
    // dladdr1 returns 0 on failure; the link map then stays null from the memset, and the lookup
    // still succeeds.
    link_map* map = nullptr;
    if (dladdr1(address, &ignored, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0)
        result->dlfo_link_map = map;
    return 0;
}

} // namespace zarnith

extern "C" int __wrap__dl_find_object(void* address, dl_find_object* result) {
    if (zarnith::gGlibcFindObject)
        return zarnith::gGlibcFindObject(address, result);
    return zarnith::findObjectFromProgramHeaders(address, result);
}

#endif
