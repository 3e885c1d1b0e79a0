/*
 * Decides which jars in a mods folder are ZARNITH copies, and supplies the link, name and hash
 * checks that go with it. findCopies gathers the jar paths, sorts them and drops unsuitable links
 * and special files before inspectJar opens one. inspectJar goes by the id in the metadata; the
 * file name only decides whether a jar that can't be read is reported or passed over. Results are
 * appended to the caller's lists, which are not cleared first.
 */
#include "installed/copies.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>

#include "files/files.h"
#include "files/zip_reader.h"
#include "net/sha256.h"
#include "release/json_document.h"
#include "release/untrusted_text.h"

namespace zarnith {

namespace fs = std::filesystem;

namespace {

bool endsWithJar(std::string_view name)
{
    if (name.size() < 4)
        return false;
    std::string tail(name.substr(name.size() - 4));
    for (char& c : tail)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".jar";
}

// A jar's verdict: a copy, not ZARNITH (nothing), or named like ZARNITH but unreadable.
std::optional<ModCopy> inspectJar(const fs::path& jar, std::uint64_t size)
{
    const std::string name = utf8FromPath(jar.filename());
    // Matters only when reading fails: an unreadable jar with this name is returned with a
    // problem, any other is ignored.
    const bool named = hasCopyName(name);
    ModCopy copy;
    copy.path = utf8FromPath(jar);
    copy.size = size;

    std::string json;
    catalog::Message error;
    switch (formats::zipFileMember(jar, "fabric.mod.json", kMaxModJsonBytes, json, error)) {
    case formats::ZipOutcome::Found:
        break;
    case formats::ZipOutcome::Missing:
        if (!named)
            return std::nullopt; // another loader's mod
        // TRANSLATORS: why a jar named like ZARNITH can't be read, as are the next ones; "it" is the jar.
        copy.problem = catalog::msg("it has no fabric.mod.json");
        return copy;
    case formats::ZipOutcome::Refused:
        if (!named)
            return std::nullopt;
        copy.problem = error;
        return copy;
    }
    const std::optional<formats::ModMetadata> metadata = formats::modMetadata(json, error);
    if (!metadata) {
        if (!named)
            return std::nullopt;
        copy.problem = std::move(error);
        return copy;
    }
    // Comes after the failure cases, so a readable jar called zarnith-extra.jar with another id is
    // dropped without a report.
    if (metadata->id != kModId)
        return std::nullopt; // another mod, whatever its name
    // Shown on terminals and written into JSON: only plain version text counts.
    if (!isSafeName(metadata->version)) {
        // The version stays empty here, and the problem makes readable() false, so the jar is
        // listed but not taken for a usable copy.
        copy.problem = catalog::msg("its fabric.mod.json has no plain version");
        return copy;
    }
    copy.version = metadata->version;
    return copy;
}

} // namespace

catalog::Message linkLeadsOut(const fs::path& root)
{
    // TRANSLATORS: why a folder or file was skipped; "it" is that place, %1$s the folder it leaves.
    return catalog::msg("it is a link that leads out of %1$s", utf8FromPath(root));
}

catalog::Message tooManyEntries()
{
    // TRANSLATORS: why a folder was skipped; "it" is the folder, %1$s a number of entries (10000).
    return catalog::msgn("it holds more than %1$s entry; only the first were looked at",
                         "it holds more than %1$s entries; only the first were looked at", kMaxFolderEntries,
                         kMaxFolderEntries);
}

bool hasCopyName(std::string_view fileName)
{
    // The shortest name that passes is "zarnith-.jar" with 12 characters; "zarnith.jar" has 11 and
    // stops here. The length also keeps the substr below within the name.
    if (fileName.size() < 8 + 4) // "zarnith-" and ".jar" can't overlap
        return false;
    std::string head(fileName.substr(0, 8));
    for (char& c : head)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return head == "zarnith-" && endsWithJar(fileName);
}

namespace formats {

std::optional<ModMetadata> modMetadata(std::string_view text, catalog::Message& error)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const nlohmann::json root = parseJsonDocument(text);
    // A discarded value is how nlohmann marks text that failed to parse without throwing.
    if (root.is_discarded() || !root.is_object()) {
        error = catalog::msg("its fabric.mod.json is not a JSON object");
        return std::nullopt;
    }
    const auto id = root.find("id");
    if (id == root.end() || !id->is_string()) {
        error = catalog::msg("its fabric.mod.json has no id");
        return std::nullopt;
    }
    ModMetadata metadata;
    metadata.id = id->get<std::string>();
    // A missing version is no failure here, because the id alone tells whose jar it is; inspectJar
    // judges the version once the id has matched.
    if (const auto version = root.find("version"); version != root.end() && version->is_string())
        metadata.version = version->get<std::string>();
    return metadata;
}

} // namespace formats

bool staysUnder(const fs::path& root, const fs::path& path)
{
    std::error_code ec;
    // canonical follows every link and fails for a path that doesn't exist, so a dangling link
    // counts as outside.
    const fs::path base = fs::canonical(root, ec);
    if (ec)
        return false;
    const fs::path target = fs::canonical(path, ec);
    if (ec)
        return false;
    // Compares whole path components: from /a/mods to /a/mods-old the relative path is
    // "../mods-old", which is refused although the text begins alike. The root itself gives "."
    // and is accepted.
    const fs::path relative = target.lexically_relative(base);
    return !relative.empty() && *relative.begin() != "..";
}

void findCopies(const fs::path& modsFolder, const fs::path& root, std::vector<ModCopy>& copies,
                std::vector<Skipped>& skipped)
{
    std::error_code ec;
    // A missing mods folder is ordinary and goes unreported.
    if (!fs::is_directory(modsFolder, ec))
        return;
    if (!staysUnder(root, modsFolder)) {
        skipped.push_back({utf8FromPath(modsFolder), linkLeadsOut(root)});
        return;
    }
    std::vector<fs::path> jars;
    std::size_t seen = 0;
    // The error_code forms don't throw; a failure partway ends the loop, and the jars gathered so
    // far are still inspected.
    for (fs::directory_iterator it(modsFolder, ec), end; !ec && it != end; it.increment(ec)) {
        // Counts entries of every kind, not just jars. Entry 10,001 sets off the report, and the
        // jars found before it are kept.
        if (++seen > kMaxFolderEntries) {
            skipped.push_back({utf8FromPath(modsFolder), tooManyEntries()});
            break;
        }
        if (endsWithJar(utf8FromPath(it->path().filename())))
            jars.push_back(it->path());
    }
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(jars.begin(), jars.end());
    for (const fs::path& jar : jars) {
        std::error_code typeError;
        // Looks at the link itself, whereas the status call further down looks at what it points
        // to. The link test must come first, so that nothing outside `root` is examined.
        const fs::file_status link = fs::symlink_status(jar, typeError);
        if (typeError)
            continue;
        if (fs::is_symlink(link) && !staysUnder(root, jar)) {
            if (hasCopyName(utf8FromPath(jar.filename())))
                skipped.push_back({utf8FromPath(jar), linkLeadsOut(root)});
            continue;
        }
        const fs::file_status type = fs::status(jar, typeError);
        // A folder named like a jar is no mod and is passed over, even under a copy's name.
        if (typeError || fs::is_directory(type))
            continue;
        if (!fs::is_regular_file(type)) {
            // A pipe or a device where a jar would be: never opened, as reading could wait forever.
            if (hasCopyName(utf8FromPath(jar.filename())))
                // TRANSLATORS: why a jar named like ZARNITH can't be read; "it" is the jar.
                copies.push_back({utf8FromPath(jar), {}, catalog::msg("it is not a regular file"), 0});
            continue;
        }
        const std::uintmax_t size = fs::file_size(jar, typeError);
        if (typeError)
            continue;
        if (std::optional<ModCopy> copy = inspectJar(jar, size))
            copies.push_back(std::move(*copy));
    }
}

bool namesEntryOf(const fs::path& folder, std::string_view name)
{
    // The length 4 keeps the NUL in the set of refused characters.
    if (name.empty() || name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos)
        return false;
    std::error_code ec;
    // Compares against the listed names instead of asking the file system for `name`, which might
    // accept another spelling. "." and ".." never match, as the iterator leaves them out.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (utf8FromPath(it->path().filename()) == name)
            return true;
    return false;
}

std::optional<std::string> fileSha256(const fs::path& file)
{
    // unique_ptr skips its deleter for a null pointer, so fclose gets only an opened file, on the
    // early return too.
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    const std::unique_ptr<std::FILE, Closer> handle(openTargetForReading(file));
    if (!handle)
        return std::nullopt;
    Sha256 hasher;
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, handle.get())) > 0)
        hasher.update(chunk, got);
    // fread gives 0 both at the end and on an error; without this test a file read halfway would
    // get a hash that looks valid.
    if (std::ferror(handle.get()))
        return std::nullopt;
    return hasher.finishHex();
}

} // namespace zarnith
