// What a saved game on disk may hold or be, beyond plain damage: text that is not UTF-8,
// a file this run may not write or read, and copies of the game racing to create it.
// None of it may cost the player what they saved.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/PrefStore.h"
#include "engine/SqlitePrefStore.h"
#include "tests/driver/DriverTestUtil.h"

namespace pref_store_faults_test {

namespace {

namespace fs = std::filesystem;

class Scratch {
public:
    Scratch() {
        std::string tmpl = (fs::temp_directory_path() / "truckload-prefs-faults-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
        // Others (the unprivileged user of the tests below) must reach what is inside.
        fs::permissions(path_, fs::perms::all);
    }
    ~Scratch() {
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(path_, ec)) fs::permissions(e.path(), fs::perms::all, ec);
        fs::remove_all(path_, ec);
    }
    fs::path operator/(const std::string& n) const { return path_ / n; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

using drivertest::ReadFile;

void Sql(const fs::path& db, const std::string& sql) { drivertest::Sql(db.string(), sql); }

// A store as the game leaves it: progress, coins and a switch, closed cleanly.
void MakeSave(const fs::path& p) {
    eng::SqliteOpenReport report;
    auto s = eng::OpenSqlitePrefStore(p.string(), &report);
    ASSERT_EQ(report.warning, "");
    s->SetInt("TotalLevelPlayer", 3);
    s->SetInt("TotalCoinsCounter", 750);
    s->SetString("sound_on", "off");
}

std::vector<std::string> Aside(const fs::path& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(e.path().string());
    return out;
}

// ---- text that is not UTF-8 ----

struct BadTextCase {
    const char* what;
    const char* sql;       // a row put into a good store
    const char* key;       // the key that must read as missing
    const char* warnsOf;   // part of the warning
};

const BadTextCase kBadText[] = {
    {"a cut two-byte sequence", "INSERT INTO prefs VALUES('dateQuit', 1, CAST(X'41C3' AS TEXT))", "dateQuit", "'dateQuit'"},
    {"a lone continuation byte", "INSERT INTO prefs VALUES('vibration_on', 1, CAST(X'6F80' AS TEXT))", "vibration_on",
     "'vibration_on'"},
    {"an overlong slash", "INSERT INTO prefs VALUES('music_on', 1, CAST(X'C0AF' AS TEXT))", "music_on", "'music_on'"},
    {"a surrogate", "INSERT INTO prefs VALUES('LevelTesting', 1, CAST(X'EDA080' AS TEXT))", "LevelTesting", "'LevelTesting'"},
    {"past U+10FFFF", "INSERT INTO prefs VALUES('UnlimitedHeart', 1, CAST(X'F4908080' AS TEXT))", "UnlimitedHeart",
     "'UnlimitedHeart'"},
    {"a key that is not UTF-8", "INSERT INTO prefs VALUES(CAST(X'4BFF' AS TEXT), 0, 1)", "K\xFF", "'K\\xFF'"},
};

TEST(PrefStoreFaults, TextThatIsNotUtf8ReadsAsMissingAndTheRestIsKept) {
    for (const BadTextCase& c : kBadText) {
        SCOPED_TRACE(c.what);
        Scratch dir;
        const fs::path p = dir / "prefs.db";
        MakeSave(p);
        Sql(p, c.sql);

        eng::SqliteOpenReport report;
        auto store = eng::OpenSqlitePrefStore(p.string(), &report);
        EXPECT_FALSE(report.movedAsideTo) << "a good store with one bad value is not damaged";
        EXPECT_EQ(report.warning, "");
        EXPECT_FALSE(store->HasKey(c.key));
        ASSERT_EQ(report.valueWarnings.size(), 1u);
        EXPECT_NE(report.valueWarnings[0].find(c.warnsOf), std::string::npos) << report.valueWarnings[0];
        EXPECT_NE(report.valueWarnings[0].find("UTF-8"), std::string::npos) << report.valueWarnings[0];
        EXPECT_EQ(store->GetInt("TotalCoinsCounter"), 750);
        EXPECT_EQ(store->GetInt("TotalLevelPlayer"), 3);

        // The game's next write of the key replaces the bad row for good (the game
        // writes no key that is not UTF-8).
        if (std::string(c.what).find("key") != std::string::npos) continue;
        store->SetString(c.key, "on");
        store.reset();
        eng::SqliteOpenReport again;
        auto reopened = eng::OpenSqlitePrefStore(p.string(), &again);
        EXPECT_TRUE(again.valueWarnings.empty());
        EXPECT_EQ(reopened->GetString(c.key), "on");
    }
}

// ---- a save this run may not write, or not read ----

// Runs `body` as an unprivileged user (root ignores file modes), in a child process when
// the tests run as root. `body` returns "" when all held, else what did not.
std::string AsOrdinaryUser(const std::function<std::string()>& body) {
    if (geteuid() != 0) return body();
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string out;
        if (setgid(65534) != 0 || setuid(65534) != 0) out = "cannot become an ordinary user";
        else out = body();
        if (write(fds[1], out.data(), out.size()) < 0) _exit(2);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed, status " + std::to_string(status) + ": " + out;
    return out;
}

struct ModeCase {
    const char* what;
    fs::perms file;
    fs::perms folder;
    bool valuesRead;  // the saved values are what this run plays with
    const char* warnsOf;
};

const ModeCase kModes[] = {
    {"a read-only file", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, fs::perms::all, true,
     "cannot be written"},
    {"a read-only file in a read-only folder", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
     fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
     true, "cannot be written"},
    {"a file this user may not read", fs::perms::owner_read | fs::perms::owner_write, fs::perms::all, false, "cannot be read"},
};

TEST(PrefStoreFaults, AGoodSaveThatCannotBeWrittenOrReadIsLeftWhereItIs) {
    for (const ModeCase& c : kModes) {
        SCOPED_TRACE(c.what);
        Scratch dir;
        const fs::path folder = dir / "save";
        fs::create_directories(folder);
        const fs::path p = folder / "prefs.db";
        MakeSave(p);
        const std::string bytes = ReadFile(p);
        fs::permissions(p, c.file);
        fs::permissions(folder, c.folder);

        std::string problems = AsOrdinaryUser([&]() -> std::string {
            std::ostringstream bad;
            eng::SqliteOpenReport report;
            auto store = eng::OpenSqlitePrefStore(p.string(), &report);
            if (report.movedAsideTo) bad << "moved aside to " << *report.movedAsideTo << "; ";
            if (report.warning.find(c.warnsOf) == std::string::npos) bad << "warning: " << report.warning << "; ";
            if (report.notice.empty()) bad << "no notice for the player; ";
            int coins = store->GetInt("TotalCoinsCounter", -1);
            if (c.valuesRead && (coins != 750 || store->GetString("sound_on") != "off"))
                bad << "the saved values were not read (coins " << coins << "); ";
            // The run plays on, in memory.
            store->SetInt("TotalCoinsCounter", 10);
            if (store->GetInt("TotalCoinsCounter") != 10) bad << "a write is not read back; ";
            return bad.str();
        });
        EXPECT_EQ(problems, "");
        fs::permissions(folder, fs::perms::all);
        fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_TRUE(Aside(folder).empty());
        EXPECT_EQ(ReadFile(p), bytes) << "the save was changed";
    }
}

TEST(PrefStoreFaults, AReadOnlyFileThatIsNotAStoreIsStillSetAside) {
    Scratch dir;
    const fs::path p = dir / "prefs.db";
    std::ofstream(p, std::ios::binary) << std::string(5000, 'x');
    fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    std::string problems = AsOrdinaryUser([&]() -> std::string {
        eng::SqliteOpenReport report;
        (void)eng::OpenSqlitePrefStore(p.string(), &report);  // opened only to be set aside
        return report.movedAsideTo ? "" : "not moved aside: " + report.warning;
    });
    EXPECT_EQ(problems, "");
}

// ---- first starts at once ----

TEST(PrefStoreFaults, CopiesStartedTogetherOnANewFolderAllGetTheStore) {
    const std::string exe = std::string(TRUCKLOAD_BINARY_DIR) + "/prefs_first_start";
    ASSERT_TRUE(fs::exists(exe)) << exe;
    constexpr int kCopies = 8;
    constexpr int kRounds = 30;
    int failed = 0;
    std::string firstFailure;
    for (int round = 0; round < kRounds; ++round) {
        Scratch dir;
        const std::string store = (dir / "data" / "prefs.db").string();
        std::vector<pid_t> pids;
        const std::string errFile = (dir / "err").string();
        for (int c = 0; c < kCopies; ++c) {
            pid_t pid = fork();
            if (pid == 0) {
                std::freopen(errFile.c_str(), "a", stderr);
                std::string key = "copy" + std::to_string(c);
                execl(exe.c_str(), exe.c_str(), store.c_str(), key.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            pids.push_back(pid);
        }
        for (pid_t pid : pids) {
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
        }
        if (failed && firstFailure.empty()) firstFailure = ReadFile(errFile);
        eng::SqliteOpenReport report;
        auto s = eng::OpenSqlitePrefStore(store, &report);
        EXPECT_EQ(report.warning, "");
        for (int c = 0; c < kCopies; ++c) EXPECT_TRUE(s->HasKey("copy" + std::to_string(c))) << "round " << round << " copy " << c;
    }
    EXPECT_EQ(failed, 0) << "of " << kCopies * kRounds << " first starts; the first said: " << firstFailure;
}

}  // namespace

}  // namespace pref_store_faults_test
