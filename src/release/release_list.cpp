/*
 * Turns the JSON of a release list into checked ReleaseFile values and chooses the one to offer.
 * parseManifest fails as a whole when the document's frame is wrong, but an entry that readEntry
 * refuses is just left out. pickLatest then chooses among the survivors by channel, sequence,
 * publication time and version, in that order. parseIsoTime serves both halves: expiry while
 * reading, ties while picking. The current time is passed in as `now`, in seconds since the Unix
 * epoch.
 */
#include "release/release_list.h"

#include "format/ascii.h"
#include "release/deployment.h"
#include "release/json_document.h"
#include "net/urls.h"
#include "release/untrusted_text.h"
#include "release/versions.h"

#include <algorithm>
#include <charconv>

namespace zarnith {

namespace {

using Json = nlohmann::json;

constexpr const char* kSampleDigest = "31e87369a43ec31a49c15718a63666c0240ec526e7592ecde0d1defc38794573";

// A member that is not a string reads as empty.
std::string stringMember(const Json& object, const char* name)
{
    auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return {};
    return it->get<std::string>();
}

using ascii::isHexDigit;

// The name is used as one file name in the destination folder, so it must be a safe name
// (no separators, no dot names, no control characters, short enough for the temporary name).
bool isSafeJarName(std::string_view name)
{
    // More than four characters means something stands before ".jar", and it keeps the subtraction
    // below from wrapping. The extension may be in any case, as in "Mod.JAR".
    if (name.size() <= 4 || !isSafeName(name))
        return false;
    std::string_view tail = name.substr(name.size() - 4);
    return ascii::lower(std::string(tail)) == ".jar";
}

bool isTrustedArtifact(const std::string& url, const ManifestSource& source)
{
    if (!isUrlText(url))
        return false;
    if (isTrustedUrl(url, {source.trustedHost}, false))
        return true;
    // A custom source may also serve jars from the origin of its own list. For any other source
    // the trusted host is the only way in.
    return source.custom && isTrustedUrl(url, {}, true) && originOf(url) == originOf(source.url);
}

// No value for a size that is absent, negative, fractional, zero or above kMaxReleaseBytes. A
// quoted number is refused here, unlike in readSequence.
std::optional<std::uint64_t> readSize(const Json& entry)
{
    auto it = entry.find("sizeBytes");
    if (it == entry.end() || !it->is_number_unsigned())
        return std::nullopt;
    std::uint64_t size = it->get<std::uint64_t>();
    if (size < 1 || size > kMaxReleaseBytes)
        return std::nullopt;
    return size;
}

std::optional<std::uint64_t> readSequence(const Json& entry)
{
    auto it = entry.find("sequence");
    if (it == entry.end())
        return std::nullopt;
    // The sequence may be a JSON number or a string of digits: 42, "42" and "0042" all read as 42,
    // and zero is allowed.
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>();
    if (!it->is_string())
        return std::nullopt;
    const std::string& text = it->get_ref<const std::string&>();
    // Signs and spaces are ruled out here, so from_chars can fail only on size:
    // "18446744073709551616" is one more than 64 bits hold.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt; // out of range
    return value;
}

void readRequirements(const Json& entry, ReleaseFile& release)
{
    auto it = entry.find("requirements");
    if (it == entry.end() || !it->is_object())
        return;
    // For the loader "fabric" this tries "fabricLoader", then "fabric". Missing requirements leave
    // the strings empty and don't cost the entry its place.
    release.loaderRequirement = stringMember(*it, (release.loader + "Loader").c_str());
    if (release.loaderRequirement.empty())
        release.loaderRequirement = stringMember(*it, release.loader.c_str());
    release.javaRequirement = stringMember(*it, "java");
}

// Reads all the text members first, then returns no value at the first check that fails. A member
// that is absent or of the wrong type arrives as an empty string, so one emptiness test covers
// both. The release id, publication time, requirements and changelog may be missing.
std::optional<ReleaseFile> readEntry(const Json& entry, const ManifestSource& source, std::int64_t now)
{
    ReleaseFile release;
    release.profileId = stringMember(entry, "profileId");
    release.channel = stringMember(entry, "channel");
    release.minecraft = stringMember(entry, "minecraft");
    release.loader = stringMember(entry, "loader");
    release.releaseId = stringMember(entry, "releaseId");
    release.version = stringMember(entry, "version");
    release.fileName = stringMember(entry, "fileName");
    release.url = stringMember(entry, "url");
    release.sha256 = stringMember(entry, "sha256");
    release.publishedAt = stringMember(entry, "publishedAt");
    release.expiresAt = stringMember(entry, "expiresAt");

    if (release.profileId.empty() || release.minecraft.empty() || release.loader.empty() || release.version.empty())
        return std::nullopt;
    // Both end up in file names, URLs and the files written for launchers.
    if (!isSafeName(release.version) || !isSafeName(release.minecraft))
        return std::nullopt;
    // These are the names pickLatest searches for. A new channel has to be added in both places,
    // or its entries are dropped here or never picked there.
    if (release.channel != "stable" && release.channel != "beta" && release.channel != "alpha")
        return std::nullopt;
    if (!isSafeJarName(release.fileName))
        return std::nullopt;
    if (!isTrustedArtifact(release.url, source))
        return std::nullopt;
    if (release.sha256.size() != 64 || !std::all_of(release.sha256.begin(), release.sha256.end(), isHexDigit))
        return std::nullopt;
    // Lower case gives each digest one spelling, however the list wrote it.
    release.sha256 = ascii::lower(std::move(release.sha256));

    std::optional<std::uint64_t> size = readSize(entry);
    if (!size)
        return std::nullopt;
    release.sizeBytes = *size;
    std::optional<std::uint64_t> sequence = readSequence(entry);
    if (!sequence)
        return std::nullopt;
    release.sequence = *sequence;

    // An unreadable publication time doesn't drop the entry. It is cleared, and publishedTime then
    // takes it as 0, so the entry loses a tie against one dated after 1970 began.
    if (!parseIsoTime(release.publishedAt))
        release.publishedAt.clear();
    // An empty expiry means the entry doesn't expire, while one that can't be read drops it. The
    // limit itself is already too late: with `now` equal to the expiry the entry is gone.
    if (!release.expiresAt.empty()) {
        std::optional<std::int64_t> expires = parseIsoTime(release.expiresAt);
        if (!expires || *expires <= now)
            return std::nullopt;
    }

    readRequirements(entry, release);
    if (auto it = entry.find("changelog"); it != entry.end() && it->is_object())
        release.changelog = stringMember(*it, "en_us");
    return release;
}

// A whole field as a signed decimal integer: an optional '-' and digits, nothing else.
bool parseField(std::string_view field, int& value)
{
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    return ec == std::errc() && end == field.data() + field.size();
}

// Days from 1970-01-01 to the first of the month in the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, int month)
{
    // Years are counted from March so that the leap day falls at the end. January and February
    // therefore belong to the year before.
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted by 399 to round down: year -1
    // lies in era -1, not 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // Days before the month in a year that starts in March: March gives 0, April 155 / 5 = 31 and
    // January 1532 / 5 = 306.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 days separate 0000-03-01 from 1970-01-01.
    // January 1970 counts as year 1969: era 4, year 369 of it, day 135080, and 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

std::int64_t publishedTime(const ReleaseFile& release) { return parseIsoTime(release.publishedAt).value_or(0); }

} // namespace

std::optional<std::vector<ReleaseFile>> parseManifest(std::string_view text, const ManifestSource& source,
                                                      std::int64_t now, catalog::Message& error)
{
    const Json document = parseJsonDocument(text);
    if (document.is_discarded() || !document.is_object()) {
        error = catalog::msg("the release list is not valid JSON");
        return std::nullopt;
    }

    auto schema = document.find("schemaVersion");
    // The type is tested before the value is read, so "1" in quotes and 1.0 are refused as well.
    if (schema == document.end() || !schema->is_number_unsigned() || schema->get<std::uint64_t>() != 1) {
        error = catalog::msg("the release list uses a format this installer does not know (schemaVersion)");
        return std::nullopt;
    }

    auto downloads = document.find("downloads");
    if (downloads == document.end() || !downloads->is_array()) {
        error = catalog::msg("the release list has no downloads");
        return std::nullopt;
    }

    // An empty vector is a valid answer, for an empty list or one whose entries were all refused.
    // Only a wrong frame gives no value and sets `error`.
    std::vector<ReleaseFile> releases;
    for (const Json& entry : *downloads) {
        if (!entry.is_object())
            continue;
        if (std::optional<ReleaseFile> release = readEntry(entry, source, now))
            releases.push_back(std::move(*release));
    }
    return releases;
}

std::optional<ReleaseFile> pickLatest(const std::vector<ReleaseFile>& releases, std::string_view profileId)
{
    static constexpr std::string_view kChannels[] = {"stable", "beta", "alpha"};
    // The channel outranks everything else: a stable release with sequence 3 is chosen over a beta
    // with sequence 9. A later channel is looked at only when the earlier ones have nothing for
    // this profile.
    for (std::string_view channel : kChannels) {
        const ReleaseFile* best = nullptr;
        for (const ReleaseFile& candidate : releases) {
            if (candidate.profileId != profileId || candidate.channel != channel)
                continue;
            if (!best) {
                best = &candidate;
                continue;
            }
            // Time is compared only between equal sequences, and versions only when the times are
            // equal too. Each comparison is strict, so of two entries that tie completely the
            // earlier in the list stays.
            if (candidate.sequence != best->sequence) {
                if (candidate.sequence > best->sequence)
                    best = &candidate;
                continue;
            }
            std::int64_t candidateTime = publishedTime(candidate);
            std::int64_t bestTime = publishedTime(*best);
            if (candidateTime != bestTime) {
                if (candidateTime > bestTime)
                    best = &candidate;
                continue;
            }
            if (compareVersions(candidate.version, best->version) > 0)
                best = &candidate;
        }
        if (best)
            return *best;
    }
    return std::nullopt;
}

std::optional<std::int64_t> parseIsoTime(std::string_view text)
{
    // The shortest accepted form, "2024-01-02T03:04:05Z", has 20 characters. This also makes the
    // fixed positions read below, up to index 19, valid.
    if (text.size() < 20)
        return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't') || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;

    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!parseField(text.substr(0, 4), year) || !parseField(text.substr(5, 2), month) ||
        !parseField(text.substr(8, 2), day) || !parseField(text.substr(11, 2), hour) ||
        !parseField(text.substr(14, 2), minute) || !parseField(text.substr(17, 2), second))
        return std::nullopt;
    // Second 60 is allowed for leap seconds and runs over into the next minute: 23:59:60Z gives
    // the same value as 00:00:00Z the day after.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 60)
        return std::nullopt;

    // Index 19 is the first character after the seconds. Digits of a fraction are skipped, not
    // rounded, so "05.999Z" counts as second 5. Text that ends within the fraction has no zone and
    // is refused before it is indexed past its end.
    size_t zone = 19;
    if (text[zone] == '.') {
        ++zone;
        while (zone < text.size() && text[zone] >= '0' && text[zone] <= '9')
            ++zone;
        if (zone == text.size())
            return std::nullopt;
    }

    std::int64_t offset = 0;
    if ((text[zone] == 'Z' || text[zone] == 'z') && zone + 1 == text.size()) {
        // An offset such as "+02:00" must fill exactly the last six characters. The length is
        // tested before the colon's position is read.
        offset = 0;
    } else if ((text[zone] == '+' || text[zone] == '-') && zone + 6 == text.size() && text[zone + 3] == ':') {
        int offsetHours = 0, offsetMinutes = 0;
        if (!parseField(text.substr(zone + 1, 2), offsetHours) || !parseField(text.substr(zone + 4, 2), offsetMinutes))
            return std::nullopt;
        offset = std::int64_t(offsetHours) * 3600 + std::int64_t(offsetMinutes) * 60;
        if (text[zone] == '-')
            offset = -offset;
    } else {
        return std::nullopt;
    }

    const std::int64_t days = daysFromCivil(year, month) + (day - 1);
    // Local time is ahead of UTC by a positive offset, so the offset is subtracted.
    // 1970-01-02T00:00:00+01:00 gives 1 * 86400 - 3600 = 82800.
    return days * 86400 + std::int64_t(hour) * 3600 + std::int64_t(minute) * 60 + second - offset;
}

// Builds a release in code, without going through readEntry's checks. The publication and expiry
// times stay empty.
ReleaseFile sampleRelease()
{
    ReleaseFile release;
    release.profileId = "zarnith-default";
    release.channel = "stable";
    release.minecraft = "1.21.11";
    release.loader = "fabric";
    release.releaseId = "zarnith-default-stable-1";
    release.version = "1.0.3";
    release.fileName = "zarnith-1.0.3.jar";
    // Starting from a std::string makes each + a concatenation, since two plain character pointers
    // can't be added. The digest in the path is the same constant as `sha256` below, so the two
    // agree.
    release.url = std::string("https://") + kDownloadHost + "/artifacts/sha256/" + kSampleDigest + "/" + release.fileName;
    release.sizeBytes = 21044144;
    release.sha256 = kSampleDigest;
    release.sequence = 1;
    release.loaderRequirement = ">=0.16.5";
    release.changelog = "ZARNITH 1.0.3 for Minecraft 1.21.11 with Fabric.";
    return release;
}

} // namespace zarnith
