#include "launchers/launcher_files.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>

#include "format/ascii.h"
#include "files/files.h"
#include "release/untrusted_text.h"

namespace zarnith {

namespace fs = std::filesystem;

namespace {

// More profiles than anyone keeps; the rest are not read.
constexpr int kMaxProfiles = 10000;

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// A file: URI keeps the path's bytes whatever they are.
std::string fileUri(const std::string& path)
{
    std::string uri = "file:";
    ascii::appendPercentEncoded(uri, path, [](unsigned char byte) {
        return ascii::isAlnum(byte) || byte == '/' || byte == '-' || byte == '_' || byte == '.' || byte == '~';
    });
    return uri;
}

// A write-ahead-log database, by the format bytes of its header.
bool usesWal(const fs::path& database)
{
    std::FILE* file = openForReading(database);
    if (!file)
        return false;
    unsigned char header[20] = {};
    const bool read = std::fread(header, 1, sizeof header, file) == sizeof header;
    std::fclose(file);
    return read && header[18] == 2 && header[19] == 2;
}

bool isPresent(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

std::string columnText(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    std::string value = text ? reinterpret_cast<const char*>(text) : "";
    return isSafeName(value) ? value : std::string();
}

bool hasTable(sqlite3* db, const char* name)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &raw, nullptr) != SQLITE_OK)
        return false;
    const Statement statement(raw);
    sqlite3_bind_text(raw, 1, name, -1, SQLITE_STATIC);
    return sqlite3_step(raw) == SQLITE_ROW;
}

catalog::Message failure(sqlite3* db)
{
    const int code = sqlite3_errcode(db);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        // TRANSLATORS: why the Modrinth App's profiles can't be read, as are the next ones.
        return catalog::msg("the Modrinth App's database is locked");
    // TRANSLATORS: %1$s is SQLite's own reason, in English.
    return catalog::msg("the Modrinth App's database can't be read (%1$s)", sqlite3_errstr(code));
}

} // namespace

bool modrinthProfiles(const fs::path& database, std::map<std::string, PlaceVersions>& profiles,
                      catalog::Message& error)
{
    std::error_code ec;
    if (!fs::is_regular_file(database, ec)) {
        error = catalog::msg("the Modrinth App's database is missing");
        return false;
    }
    // Reading must leave no -wal or -shm file behind. A write-ahead-log database without both
    // of them (the app is closed) is read as immutable: its main file then holds everything.
    std::string uri = fileUri(utf8FromPath(database)) + "?mode=ro";
    fs::path wal = database;
    fs::path shm = database;
    wal += "-wal";
    shm += "-shm";
    if (usesWal(database) && !(isPresent(wal) && isPresent(shm)))
        uri += "&immutable=1";

    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    const Database db(raw);
    if (opened != SQLITE_OK) {
        error = db ? failure(db.get()) : catalog::msg("the Modrinth App's database can't be opened");
        return false;
    }
    sqlite3_busy_timeout(db.get(), 0); // a locked database means "unknown", never a wait

    // Older apps keep one row per profile; since mid-2026 instances and their content sets.
    const char* query = nullptr;
    if (hasTable(db.get(), "instances") && hasTable(db.get(), "instance_content_sets"))
        query = "SELECT i.path, s.game_version, s.loader, s.loader_version, i.name FROM instances i "
                "JOIN instance_content_sets s ON s.instance_id = i.id ORDER BY s.rowid";
    else if (hasTable(db.get(), "profiles"))
        query = "SELECT path, game_version, mod_loader, mod_loader_version, name FROM profiles ORDER BY rowid";
    if (!query) {
        if (sqlite3_errcode(db.get()) != SQLITE_OK && sqlite3_errcode(db.get()) != SQLITE_ROW &&
            sqlite3_errcode(db.get()) != SQLITE_DONE) {
            error = failure(db.get());
            return false;
        }
        error = catalog::msg("the Modrinth App's database has a layout this installer doesn't know");
        return false;
    }
    sqlite3_stmt* rawStatement = nullptr;
    if (sqlite3_prepare_v2(db.get(), query, -1, &rawStatement, nullptr) != SQLITE_OK) {
        error = failure(db.get());
        return false;
    }
    const Statement statement(rawStatement);
    std::map<std::string, PlaceVersions> found;
    int rows = 0;
    int step = SQLITE_ROW;
    while (rows < kMaxProfiles && (step = sqlite3_step(rawStatement)) == SQLITE_ROW) {
        ++rows;
        const unsigned char* pathText = sqlite3_column_text(rawStatement, 0);
        if (!pathText)
            continue;
        // The folder's name under profiles/, also when the app stored a longer path.
        const std::string name = utf8FromPath(pathFromUtf8(reinterpret_cast<const char*>(pathText)).filename());
        // The first content set of an instance counts.
        const unsigned char* shown = sqlite3_column_text(rawStatement, 4);
        found.try_emplace(name, PlaceVersions{columnText(rawStatement, 1), columnText(rawStatement, 2),
                                              columnText(rawStatement, 3),
                                              plainDisplayName(shown ? reinterpret_cast<const char*>(shown) : "")});
    }
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        error = failure(db.get());
        return false;
    }
    profiles = std::move(found);
    return true;
}

} // namespace zarnith
