// Version ordering and requirements, as read from the release list and Fabric's loader list.
// The input is cut at NUL bytes into up to three versions; the order must be a total preorder.
#include "release/versions.h"

#include "fuzz_check.h"

using namespace zarnith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string_view> pieces = fuzz::splitOnNul(fuzz::asText(data, size));
    const std::string_view a = pieces[0];
    const std::string_view b = pieces.size() > 1 ? pieces[1] : std::string_view("0.16.5");
    const std::string_view c = pieces.size() > 2 ? pieces[2] : std::string_view("1.0.0-beta.2");

    fuzz::require(compareVersions(a, a) == 0, "a version equals itself");
    const int ab = compareVersions(a, b);
    const int bc = compareVersions(b, c);
    const int ac = compareVersions(a, c);
    fuzz::require(ab >= -1 && ab <= 1, "the result is -1, 0 or 1");
    fuzz::require(compareVersions(b, a) == -ab, "the order is antisymmetric");
    if (ab <= 0 && bc <= 0)
        fuzz::require(ac <= 0, "the order is transitive");
    if (ab == 0 && bc == 0)
        fuzz::require(ac == 0, "equality is transitive");

    // The input's own text as a requirement, and each operator in front of b.
    satisfies(a, b);
    if (!b.empty() && b.front() >= '0' && b.front() <= '9' && b.find(' ') == std::string_view::npos) {
        const std::string bound(b);
        fuzz::require(satisfies(a, ">=" + bound) == (ab >= 0), ">= agrees with the order");
        fuzz::require(satisfies(a, "<=" + bound) == (ab <= 0), "<= agrees with the order");
        fuzz::require(satisfies(a, ">" + bound) == (ab > 0), "> agrees with the order");
        fuzz::require(satisfies(a, "<" + bound) == (ab < 0), "< agrees with the order");
        fuzz::require(satisfies(a, "=" + bound) == (ab == 0), "= agrees with the order");
        fuzz::require(satisfies(a, bound) == (ab == 0), "a bare version means equal");
    }
    return 0;
}
