#include "launchers/launcher_files.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "format/ascii.h"
#include "files/files.h"
#include "release/untrusted_text.h"

namespace zarnith {

namespace fs = std::filesystem;

namespace {

// More profiles than anyone keeps; the rest are not read.
constexpr int kMaxProfiles = 10000;
// The app's database holds its caches too; far beyond this it is not the app's.
constexpr std::uint64_t kMaxDatabaseBytes = 256u << 20;
// Paths, names and versions are short; a longer value is refused, not read.
constexpr int kMaxValueBytes = 1 << 20;
constexpr sqlite3_int64 kMaxSqliteMemory = 64 << 20;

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

bool isPresent(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec)) && !ec;
}

std::string columnText(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    std::string value = text ? reinterpret_cast<const char*>(text) : "";
    return isSafeName(value) ? value : std::string();
}

enum class Table { Missing, Plain, Computed };

// Whether the table is there, and whether reading it would make SQLite compute anything:
// generated columns, hidden ones and virtual tables all run code of the file's choosing.
Table tableKind(sqlite3* db, const char* name)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT upper(substr(ltrim(sql), 1, 14)) = 'CREATE VIRTUAL', "
                           "(SELECT count(*) FROM pragma_table_xinfo(?1) WHERE hidden <> 0) "
                           "FROM sqlite_master WHERE type = 'table' AND name = ?1",
                           -1, &raw, nullptr) != SQLITE_OK)
        return Table::Missing;
    const Statement statement(raw);
    sqlite3_bind_text(raw, 1, name, -1, SQLITE_STATIC);
    if (sqlite3_step(raw) != SQLITE_ROW)
        return Table::Missing;
    return sqlite3_column_int(raw, 0) != 0 || sqlite3_column_int64(raw, 1) != 0 ? Table::Computed : Table::Plain;
}

catalog::Message failure(sqlite3* db)
{
    const int code = sqlite3_errcode(db);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        // TRANSLATORS: why the Modrinth App's profiles can't be read, as are the next ones.
        return catalog::msg("the Modrinth App's database is locked");
    if (code == SQLITE_TOOBIG || code == SQLITE_NOMEM)
        return catalog::msg("the Modrinth App's database holds a value too large to read");
    if (code == SQLITE_INTERRUPT)
        return catalog::msg("the Modrinth App's database took too long to read");
    // TRANSLATORS: %1$s is SQLite's own reason, in English.
    return catalog::msg("the Modrinth App's database can't be read (%1$s)", sqlite3_errstr(code));
}

enum class Copied { Done, Missing, Failed, TooLarge };

// Copies a regular file of at most `limit` bytes; a pipe or device in its place is never waited for.
Copied copyFile(const fs::path& from, const fs::path& to, std::uint64_t limit)
{
    if (!isPresent(from))
        return Copied::Missing;
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    const std::unique_ptr<std::FILE, Closer> in(openTargetForReading(from));
    if (!in)
        return Copied::Failed;
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    std::vector<char> chunk(1 << 16);
    std::uint64_t total = 0;
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), in.get())) > 0) {
        total += got;
        if (total > limit)
            return Copied::TooLarge;
        out.write(chunk.data(), static_cast<std::streamsize>(got));
    }
    out.close();
    return std::ferror(in.get()) || !out ? Copied::Failed : Copied::Done;
}

// A rollback journal with contents: a writer is at work (its header is only filled in when it
// commits), or one was cut off. Either way the main file alone is not the database.
bool busyJournal(const fs::path& journal)
{
    std::error_code ec;
    return isPresent(journal) && fs::file_size(journal, ec) > 0 && !ec;
}

struct Deadline {
    std::chrono::steady_clock::time_point end;
};

int pastDeadline(void* context)
{
    return std::chrono::steady_clock::now() > static_cast<Deadline*>(context)->end ? 1 : 0;
}

} // namespace

bool modrinthProfiles(const fs::path& database, std::map<std::string, PlaceVersions>& profiles,
                      catalog::Message& error, std::chrono::milliseconds budget)
{
    std::error_code ec;
    if (!fs::is_regular_file(database, ec)) {
        error = catalog::msg("the Modrinth App's database is missing");
        return false;
    }
    fs::path wal = database;
    fs::path journal = database;
    wal += "-wal";
    journal += "-journal";
    if (busyJournal(journal)) {
        error = catalog::msg("the Modrinth App's database is locked");
        return false;
    }
    // SQLite may write beside any database it opens (it rebuilds a write-ahead log's index, rolls
    // back a cut-off transaction), and the app's files are never ours to change: it reads a copy
    // of the database and its log, made in a folder of its own.
    const PrivateFolder folder;
    if (folder.path().empty()) {
        error = catalog::msg("the Modrinth App's database can't be opened");
        return false;
    }
    const fs::path copy = folder.path() / "app.db";
    fs::path copyWal = copy;
    copyWal += "-wal";
    const Copied main = copyFile(database, copy, kMaxDatabaseBytes);
    const Copied log = main == Copied::Done ? copyFile(wal, copyWal, kMaxDatabaseBytes) : Copied::Missing;
    if (main == Copied::TooLarge || log == Copied::TooLarge) {
        error = catalog::msg("the Modrinth App's database is too large to read");
        return false;
    }
    if (main != Copied::Done || log == Copied::Failed) {
        error = catalog::msg("the Modrinth App's database can't be read (%1$s)", sqlite3_errstr(SQLITE_CANTOPEN));
        return false;
    }

    // Bounded in memory for the whole process (nothing else here uses SQLite) and in time.
    static const bool limited = [] {
        sqlite3_hard_heap_limit64(kMaxSqliteMemory);
        return true;
    }();
    (void)limited;
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(fileUri(utf8FromPath(copy)).c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr);
    const Database db(raw);
    if (opened != SQLITE_OK) {
        error = db ? failure(db.get()) : catalog::msg("the Modrinth App's database can't be opened");
        return false;
    }
    sqlite3_busy_timeout(db.get(), 0);
    sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    sqlite3_limit(db.get(), SQLITE_LIMIT_SQL_LENGTH, kMaxValueBytes);
    sqlite3_limit(db.get(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 64);
    Deadline deadline{std::chrono::steady_clock::now() + budget};
    sqlite3_progress_handler(db.get(), 1000, pastDeadline, &deadline);

    // Older apps keep one row per profile; since mid-2026 instances and their content sets.
    const Table instances = tableKind(db.get(), "instances");
    const Table sets = instances == Table::Missing ? Table::Missing : tableKind(db.get(), "instance_content_sets");
    const Table single = sets == Table::Missing ? tableKind(db.get(), "profiles") : Table::Missing;
    if (instances == Table::Computed || sets == Table::Computed || single == Table::Computed) {
        error = catalog::msg("the Modrinth App's database has columns it computes as it is read");
        return false;
    }
    const char* query = nullptr;
    if (sets == Table::Plain)
        query = "SELECT i.path, s.game_version, s.loader, s.loader_version, i.name FROM instances i "
                "JOIN instance_content_sets s ON s.instance_id = i.id ORDER BY s.rowid";
    else if (single == Table::Plain)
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
