// Small helpers of the driver and scenario tests: a scratch directory that cleans up
// after itself, file reading and writing in one line, raw SQL on a store file, a
// headless session of a level on an in-memory store, a script played on a session, and
// a headless run as the binary makes it.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "app/headless/Driver.h"
#include "core/PrefKeys.h"
#include "engine/PrefStore.h"
#include "engine/Ui.h"

namespace drivertest {

// The shipped first level won by its tutorial's order, from the scene's start to rest.
inline constexpr const char* kWinShippedLevel1 =
    "settle 5\ntap Car_01\nsettle\ntap Car_02\nsettle\ntap Car_03\nsettle\ntap Car_04\nsettle\ntap Car_05\nsettle\n"
    "tap Car_06\nsettle\ntap Car_07\nsettle\ntap Car_08\nsettle\ntap Car_09\nsettle\n";

namespace fs = std::filesystem;

class ScratchDir {
public:
    explicit ScratchDir(const char* tag = "truckload-driver") {
        std::string tmpl = (fs::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        root_ = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path operator/(const std::string& name) const { return root_ / name; }
    std::string str() const { return root_.string(); }

private:
    fs::path root_;
};

inline void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Where the shipped level `number` (1-based) lies in the source tree.
inline std::string ShippedLevelFile(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "Level_%02d.json", number);
    return (fs::path(TRUCKLOAD_SOURCE_DIR) / "content" / "levels" / name).string();
}

inline std::string ShippedLevel(int number) { return ReadFile(ShippedLevelFile(number)); }

// The first five levels as the tests were written for them (tests/fixtures/classic): the
// ladder's own first five were remade, and these lots stay as they were.
constexpr int kClassicLevels = 5;

// The content folder a test of level `level` (1-based) plays: the classic lots for the
// first five, else the shipped content (empty).
inline std::string ClassicContentFor(int level) { return level <= kClassicLevels ? TRUCKLOAD_CLASSIC_CONTENT : ""; }

// Where the classic lot `number` lies; past the first five, the shipped level.
inline std::string ClassicLevelFile(int number) {
    if (number > kClassicLevels) return ShippedLevelFile(number);
    char name[32];
    std::snprintf(name, sizeof name, "Level_%02d.json", number);
    return (fs::path(TRUCKLOAD_CLASSIC_CONTENT) / "levels" / name).string();
}

inline std::string ClassicLevel(int number) { return ReadFile(ClassicLevelFile(number)); }

inline std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(nlohmann::json::parse(line));
    return out;
}

// Runs `sql` on the database file `db` as another program would, past the store.
inline void Sql(const std::string& db, const std::string& sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err);
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(h);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// A headless session of level `level` (1-based) on a fresh in-memory store; throws when
// the level is refused.
inline std::unique_ptr<driver::Session> OpenLevel(int level, std::uint32_t seed = 1) {
    driver::DriverOptions o;
    o.headless = true;
    o.level = level;
    o.seed = seed;
    o.contentDir = ClassicContentFor(level);
    std::string error;
    auto s = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
    if (!s) throw std::runtime_error(error);
    return s;
}

// A headless session of the level file `levelFile` played under the stored level index
// `index`, on a fresh in-memory store that `prepare` fills first; the ads settings come
// from `dataDir` when one is given. Throws when the session is refused.
inline std::unique_ptr<driver::Session> OpenAtIndex(int index, const std::string& levelFile,
                                                    const std::function<void(eng::PrefStore&)>& prepare = {},
                                                    const std::string& dataDir = "") {
    auto store = eng::MakeMemoryPrefStore();
    store->SetInt(std::string(PrefKeys::TotalLevelPlayer), index);
    if (prepare) prepare(*store);
    driver::DriverOptions o;
    o.headless = true;
    o.levelFile = levelFile;
    o.dataDir = dataDir;
    std::string error;
    auto s = driver::Session::Open(o, std::move(store), &error);
    if (!s) throw std::runtime_error(error);
    return s;
}

// Plays the lines of `script` on `session`, each of which must be taken (`what` names the
// script in a parse error); the snapshot at its end, with what the whole script logged.
inline nlohmann::json PlayScript(driver::Session& session, const std::string& script, const std::string& what) {
    driver::Script sc = driver::ParseScript(script);
    EXPECT_TRUE(sc.errors.empty()) << sc.Describe(what);
    for (const auto& c : sc.commands) {
        std::string err = session.Execute(c, nullptr);
        EXPECT_TRUE(err.empty()) << "line " << c.line << ": " << err;
    }
    return session.Snapshot();
}

// The button on the object `name`, shown or not; null when there is none.
inline eng::Button* FindButton(eng::Engine& e, const std::string& name) {
    eng::GameObject* g = e.FindIncludingInactive(name);
    return g ? g->GetComponent<eng::Button>() : nullptr;
}

// What a headless run returned and wrote.
struct Outcome {
    int code = -1;
    std::string out, err;
};

// A headless run with the options `o`, playing `script` when one is given.
inline Outcome Headless(driver::DriverOptions o, const std::string& script = "") {
    ScratchDir scratch("truckload-script");
    if (!script.empty()) {
        WriteFile(scratch / "script.txt", script);
        o.script = (scratch / "script.txt").string();
    }
    o.headless = true;
    std::ostringstream out, err;
    Outcome r;
    r.code = driver::RunHeadless(o, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

}  // namespace drivertest
