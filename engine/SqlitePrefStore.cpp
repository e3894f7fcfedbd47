#include "engine/SqlitePrefStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "engine/Result.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// Written into the file header so that we know our own stores from other databases.
constexpr int kApplicationId = 0x54724C64;  // "TrLd"
constexpr int kSchemaVersion = 1;

// How long to wait for another copy of the game that holds the file's lock.
constexpr int kBusyMs = 5000;

constexpr int kTypeInt = 0;
constexpr int kTypeText = 1;
constexpr int kTypeFloat = 2;

// The value column has no declared type, so SQLite keeps each value exactly as bound.
// Copies of the game started together on a new data folder may all find the file empty;
// the first to get the write lock creates the table and the others find it made, so
// every statement here must hold when it has already run.
std::string CreateSchemaSql() {
    return "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value);"
           "PRAGMA application_id = " + std::to_string(kApplicationId) + ";"
           "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
}

constexpr const char* kUpsert =
    "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";

// A damaged or foreign file is moved aside; anything else (a lock held elsewhere, a
// failing disk) leaves the file alone, since moving it would not help and might hurt.
enum class Outcome { Ok, BadFile, Unavailable };

Outcome Classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT: return Outcome::BadFile;
        default: return Outcome::Unavailable;
    }
}

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// One try at opening the file: either a usable database with its values, or why not.
struct Attempt {
    Outcome outcome = Outcome::Ok;
    std::string reason;
    DbPtr db;
    StmtPtr upsert;  // after db, so that it is finalized before the database closes
    std::map<std::string, PrefValue> values;
    bool readOnly = false;                    // a valid store this run may read but not write
    long long dataVersion = -1;               // of the values read (DataVersion)
    std::vector<std::string> valueWarnings;  // values read as missing, one line each

    void Fail(Outcome o, std::string why) {
        outcome = o;
        reason = std::move(why);
    }
    void FailSql(int rc, const std::string& doing) {
        std::string msg = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc);
        Fail(Classify(rc), doing + ": " + msg);
    }
};

std::string ColumnText(sqlite3_stmt* st, int col) {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(st, col));
    int n = sqlite3_column_bytes(st, col);
    return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
}

// Runs a statement that yields rows; each row goes to `row`, which returns false to stop.
template <typename RowFn>
int Query(sqlite3* db, const char* sql, RowFn&& row) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    StmtPtr st(raw);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        if (!row(st.get())) return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int PragmaInt(sqlite3* db, const char* sql, long long* out) {
    *out = 0;
    return Query(db, sql, [&](sqlite3_stmt* st) {
        *out = sqlite3_column_int64(st, 0);
        return false;
    });
}

void InspectNow(Attempt& a, bool* isEmpty);

// Checks that the database is one of our stores, or empty; fills `isEmpty`. Its reads
// share one transaction: another copy of the game creating the store in between must
// not make a half-made store appear (a table without the header that says it is ours).
void Inspect(Attempt& a, bool* isEmpty, bool inTransaction = false) {
    if (inTransaction) return InspectNow(a, isEmpty);
    int rc = sqlite3_exec(a.db.get(), "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return a.FailSql(rc, "reading it failed");
    InspectNow(a, isEmpty);
    sqlite3_exec(a.db.get(), "COMMIT", nullptr, nullptr, nullptr);
}

void InspectNow(Attempt& a, bool* isEmpty) {
    sqlite3* db = a.db.get();
    std::string firstProblem;
    int rc = Query(db, "PRAGMA quick_check", [&](sqlite3_stmt* st) {
        firstProblem = ColumnText(st, 0);
        return false;
    });
    if (rc != SQLITE_OK) { a.FailSql(rc, "reading it failed"); return; }
    if (firstProblem != "ok") { a.Fail(Outcome::BadFile, "it is damaged: " + firstProblem); return; }

    long long appId = 0, version = 0;
    if ((rc = PragmaInt(db, "PRAGMA application_id", &appId)) != SQLITE_OK ||
        (rc = PragmaInt(db, "PRAGMA user_version", &version)) != SQLITE_OK) {
        a.FailSql(rc, "reading its header failed");
        return;
    }

    std::vector<std::pair<std::string, std::string>> objects;  // (type, name) of what is not ours
    bool hasPrefs = false;
    rc = Query(db, "SELECT type, name FROM sqlite_schema", [&](sqlite3_stmt* st) {
        std::string type = ColumnText(st, 0), name = ColumnText(st, 1);
        if (type == "table" && name == "prefs") hasPrefs = true;
        else if (name.rfind("sqlite_", 0) != 0) objects.emplace_back(type, name);
        return true;
    });
    if (rc != SQLITE_OK) { a.FailSql(rc, "reading its tables failed"); return; }

    *isEmpty = !hasPrefs && objects.empty() && appId == 0 && version == 0;
    if (*isEmpty) return;
    if (appId != kApplicationId) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "0x%08llx", static_cast<unsigned long long>(appId) & 0xffffffffull);
        a.Fail(Outcome::BadFile, std::string("it is a database of another program, application id ") + buf);
        return;
    }
    if (version != kSchemaVersion) {
        a.Fail(Outcome::BadFile, "its format version " + std::to_string(version) + " is not one this game reads");
        return;
    }
    if (!objects.empty()) {
        a.Fail(Outcome::BadFile, "it holds an unexpected " + objects[0].first + " '" + objects[0].second + "'");
        return;
    }
    if (!hasPrefs) { a.Fail(Outcome::BadFile, "its table 'prefs' is missing"); return; }

    // The columns must be the ones we write: (name, declared type, not null, primary key).
    using Col = std::tuple<std::string, std::string, int, int>;
    const std::vector<Col> want{{"key", "TEXT", 0, 1}, {"type", "INTEGER", 1, 0}, {"value", "", 0, 0}};
    std::vector<Col> have;
    rc = Query(db, "PRAGMA table_info(prefs)", [&](sqlite3_stmt* st) {
        have.emplace_back(ColumnText(st, 1), ColumnText(st, 2), sqlite3_column_int(st, 3),
                          sqlite3_column_int(st, 5));
        return true;
    });
    if (rc != SQLITE_OK) { a.FailSql(rc, "reading its columns failed"); return; }
    if (have != want) a.Fail(Outcome::BadFile, "its table 'prefs' has other columns than a store's");
}

// Text the game reads back goes into labels and JSON reports: bytes that are not UTF-8
// must never get that far.
bool IsUtf8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        unsigned c = *p++;
        if (c < 0x80) continue;
        int more;
        unsigned cp;
        if (c >= 0xC2 && c <= 0xDF) { more = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { more = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { more = 3; cp = c & 0x07; }
        else return false;
        if (end - p < more) return false;
        for (int i = 0; i < more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        p += more;
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
    }
    return true;
}

// A key for a message: as it is when it is UTF-8, else with its bytes escaped.
std::string Printable(const std::string& key) {
    if (IsUtf8(key)) return key;
    std::string out;
    for (unsigned char c : key) {
        if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
        else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

// Reads every value of the store into `values`. A value that does not fit its type makes
// the store a bad file (`bad` says which); text that is not UTF-8 reads as missing, one
// line in `warnings` each.
int ReadValues(sqlite3* db, std::map<std::string, PrefValue>& values, std::vector<std::string>& warnings,
               std::string& bad) {
    return Query(db, "SELECT key, type, value FROM prefs", [&](sqlite3_stmt* st) {
        if (sqlite3_column_type(st, 0) != SQLITE_TEXT) { bad = "it holds a key that is not text"; return false; }
        std::string key = ColumnText(st, 0);
        if (!IsUtf8(key)) {
            warnings.push_back("the key '" + Printable(key) + "' is not valid UTF-8; its value is read as missing");
            return true;
        }
        long long type = sqlite3_column_type(st, 1) == SQLITE_INTEGER ? sqlite3_column_int64(st, 1) : -1;
        int vt = sqlite3_column_type(st, 2);
        if (type == kTypeInt && vt == SQLITE_INTEGER) {
            long long v = sqlite3_column_int64(st, 2);
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
                values.emplace(std::move(key), PrefValue(static_cast<int>(v)));
                return true;
            }
        } else if (type == kTypeText && vt == SQLITE_TEXT) {
            std::string text = ColumnText(st, 2);
            if (!IsUtf8(text)) {
                warnings.push_back("the text of key '" + key + "' is not valid UTF-8; it is read as missing");
                return true;
            }
            values.emplace(std::move(key), PrefValue(std::move(text)));
            return true;
        } else if (type == kTypeFloat && (vt == SQLITE_FLOAT || vt == SQLITE_INTEGER)) {
            values.emplace(std::move(key), PrefValue(static_cast<float>(sqlite3_column_double(st, 2))));
            return true;
        } else if (type == kTypeFloat && vt == SQLITE_NULL) {
            // SQLite stores a NaN as NULL; it is the only way a float row reads as NULL.
            values.emplace(std::move(key), PrefValue(std::numeric_limits<float>::quiet_NaN()));
            return true;
        }
        bad = "the value of key '" + key + "' does not fit its type";
        return false;
    });
}

void LoadValues(Attempt& a) {
    std::string bad;
    int rc = ReadValues(a.db.get(), a.values, a.valueWarnings, bad);
    if (rc != SQLITE_OK) a.FailSql(rc, "reading its values failed");
    else if (!bad.empty()) a.Fail(Outcome::BadFile, bad);
}

// The count SQLite raises on this connection whenever another connection commits to the
// file: how a store learns that another copy of the game has written since it last looked.
long long DataVersion(sqlite3* db) {
    long long v = -1;
    if (PragmaInt(db, "PRAGMA data_version", &v) != SQLITE_OK) return -1;
    return v;
}

// Switching the journal needs the file to itself, and SQLite does not wait for that: a
// copy of the game starting at the same moment holds it briefly. Try again for a while;
// once one copy has switched the file, the others find it switched.
int SwitchToWal(sqlite3* db) {
    int rc = SQLITE_BUSY;
    for (int tries = 0; tries < kBusyMs; ++tries) {
        std::string mode;
        rc = Query(db, "PRAGMA journal_mode = WAL", [&](sqlite3_stmt* st) {
            mode = ColumnText(st, 0);
            return false;
        });
        if (rc == SQLITE_OK && mode == "wal") return SQLITE_OK;
        if (rc == SQLITE_OK) rc = SQLITE_BUSY;  // still another mode: the switch did not take
        if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) return rc;
        ::usleep(1000);
    }
    return rc;
}

// A file URI for sqlite3_open_v2, so that query parameters can be given; the characters
// a URI gives meaning to are escaped.
std::string FileUri(const std::string& path, const char* query) {
    std::string out = "file:";
    if (path.empty() || path[0] != '/') out += "./";  // a relative path must not read as an authority
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c == 0x7F) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "?" + query;
}

// Opens a valid store that this run cannot write, for reading only. Nothing may be
// written to it, so a problem found here never moves the file aside on its own: with
// `immutable` the journal is not consulted and the picture may be a stale one.
void TryOpenReadOnly(Attempt& a, const std::string& path) {
    for (const char* query : {"mode=ro", "immutable=1"}) {
        a.upsert.reset();
        a.db.reset();
        a.values.clear();
        a.valueWarnings.clear();
        a.outcome = Outcome::Ok;
        a.reason.clear();
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(FileUri(path, query).c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        a.db.reset(raw);
        if (rc != SQLITE_OK) {
            a.FailSql(rc, "opening it to read failed");
            continue;
        }
        sqlite3_extended_result_codes(a.db.get(), 1);
        sqlite3_busy_timeout(a.db.get(), kBusyMs);
        bool isEmpty = false;
        Inspect(a, &isEmpty);
        if (a.outcome == Outcome::Ok && isEmpty) return a.Fail(Outcome::Unavailable, "it is empty and cannot be written");
        if (a.outcome == Outcome::Ok) LoadValues(a);
        if (a.outcome == Outcome::Ok) {
            a.readOnly = true;
            return;
        }
        // A write-ahead store needs its index file to be read normally; without a folder
        // to make it in, the file is read as it stands.
        if (a.outcome == Outcome::BadFile && std::string(query) == "mode=ro") return;
    }
    if (a.outcome == Outcome::BadFile) a.outcome = Outcome::Unavailable;
}

void TryOpen(Attempt& a, const std::string& path) {
    std::error_code ec;
    auto st = fs::status(path, ec);
    bool exists = fs::exists(st);
    // Opening a FIFO would hang and a directory cannot be a store: both are moved aside.
    if (exists && fs::is_directory(st)) return a.Fail(Outcome::BadFile, "it is a directory, not a store file");
    if (exists && !fs::is_regular_file(st)) return a.Fail(Outcome::BadFile, "it is not a regular file");
    if (exists) {
        // A save this user may not read says nothing about its contents: it stays as it is.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return a.Fail(Outcome::Unavailable, std::string("it cannot be read: ") + std::strerror(errno));
        ::close(fd);
    }

    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    a.db.reset(raw);
    if (rc != SQLITE_OK) {
        a.FailSql(rc, "opening it failed");
        if (exists && (rc & 0xff) == SQLITE_CANTOPEN) TryOpenReadOnly(a, path);
        return;
    }
    sqlite3* db = a.db.get();
    sqlite3_extended_result_codes(db, 1);
    // Closing would fold another program's journal into its file; a file we end up moving
    // aside must keep the bytes it had. Switched back on once the file is known to be ours.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Another copy of the game may be writing; wait for it rather than call the file bad.
    sqlite3_busy_timeout(db, kBusyMs);
    if (sqlite3_db_readonly(db, "main") == 1) {
        if (!exists) return a.Fail(Outcome::Unavailable, "it cannot be written");
        return TryOpenReadOnly(a, path);
    }

    bool isEmpty = false;
    Inspect(a, &isEmpty);
    if (a.outcome != Outcome::Ok) {
        // The folder may be read-only while the file is not: SQLite then cannot make its
        // journal, which is no fault of the file.
        if (a.outcome == Outcome::Unavailable && exists) TryOpenReadOnly(a, path);
        return;
    }

    // Only now that the file is known to be ours may we change how it is journalled.
    // Every acknowledged write must survive a kill, so each commit is synced.
    if ((rc = SwitchToWal(db)) != SQLITE_OK) return a.FailSql(rc, "switching it to write-ahead logging failed");
    if ((rc = sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return a.FailSql(rc, "setting synchronous writes failed");

    if (isEmpty) {
        // Another copy may have made the store since we looked: look again holding the
        // write lock, and make it only if it is still empty.
        if ((rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)) != SQLITE_OK)
            return a.FailSql(rc, "creating the store failed");
        Inspect(a, &isEmpty, /*inTransaction=*/true);
        if (a.outcome == Outcome::Ok && isEmpty &&
            (rc = sqlite3_exec(db, CreateSchemaSql().c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK)
            a.FailSql(rc, "creating the store failed");
        if (a.outcome == Outcome::Ok && (rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK)
            a.FailSql(rc, "creating the store failed");
        if (a.outcome != Outcome::Ok) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return;
        }
    }
    // Taken before the values are read: a write of another copy in between is read again.
    a.dataVersion = DataVersion(db);
    LoadValues(a);
    if (a.outcome != Outcome::Ok) return;

    sqlite3_stmt* upsert = nullptr;
    rc = sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    a.upsert.reset(upsert);
    if (rc != SQLITE_OK) return a.FailSql(rc, "preparing writes failed");
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
}

bool Exists(const std::string& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Renames `from` to `to` only if `to` does not exist; errno is EEXIST when it does.
bool RenameNoReplace(const std::string& from, const std::string& to) {
#if !defined(__EMSCRIPTEN__)  // a browser page's file system has no renameat2
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // The file system cannot refuse to replace: check first, as well as we can.
    if (Exists(to)) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// Moves a bad store and the journal files that belong to it to a name nobody uses yet.
// The new name, or why the file could not be moved.
Result<std::string> MoveAside(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".corrupt-" + stamp;
    static const char* const kCompanions[] = {"-wal", "-journal"};

    for (int n = 0; n < 10000; ++n) {
        std::string target = n == 0 ? base : base + "-" + std::to_string(n);
        bool taken = Exists(target);
        for (const char* c : kCompanions) taken = taken || Exists(target + c);
        if (taken) continue;
        if (!RenameNoReplace(path, target)) {
            if (errno == EEXIST) continue;
            return Fail("renaming it to " + target + " failed: " + std::strerror(errno));
        }
        for (const char* c : kCompanions) {
            // Its latest writes may be only in its journal, which a fresh store would discard.
            if (Exists(path + c) && !RenameNoReplace(path + c, target + c)) {
                return Fail("moved it to " + target + " but renaming its " + c + " file failed: " + std::strerror(errno));
            }
        }
        std::error_code ec;
        fs::remove(path + "-shm", ec);  // only an index into the journal, rebuilt on open
        return target;
    }
    return Fail("every name like " + base + "-N is taken");
}

class SqlitePrefStore final : public PrefStore {
public:
    SqlitePrefStore(std::string path, Attempt&& a)
        : path_(std::move(path)),
          db_(a.db.release()),
          upsert_(a.upsert.release()),
          values_(std::move(a.values)),
          dataVersion_(a.dataVersion) {}

    ~SqlitePrefStore() override {
        sqlite3_finalize(upsert_);
        sqlite3_close_v2(db_);
    }

    bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }

    std::optional<PrefValue> Get(const std::string& key) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }

    std::map<std::string, PrefValue> All() const override { return values_; }

    bool Change(const std::function<void(PrefEdit&)>& edit) override {
        // The write lock first, so that what the change reads is what it writes over:
        // another copy of the game waits until this one has committed, and the other way
        // round.
        const bool locked = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        std::string why = locked ? "" : sqlite3_errmsg(db_);
        if (locked) Refresh();
        PrefEdit e(values_);
        edit(e);
        // The same value again changes nothing on disk; spare the sync, unless an earlier
        // write of that key failed and the disk still holds something else.
        std::vector<const std::pair<const std::string, PrefValue>*> dirty;
        for (const auto& w : e.writes()) {
            auto it = values_.find(w.first);
            if (it == values_.end() || !(it->second == w.second) || unsaved_.count(w.first)) dirty.push_back(&w);
        }
        for (const auto* w : dirty) values_[w->first] = w->second;
        if (dirty.empty()) {
            if (locked) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
            return true;
        }
        bool saved = locked;
        for (std::size_t i = 0; saved && i < dirty.size(); ++i) saved = Write(dirty[i]->first, dirty[i]->second);
        if (saved) saved = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!saved && why.empty()) why = sqlite3_errmsg(db_);
        if (!saved && locked) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        std::string keys;
        for (const auto* w : dirty) {
            if (saved) unsaved_.erase(w->first);
            else unsaved_.insert(w->first);
            keys += (keys.empty() ? "'" : ", '") + w->first + "'";
        }
        // The game reads on from memory; the player should still learn that saving broke.
        if (!saved) Debug::LogError("Preference store " + path_ + ": saving " + keys + " failed: " + why);
        return saved;
    }

private:
    // Reads the values again when another copy of the game has written since they were
    // read. Keys whose last write failed keep this run's value: it is the one to retry.
    void Refresh() {
        long long version = DataVersion(db_);
        if (version == dataVersion_ || version < 0) return;
        std::map<std::string, PrefValue> fresh;
        std::vector<std::string> warnings;
        std::string bad;
        int rc = ReadValues(db_, fresh, warnings, bad);
        if (rc != SQLITE_OK || !bad.empty()) {
            Debug::LogWarning("Preference store " + path_ + ": reading what another copy of the game saved failed (" +
                              (bad.empty() ? std::string(sqlite3_errmsg(db_)) : bad) + "); playing on with this run's values");
            return;
        }
        for (const std::string& w : warnings) Debug::LogWarning("Preference store " + path_ + ": " + w);
        for (const std::string& key : unsaved_)
            if (auto it = values_.find(key); it != values_.end()) fresh[key] = it->second;
        values_ = std::move(fresh);
        dataVersion_ = version;
    }

    bool Write(const std::string& key, const PrefValue& value) {
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (const int* i = std::get_if<int>(&value)) {
            sqlite3_bind_int(upsert_, 2, kTypeInt);
            sqlite3_bind_int(upsert_, 3, *i);
        } else if (const std::string* s = std::get_if<std::string>(&value)) {
            sqlite3_bind_int(upsert_, 2, kTypeText);
            sqlite3_bind_text(upsert_, 3, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
        } else {
            sqlite3_bind_int(upsert_, 2, kTypeFloat);
            sqlite3_bind_double(upsert_, 3, static_cast<double>(std::get<float>(value)));
        }
        int rc = sqlite3_step(upsert_);
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
        return rc == SQLITE_DONE;
    }

    std::string path_;
    sqlite3* db_;
    sqlite3_stmt* upsert_;
    std::map<std::string, PrefValue> values_;
    long long dataVersion_;
    std::set<std::string> unsaved_;
};

}  // namespace

std::unique_ptr<PrefStore> OpenSqlitePrefStore(const std::string& path, SqliteOpenReport* report) {
    SqliteOpenReport local;
    SqliteOpenReport& r = report ? *report : local;
    r = SqliteOpenReport{};
    r.path = path;
    const std::string noSave = "; nothing will be saved this run";
    auto inMemory = [&](std::string warning, const char* notice) {
        r.warning = std::move(warning);
        r.notice = notice;
        Debug::LogWarning(r.warning);
        return MakeMemoryPrefStore();
    };
    auto valuesOf = [&](Attempt& a) {
        for (const std::string& w : a.valueWarnings) {
            r.valueWarnings.push_back("Preference store " + path + ": " + w);
            Debug::LogWarning(r.valueWarnings.back());
        }
    };
    constexpr const char* kNotSaved = "Progress cannot be saved this time: the save file cannot be used.";

    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) {
        fs::create_directories(parent, ec);
        if (ec)
            return inMemory("Preference store " + path + ": cannot create its folder " + parent.string() + " (" + ec.message() +
                                ")" + noSave,
                            kNotSaved);
    }

    Attempt first;
    TryOpen(first, path);
    if (first.outcome == Outcome::Ok && first.readOnly) {
        valuesOf(first);
        auto store = MakeMemoryPrefStore();
        for (const auto& [k, v] : first.values) store->Set(k, v);
        r.warning = "Preference store " + path + " cannot be written; its values were read and are used, and it was left as it is" + noSave;
        r.notice = "Your saved game is read-only: progress made now will not be kept.";
        Debug::LogWarning(r.warning);
        return store;
    }
    if (first.outcome == Outcome::Ok) {
        valuesOf(first);
        return std::make_unique<SqlitePrefStore>(path, std::move(first));
    }
    if (first.outcome == Outcome::Unavailable)
        return inMemory("Preference store " + path + " cannot be used now (" + first.reason + "); it was left as it is" + noSave,
                        kNotSaved);

    first.upsert.reset();
    first.db.reset();  // close it before it is renamed
    Result<std::string> aside = MoveAside(path);
    if (!aside)
        return inMemory("Preference store " + path + " is not a valid store (" + first.reason + ") and could not be moved aside (" +
                            aside.error() + ")" + noSave,
                        "Your saved game is damaged and could not be set aside: progress cannot be saved this time.");
    r.movedAsideTo = *aside;

    Attempt fresh;
    TryOpen(fresh, path);
    if (fresh.outcome != Outcome::Ok || fresh.readOnly)
        return inMemory("Preference store " + path + " was not a valid store (" + first.reason + "); moved it to " + *aside +
                            ", but a fresh store could not be started (" + (fresh.readOnly ? "it cannot be written" : fresh.reason) +
                            ")" + noSave,
                        "Your saved game was damaged and has been set aside: progress cannot be saved this time.");
    r.warning = "Preference store " + path + " was not a valid store (" + first.reason + "); moved it to " + *aside + " and started a fresh store";
    r.notice = "Your saved game was damaged and has been set aside; a new one was started.";
    Debug::LogWarning(r.warning);
    return std::make_unique<SqlitePrefStore>(path, std::move(fresh));
}

std::string DefaultDataDirectory() {
    // Relative values are to be ignored, so a stray setting cannot scatter saves around.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "truckload").string();
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0]) home = h;
    else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    else home = ".";
    return (fs::path(home) / ".local" / "share" / "truckload").string();
}

}  // namespace eng
