// Small helpers of the driver and scenario tests: a scratch directory that cleans up
// after itself, file reading and writing in one line, raw SQL on a store file, and a
// headless session of a level on an in-memory store.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "app/headless/Driver.h"
#include "engine/PrefStore.h"

namespace drivertest {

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

inline std::string ShippedLevel(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "Level_%02d.json", number);
    return ReadFile(fs::path(TRUCKLOAD_SOURCE_DIR) / "content" / "levels" / name);
}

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
    std::string error;
    auto s = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
    if (!s) throw std::runtime_error(error);
    return s;
}

}  // namespace drivertest
