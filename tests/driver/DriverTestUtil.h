// Small helpers of the driver and scenario tests: a scratch directory that cleans up
// after itself, and file reading and writing in one line.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

}  // namespace drivertest
