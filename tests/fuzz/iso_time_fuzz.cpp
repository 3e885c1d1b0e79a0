// Release times: checked against the C library's own calendar arithmetic.
#include "release/release_list.h"

#include "fuzz_check.h"

#include <charconv>
#include <ctime>

using namespace zarnith;

namespace {

// Reads a number from a fixed place and gives 0 when no digit stands there. It does not check the
// bounds, so the caller must know that the text reaches at + length.
int field(std::string_view text, std::size_t at, std::size_t length)
{
    int value = 0;
    std::from_chars(text.data() + at, text.data() + at + length, value);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    const std::optional<std::int64_t> seconds = parseIsoTime(text);
    if (!seconds)
        return 0;

    // Must come before the reads below, the last of which ends at character 19.
    fuzz::require(text.size() >= 20, "a date, a time and a zone");
    const int year = field(text, 0, 4);
    if (year < 1 || year > 9999)
        return 0; // timegm's own range varies below year 1

    std::tm local{};
    // std::tm counts years from 1900 and months from 0.
    local.tm_year = year - 1900;
    local.tm_mon = field(text, 5, 2) - 1;
    local.tm_mday = field(text, 8, 2);
    local.tm_hour = field(text, 11, 2);
    local.tm_min = field(text, 14, 2);
    local.tm_sec = field(text, 17, 2);
    const std::int64_t expected = timegm(&local);
    // The fields were taken as if in UTC, so 12:00:00+02:00, which is 10:00:00 UTC, gives 7200
    // here; a zone west of UTC gives a negative number.
    const std::int64_t offset = expected - *seconds; // the zone's offset east of UTC
    const char zone = text.back();
    if (zone == 'Z' || zone == 'z')
        fuzz::require(offset == 0, "a time in UTC needs no offset");
    else
        fuzz::require(offset % 60 == 0 && offset >= -(99 * 3600 + 99 * 60) && offset <= 99 * 3600 + 99 * 60,
                      "the zone moves the time by whole minutes of a two-digit offset");
    return 0;
}
