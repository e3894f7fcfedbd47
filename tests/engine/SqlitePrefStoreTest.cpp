/*
 * Tests the SQLite preference store against real files in throwaway folders. Values are written,
 * the store is closed, and a second open of the same path must read them back, because only a
 * reopen shows what reached the disk. For content that is no valid store, a table of builders puts
 * something bad at the path, and the open must move it aside unchanged, warn, and hand back an
 * empty working store. The last test runs a separate writer process, kills it at random moments
 * and compares what the file holds with the writes it acknowledged over a pipe. Helpers above each
 * group build these files and processes.
 */
#include "engine/SqlitePrefStore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <regex>
#include <sstream>

#include "engine/Log.h"
#include "tests/driver/DriverTestUtil.h"

// Handed to posix_spawn so that the writer process runs with this process's environment.
extern char** environ;

namespace sqlite_pref_store_test {

namespace {

namespace fs = std::filesystem;
using eng::PrefValue;
using eng::SqliteOpenReport;

// Owns a fresh folder and deletes it with its contents at the end of its life, so a store inside
// must not be needed after that.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "truckload-prefs-XXXXXX").string();
        // mkdtemp replaces the X's inside the string itself, so the buffer must be writable and
        // path_ can be taken only after the call.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload reports failure instead of throwing, which matters because an
        // exception leaving a destructor ends the program.
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// What a path holds, so that a moved-aside file can be compared with what was there.
std::map<std::string, std::string> Snapshot(const fs::path& p) {
    // A single file is stored under the empty name, a folder as one entry per regular file keyed
    // by its relative path. Empty subfolders leave no entry.
    std::map<std::string, std::string> out;
    if (fs::is_directory(p)) {
        for (const auto& e : fs::recursive_directory_iterator(p))
            if (e.is_regular_file()) out[fs::relative(e.path(), p).string()] = ReadFile(e.path());
    } else {
        out[""] = ReadFile(p);
    }
    return out;
}

void Sql(const fs::path& db, const std::string& sql) { drivertest::Sql(db.string(), sql); }

// The same seed gives the same bytes again, so a test can rebuild the expected content later
// instead of keeping it.
std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

// Equal in type and value; two NaNs count as the same float.
bool Same(const PrefValue& a, const PrefValue& b) {
    // The type is compared first: the int 7 and the float 7.0 are different values here. It also
    // makes the std::get below valid.
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a)) {
        float fb = std::get<float>(b);
        // Comparing bytes tells -0.0 from 0.0, which == would call equal. NaN needs its own test
        // because its bits may differ between two NaNs.
        return (std::isnan(*fa) && std::isnan(fb)) || std::memcmp(fa, &fb, sizeof fb) == 0;
    }
    return a == b;
}

std::string Show(const std::optional<PrefValue>& v) {
    if (!v) return "(missing)";
    std::ostringstream o;
    std::visit([&](const auto& x) { o << x; }, *v);
    // The labels are picked by the variant's index, so their order must follow the order of
    // PrefValue's alternatives.
    return std::string(std::array<const char*, 3>{"int ", "text ", "float "}[v->index()]) + o.str();
}

// Opens a store that must be in good order: a warning or a move aside fails the calling test. The
// checks are EXPECT because ASSERT cannot be used in a function that returns a value.
std::unique_ptr<eng::PrefStore> OpenClean(const fs::path& p) {
    SqliteOpenReport report;
    auto store = eng::OpenSqlitePrefStore(p.string(), &report);
    EXPECT_EQ(report.warning, "");
    EXPECT_FALSE(report.movedAsideTo.has_value());
    return store;
}

class SqlitePrefStoreTest : public ::testing::Test {
protected:
    // Must stay declared before path, whose initializer reads it; members are initialized in order
    // of declaration.
    TempDir dir;
    fs::path path = dir.path() / "save" / "prefs.db";  // the folder does not exist yet
};

TEST_F(SqlitePrefStoreTest, EveryValueReadsBackTheSameInTheRunAndAfterReopen) {
    const std::vector<std::pair<std::string, PrefValue>> cases{
        {"TotalLevelPlayer", 63},
        {"int min", std::numeric_limits<int>::min()},
        {"int max", std::numeric_limits<int>::max()},
        {"int zero", 0},
        {"sound_on", std::string("on")},
        {"empty text", std::string()},
        {"text with a nul", std::string("a\0b", 3)},
        {"text in utf-8", std::string("Spiel \xc3\xbc\xe2\x82\xac")},
        {"gamecompleted", 0.0f},
        {"negative zero", -0.0f},
        {"tenth", 0.1f},
        {"smallest float", std::numeric_limits<float>::denorm_min()},
        {"largest float", std::numeric_limits<float>::max()},
        {"infinity", -std::numeric_limits<float>::infinity()},
        {"not a number", std::numeric_limits<float>::quiet_NaN()},
        {std::string("key\0with nul", 12), 7},
        {"", std::string("empty key")},
    };
    {
        // The inner scope closes this store before the second open, so the later reads cannot come
        // from its memory.
        auto store = OpenClean(path);
        EXPECT_FALSE(store->HasKey("TotalLevelPlayer"));
        EXPECT_EQ(store->Get("TotalLevelPlayer"), std::nullopt);
        // All values are written before the first is read, so a key that overwrote another, such
        // as one cut at its nul byte, would show up.
        for (const auto& [key, value] : cases) store->Set(key, value);
        for (const auto& [key, value] : cases)
            EXPECT_TRUE(store->HasKey(key) && Same(*store->Get(key), value)) << key << ": " << Show(store->Get(key));
    }
    auto store = OpenClean(path);
    // An equal count means no case was merged with another and no extra row was added.
    EXPECT_EQ(store->All().size(), cases.size());
    for (const auto& [key, value] : cases)
        EXPECT_TRUE(store->HasKey(key) && Same(*store->Get(key), value)) << key << ": " << Show(store->Get(key));
    EXPECT_FALSE(store->HasKey("FirstTime"));
}

TEST_F(SqlitePrefStoreTest, ALaterWriteOfAnotherTypeReplacesTheValue) {
    // "npa" is first written as text and then as an integer under the same key.
    const std::vector<std::vector<PrefValue>> sequences{
        {std::string("0"), 0},
        {std::string("1"), 1, std::string("on")},
        {2.5f, std::string("x")},
        {7, 7.0f},
        {std::string("locked"), std::string("Unlocked")},
        {5, 6, 5},
    };
    {
        // Each sequence goes to one key, and each write is read back at once, before the next one
        // replaces it.
        auto store = OpenClean(path);
        for (std::size_t i = 0; i < sequences.size(); ++i) {
            const std::string key = "key" + std::to_string(i);
            for (const auto& v : sequences[i]) {
                store->Set(key, v);
                EXPECT_TRUE(Same(*store->Get(key), v)) << key << ": " << Show(store->Get(key));
            }
        }
    }
    auto store = OpenClean(path);
    // Fourteen writes to six keys must leave six rows; a type change that added a row beside the
    // old one would raise the count.
    EXPECT_EQ(store->All().size(), sequences.size());
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        const std::string key = "key" + std::to_string(i);
        EXPECT_TRUE(Same(*store->Get(key), sequences[i].back())) << key << ": " << Show(store->Get(key));
    }
    // A typed read of a key that holds another type yields the default.
    EXPECT_EQ(store->GetInt("key2", -1), -1);
    // key0 was first the text "0" but ends as the int 0, so a text read must fall back to the
    // default.
    EXPECT_EQ(store->GetString("key0", "none"), "none");
}

// Each case leaves something at the store's path that is not a store of ours.
struct BadFileCase {
    const char* name;
    // Gets the full path and must leave the bad content there; the folder around it already
    // exists.
    std::function<void(const fs::path&)> make;
    const char* reason;  // part of the warning
};

// 300 values of 100 characters make at least 30000 bytes, enough pages of 4096 for the cuts below
// to lose real data. The store is closed on return, so the file can then be altered.
void MakeFullStore(const fs::path& p) {
    auto store = OpenClean(p);
    for (int i = 0; i < 300; ++i) store->SetString("key" + std::to_string(i), std::string(100, 'a' + i % 26));
}

// Returns a builder that makes a full store and cuts it to `size` bytes. The size is captured by
// value because the builder runs long after this call has returned.
std::function<void(const fs::path&)> Truncated(std::uintmax_t size) {
    return [size](const fs::path& p) {
        MakeFullStore(p);
        // Makes sure more than one page's worth of bytes is cut off. For the cut at 2 * 4096 + 100
        // = 8292 bytes the file must be larger than 12388. A failed ASSERT leaves only this
        // lambda, so the caller has to check for it.
        ASSERT_GT(fs::file_size(p), size + 4096);
        fs::resize_file(p, size);
    };
}

// Returns a builder that makes a good store and then runs SQL on it directly, past the store's own
// code, to plant one thing the store must refuse.
std::function<void(const fs::path&)> StoreThen(std::string sql) {
    return [sql](const fs::path& p) {
        MakeFullStore(p);
        Sql(p, sql);
    };
}

const std::vector<BadFileCase>& BadFiles() {
    // Each entry pairs a builder with a piece of text that the warning must contain, so a file
    // refused for the wrong reason also fails. In the row out of range, 4294967296 is 2^32, too
    // large for a 32-bit int.
    static const std::vector<BadFileCase> cases{
        {"random bytes", [](const fs::path& p) { WriteFile(p, RandomBytes(8192, 1)); }, "not a database"},
        {"a database header and then garbage",
         [](const fs::path& p) { WriteFile(p, std::string("SQLite format 3\0", 16) + RandomBytes(8176, 2)); },
         "not a valid store"},
        {"cut inside the header", Truncated(60), "not a valid store"},
        {"cut after the first page", Truncated(4096), "malformed"},
        {"cut inside the third page", Truncated(2 * 4096 + 100), "malformed"},
        {"someone else's database",
         [](const fs::path& p) { Sql(p, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1);"); },
         "another program"},
        {"our table under another program's id",
         [](const fs::path& p) {
             // The table has the right name and columns, so the id has to give it away: 42 is
             // 0x2a, shown in the warning as 0x0000002a.
             Sql(p, "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value); PRAGMA application_id = 42;");
         },
         "application id 0x0000002a"},
        {"a store with an extra table", StoreThen("CREATE TABLE extra(x);"), "unexpected table 'extra'"},
        {"a store from a newer version", StoreThen("PRAGMA user_version = 2;"), "format version 2"},
        {"a row of an unknown type", StoreThen("INSERT INTO prefs VALUES('odd', 7, 1);"), "key 'odd'"},
        {"an int row holding text", StoreThen("INSERT INTO prefs VALUES('odd', 0, 'x');"), "key 'odd'"},
        {"an int row out of range", StoreThen("INSERT INTO prefs VALUES('odd', 0, 4294967296);"), "key 'odd'"},
        {"a row without a key", StoreThen("INSERT INTO prefs VALUES(NULL, 0, 1);"), "not text"},
        {"a directory",
         [](const fs::path& p) {
             // The nested file gives the comparison something to hold on to, since Snapshot
             // records no empty folders.
             fs::create_directories(p / "inner");
             WriteFile(p / "inner" / "keep.txt", "kept");
         },
         "is a directory"},
    };
    return cases;
}

TEST_F(SqlitePrefStoreTest, ABadFileIsMovedAsideIntactAndAFreshStoreWorks) {
    for (const auto& c : BadFiles()) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so files set aside by one cannot affect the next.
        TempDir caseDir;
        const fs::path p = caseDir.path() / "prefs.db";
        c.make(p);
        // An ASSERT that fails inside a builder returns from the builder alone; without this the
        // test would go on with a file that was not made as intended.
        if (HasFatalFailure()) return;
        // Taken before the open, which is what moves the content away.
        const auto before = Snapshot(p);

        SqliteOpenReport report;
        auto store = eng::OpenSqlitePrefStore(p.string(), &report);
        ASSERT_TRUE(report.movedAsideTo.has_value()) << report.warning;
        const std::string& aside = *report.movedAsideTo;
        // The inner replace puts a backslash before regex characters in the path, so the dot of
        // prefs.db matches only a dot. What follows must be .corrupt-, eight digits, six digits
        // and perhaps a number, as in prefs.db.corrupt-20250106-090000-1.
        EXPECT_TRUE(std::regex_match(aside, std::regex(std::regex_replace(p.string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                                                       R"(\.corrupt-\d{8}-\d{6}(-\d+)?)")))
            << aside;
        // Names and bytes must both match, for a folder as well as for a file.
        EXPECT_EQ(Snapshot(aside), before);
        EXPECT_NE(report.warning.find(p.string()), std::string::npos) << report.warning;
        EXPECT_NE(report.warning.find(aside), std::string::npos) << report.warning;
        EXPECT_NE(report.warning.find(c.reason), std::string::npos) << report.warning;
        // The warning must also reach the log, not only the caller's report.
        EXPECT_TRUE(eng::Debug::Sink().Contains(report.warning));

        EXPECT_TRUE(store->All().empty());
        store->SetInt("TotalCoinsCounter", 400);
        // Closes the fresh store first; OpenClean then proves that the replacement is itself a
        // valid file that opens without a warning.
        store.reset();
        EXPECT_EQ(OpenClean(p)->GetInt("TotalCoinsCounter"), 400);
    }
}

TEST_F(SqlitePrefStoreTest, AnEmptyFileBecomesAFreshStoreWithoutWarning) {
    // WriteFile creates no folders, and the fixture's save folder does not exist yet.
    fs::create_directories(path.parent_path());
    WriteFile(path, "");
    // The temporary store is destroyed at the end of this statement, so the next line reads from a
    // new open.
    OpenClean(path)->SetString("sound_on", "on");
    EXPECT_EQ(OpenClean(path)->GetString("sound_on"), "on");
}

TEST_F(SqlitePrefStoreTest, MovingAsideNeverReplacesAnExistingFile) {
    fs::create_directories(path.parent_path());
    // Take the plain names for this second and the next, so the store must pick another.
    std::vector<fs::path> decoys;
    // Covers two stamps, t and t + 1, in case the clock moves on to the next second before the
    // store picks its name.
    for (std::time_t t = std::time(nullptr), end = t + 2; t < end; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        decoys.push_back(path.string() + ".corrupt-" + stamp);
        WriteFile(decoys.back(), "decoy");
    }
    std::vector<std::string> asides;
    // Three bad files in quick succession also compete with each other for names, not only with
    // the decoys.
    for (unsigned seed : {10u, 11u, 12u}) {
        // Overwrites the fresh store that the previous round left at the path.
        WriteFile(path, RandomBytes(5000, seed));
        SqliteOpenReport report;
        (void)eng::OpenSqlitePrefStore(path.string(), &report);  // opened only to be set aside
        ASSERT_TRUE(report.movedAsideTo.has_value()) << report.warning;
        asides.push_back(*report.movedAsideTo);
    }
    for (const auto& d : decoys) EXPECT_EQ(ReadFile(d), "decoy");
    for (std::size_t i = 0; i < asides.size(); ++i) {
        // File i must still hold the bytes of seed 10 + i. Had two moves shared a name, the
        // earlier content would be gone and this would fail.
        EXPECT_EQ(ReadFile(asides[i]), RandomBytes(5000, 10 + static_cast<unsigned>(i)));
        for (const auto& d : decoys) EXPECT_NE(asides[i], d.string());
    }
}

TEST_F(SqlitePrefStoreTest, TheJournalOfABadFileGoesWithIt) {
    // Another program's database whose latest writes are still only in its journal: a
    // journal left behind would be thrown away by the fresh store, and those writes lost.
    fs::create_directories(path.parent_path());
    const fs::path original = dir.path() / "other.db";
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(original.c_str(), &h), SQLITE_OK);
    // With automatic checkpoints off, the committed rows stay in the -wal file and are not copied
    // into the main file.
    ASSERT_EQ(sqlite3_exec(h, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                              "CREATE TABLE scores(points); INSERT INTO scores VALUES(1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Both files are copied while the connection is open, because closing the last connection
    // folds the journal into the database and deletes it.
    fs::copy_file(original, path);
    fs::copy_file(original.string() + "-wal", path.string() + "-wal");
    sqlite3_close(h);
    const std::string main = ReadFile(path), wal = ReadFile(path.string() + "-wal");
    // Without journal content the checks below would prove nothing.
    ASSERT_FALSE(wal.empty());

    SqliteOpenReport report;
    auto fresh = eng::OpenSqlitePrefStore(path.string(), &report);
    ASSERT_TRUE(report.movedAsideTo.has_value()) << report.warning;
    EXPECT_EQ(ReadFile(*report.movedAsideTo), main);
    // SQLite finds a journal by the database's name plus -wal, so it must take the new name too
    // for the moved database to keep its last writes.
    EXPECT_EQ(ReadFile(*report.movedAsideTo + "-wal"), wal);
    EXPECT_EQ(report.warning.find("could not"), std::string::npos) << report.warning;
    fresh->SetInt("TotalCoinsCounter", 1);
    fresh.reset();
    // Exactly the one new key: nothing of the old journal has been played into the fresh store.
    EXPECT_EQ(OpenClean(path)->All().size(), 1u);
}

TEST_F(SqlitePrefStoreTest, WithNoFolderToWriteInTheStoreLivesInMemory) {
    // The store's path lies below this name, so its folder cannot be created while a plain file
    // has the name.
    const fs::path blocker = dir.path() / "save";  // a file where the folder should be
    WriteFile(blocker, "not a folder");
    SqliteOpenReport report;
    auto store = eng::OpenSqlitePrefStore(path.string(), &report);
    EXPECT_FALSE(report.movedAsideTo.has_value());
    EXPECT_NE(report.warning.find(blocker.string()), std::string::npos) << report.warning;
    EXPECT_NE(report.warning.find("nothing will be saved"), std::string::npos) << report.warning;
    // The store must still work for the length of the run, though nothing reaches the disk.
    store->SetInt("TotalHeart", 5);
    EXPECT_EQ(store->GetInt("TotalHeart"), 5);
    EXPECT_EQ(ReadFile(blocker), "not a folder");
}

// Sets or clears an environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // Copied into a string because the pointer from getenv may go stale once the variable is
        // changed.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvVar() {
        // A variable that was unset before is unset again, not left as an empty string.
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// An unset, empty or relative XDG_DATA_HOME must all lead to the folder below HOME.
TEST(DefaultDataDirectory, FollowsXdgDataHomeWhenItIsAnAbsolutePath) {
    struct Case { const char* xdg; const char* expected; };
    const Case cases[] = {
        {"/data/xdg", "/data/xdg/truckload"},
        {nullptr, "/home/player/.local/share/truckload"},
        {"", "/home/player/.local/share/truckload"},
        {"relative/data", "/home/player/.local/share/truckload"},
    };
    EnvVar home("HOME", "/home/player");
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so the variable is restored before the next case sets
        // it.
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(eng::DefaultDataDirectory(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

// The writer's value for write number i (see tests/helpers/prefs_writer.cpp).
PrefValue WriterValue(int i) {
    // Cycles through the three types so that kills hit writes of each: 3 gives the int 3, 4 the
    // text "v4", 5 the float 5.5. The rule must stay the same as the writer's.
    switch (i % 3) {
        case 0: return i;
        case 1: return "v" + std::to_string(i);
        default: return static_cast<float>(i) + 0.5f;
    }
}

// The receiver has to reap pid with waitpid and close out; nothing here does it on destruction.
struct Child {
    pid_t pid = -1;
    int out = -1;  // read end of its stdout
};

Child SpawnWriter(const std::string& exe, const std::string& store, const std::string& prefix) {
    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child. The copy made on its stdout
    // does not inherit the flag and stays open.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<std::string> args{exe, store, prefix};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must therefore stay alive and unchanged
    // until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Child c;
    // posix_spawn returns the error number itself, which is why rc and not errno goes to strerror.
    int rc = posix_spawn(&c.pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or a read until end of file would never finish even
    // after the child is dead.
    close(fds[1]);
    if (rc != 0) throw std::runtime_error(std::string("posix_spawn failed: ") + std::strerror(rc));
    c.out = fds[0];
    return c;
}

// Reads what is there within `timeout` (or until end of file when it is negative).
void ReadFor(int fd, std::string& buf, std::chrono::microseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char chunk[4096];
    for (;;) {
        // A negative timeout skips the poll and goes straight to blocking reads, which end when no
        // process holds the write end.
        if (timeout.count() >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            // Splits microseconds into seconds and nanoseconds: 1500000 becomes 1 s and 500000000
            // ns.
            timespec ts{static_cast<time_t>(left.count() / 1000000), static_cast<long>(left.count() % 1000000) * 1000};
            pollfd p{fd, POLLIN, 0};
            // A timeout or an interrupting signal loops back to the deadline check, which decides
            // whether to stop.
            if (ppoll(&p, 1, &ts, nullptr) <= 0) continue;
        }
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) return;
        buf.append(chunk, static_cast<std::size_t>(n));
    }
}

// How many writes were acknowledged; the acks must count up from 0 without a gap.
int CountAcks(const std::string& out) {
    std::istringstream in(out);
    std::string line;
    int n = 0;
    // getline sets eof when the text ends before a newline, so "ack 0\nack 1\nac" counts as 2.
    while (std::getline(in, line) && !in.eof()) {  // a line cut short was never acknowledged
        EXPECT_EQ(line, "ack " + std::to_string(n));
        ++n;
    }
    return n;
}

TEST(SqlitePrefStoreKill, EveryAcknowledgedWriteSurvivesKillNine) {
    const std::string writer = std::string(TRUCKLOAD_BINARY_DIR) + "/prefs_writer";
    ASSERT_TRUE(fs::exists(writer)) << writer;
    TempDir dir;
    // All rounds share this file, so each child starts on whatever the killed one before it left
    // behind; the prefix of each round keeps their keys apart.
    const std::string store = (dir.path() / "prefs.db").string();
    constexpr int kRounds = 60;
    // The fixed seed repeats the same waiting times, though where in the child's work a kill lands
    // still varies.
    std::mt19937 rng(20240611);
    // Up to 40 ms: some kills land while the child is still starting or creating the file.
    std::uniform_int_distribution<int> lifeUs(0, 40000);
    std::vector<int> acked;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Child child = SpawnWriter(writer, store, "r" + std::to_string(round));
        std::string out;
        ReadFor(child.out, out, std::chrono::microseconds(lifeUs(rng)));
        kill(child.pid, SIGKILL);
        int status = 0;
        // Reaped before the final read: once the child is gone its write end is closed, so that
        // read gets the remaining acks and then end of file.
        waitpid(child.pid, &status, 0);
        ReadFor(child.out, out, std::chrono::microseconds(-1));  // acks still in the pipe count too
        close(child.out);
        // A writer that crashed or gave up by itself would otherwise pass as a killed one with few
        // acks.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself, status " << status;
        acked.push_back(CountAcks(out));

        // Also checks that a kill leaves a file which opens without a warning and is not set
        // aside.
        auto prefs = OpenClean(store);
        std::size_t total = 0;
        // Goes through the earlier rounds again too, since a later kill or recovery must not lose
        // older writes.
        for (int r = 0; r <= round; ++r) {
            const std::string prefix = "r" + std::to_string(r) + "/";
            for (int i = 0; i < acked[r]; ++i) {
                auto v = prefs->Get(prefix + std::to_string(i));
                ASSERT_TRUE(v && Same(*v, WriterValue(i))) << prefix << i << ": " << Show(v);
            }
            // The write in flight may have landed; none after it can have.
            EXPECT_FALSE(prefs->HasKey(prefix + std::to_string(acked[r] + 1)));
            total += static_cast<std::size_t>(acked[r]);
        }
        EXPECT_GE(prefs->All().size(), total);
        // Each round can add at most one write that landed without its ack being seen. With acks
        // of 5, 0 and 7 after round 2, the store may hold 12 to 15 rows.
        EXPECT_LE(prefs->All().size(), total + static_cast<std::size_t>(round) + 1);
    }
    int withAcks = 0;
    for (int n : acked) withAcks += n > 0;
    ::testing::Test::RecordProperty("rounds_with_acks", withAcks);
    // If each child died before its first ack, the checks above would have had nothing to compare.
    EXPECT_GT(withAcks, 0) << "no round lived long enough to write";
}

}  // namespace

}  // namespace sqlite_pref_store_test
