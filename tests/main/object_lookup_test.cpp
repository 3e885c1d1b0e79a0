// The unwinder's object lookup of the release executable against glibc's own (glibc 2.35 and later
// build machines): the program-header fallback must give the unwinder the same answers.
#include "main/object_lookup.h"

#include <gtest/gtest.h>

#ifdef DLFO_EH_SEGMENT_TYPE

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <typeinfo>

namespace zarnith {
namespace {

int localFunction() {
    return 7;
}

// Writable data sits in a different segment from the code, so this address is found only if the
// lookup covers the object's whole mapping rather than its executable part.
int gLocalData = 3;

TEST(ObjectLookup, FallbackAgreesWithGlibc) {
    int onTheStack = 0;
    struct Case {
        const char* what;
        void* address;
    };
    // The cast on std::cbrt picks the double overload, since the address of an overloaded name is
    // ambiguous without a target type.
    const Case cases[] = {
        {"this program's code", reinterpret_cast<void*>(&localFunction)},
        {"this program's data", &gLocalData},
        {"the C library", reinterpret_cast<void*>(&std::fputs)},
        {"the maths library", reinterpret_cast<void*>(static_cast<double (*)(double)>(&std::cbrt))},
        {"the C++ runtime", const_cast<std::type_info*>(&typeid(std::runtime_error))},
        {"the stack", &onTheStack},
        {"no object", nullptr},
    };
    for (const Case& test : cases) {
        // Zeroed for each case, so a field the fallback leaves unset reads as null instead of a
        // stale match from the previous case.
        dl_find_object glibc{};
        dl_find_object fallback{};
        const int expected = _dl_find_object(test.address, &glibc);
        ASSERT_EQ(findObjectFromProgramHeaders(test.address, &fallback), expected) << test.what;
        // A nonzero result, as for the null address, means no object was found, so there are no
        // fields to compare.
        if (expected != 0)
            continue;
        EXPECT_EQ(fallback.dlfo_map_start, glibc.dlfo_map_start) << test.what;
        EXPECT_EQ(fallback.dlfo_map_end, glibc.dlfo_map_end) << test.what;
        EXPECT_EQ(fallback.dlfo_eh_frame, glibc.dlfo_eh_frame) << test.what;
        // The equality above would also hold if both pointers were null.
        EXPECT_NE(fallback.dlfo_eh_frame, nullptr) << test.what;
        EXPECT_EQ(fallback.dlfo_link_map, glibc.dlfo_link_map) << test.what;
    }
}

TEST(ObjectLookup, WrapperAnswersLikeGlibc) {
    dl_find_object glibc{};
    dl_find_object wrapped{};
    void* address = reinterpret_cast<void*>(&localFunction);
    ASSERT_EQ(_dl_find_object(address, &glibc), 0);
    ASSERT_EQ(__wrap__dl_find_object(address, &wrapped), 0);
    EXPECT_EQ(wrapped.dlfo_eh_frame, glibc.dlfo_eh_frame);
    // Only the return value counts here: wrapped was already filled by the successful lookup
    // above.
    EXPECT_EQ(__wrap__dl_find_object(nullptr, &wrapped), -1);
}

} // namespace
} // namespace zarnith

#endif
