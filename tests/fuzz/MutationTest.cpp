// The fuzzers' entry points on seeded mutations of the files the game ships, in the
// ordinary suite: a few thousand inputs each, so that a regression shows in CI without
// clang. The mutations are the kinds of damage that found faults before: flipped and
// cut bytes, repeated pieces, numbers too large for a double, a byte-order mark, a key
// given twice, bytes that are not UTF-8. TRUCKLOAD_MUTATIONS=N runs N of each instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzEntries.h"

namespace mutation_test {

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> FilesIn(const fs::path& dir, const std::string& ext) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ext) out.push_back(ReadFile(e.path()));
    std::sort(out.begin(), out.end());
    return out;
}

const fs::path kSource = TRUCKLOAD_SOURCE_DIR;

// Pieces of text that broke readers before, or are near a limit.
const std::vector<std::string> kTokens = {
    "1e999", "-1e999", "2147483648", "-2147483649", "18446744073709551615", "1e-40", "0", "-0", "0.5", "NaN",
    "null", "true", "\"\"", "\"\":1,", "{", "}", "[", "]", ",", ":", "\"\xFF\"", "\"\xC3\"", "\xEF\xBB\xBF",
    "\"name\":\"A\",", "\"color\":\"Red\",", "\"format\":1,", "\n", "\r\n", "#", "wait ", "settle ", "tap ", "press ",
    "key escape", "load 1", "dump", "wait 86401", "wait -1", "wait inf",
};

std::string Mutate(std::string s, std::mt19937& rng) {
    auto pick = [&](std::size_t n) { return n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(rng) : 0; };
    int ops = 1 + static_cast<int>(pick(4));
    for (int i = 0; i < ops; ++i) {
        std::size_t at = pick(s.size() + 1);
        switch (pick(7)) {
            case 0:  // flip a byte
                if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1 << pick(8));
                break;
            case 1:  // a random byte in
                s.insert(at, 1, static_cast<char>(pick(256)));
                break;
            case 2: {  // cut a piece out
                std::size_t n = std::min(s.size() - std::min(at, s.size()), pick(64) + 1);
                s.erase(std::min(at, s.size()), n);
                break;
            }
            case 3: {  // repeat a piece (a key twice, a line twice)
                if (s.empty()) break;
                std::size_t from = pick(s.size());
                std::size_t n = std::min(s.size() - from, pick(48) + 1);
                s.insert(at, s.substr(from, n));
                break;
            }
            case 4:  // a token in
                s.insert(at, kTokens[pick(kTokens.size())]);
                break;
            case 5: {  // a number replaced by a token
                std::size_t d = s.find_first_of("0123456789", at);
                if (d == std::string::npos) break;
                std::size_t e = s.find_first_not_of("0123456789.eE-+", d);
                s.replace(d, (e == std::string::npos ? s.size() : e) - d, kTokens[pick(10)]);
                break;
            }
            default:  // cut the end
                s.resize(at);
                break;
        }
    }
    return s;
}

// An input for a failure message: printable bytes as they are, the rest escaped, cut short.
std::string Printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s.substr(0, 600)) {
        if (c == '\n') out += "\\n";
        else if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
        else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return s.size() > 600 ? out + "..." : out;
}

int Mutations(int fallback) {
    if (const char* n = std::getenv("TRUCKLOAD_MUTATIONS"); n && std::atoi(n) > 0) return std::atoi(n);
    return fallback;
}

using Entry = std::function<std::string(const std::uint8_t*, std::size_t)>;

// Runs `count` mutations of the seeds through `entry`; the first few failures are reported
// with the input that caused them.
void Drive(const char* name, const Entry& entry, const std::vector<std::string>& seeds, int count, unsigned seed) {
    ASSERT_FALSE(seeds.empty());
    std::mt19937 rng(seed);
    int failures = 0;
    auto start = std::chrono::steady_clock::now();
    for (const std::string& s : seeds) {
        std::string why = entry(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
        EXPECT_EQ(why, "") << name << ": an unmutated seed";
    }
    for (int i = 0; i < count && failures < 5; ++i) {
        std::string input = Mutate(seeds[static_cast<std::size_t>(i) % seeds.size()], rng);
        std::string why;
        try {
            why = entry(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        } catch (const std::exception& e) {
            why = std::string("threw: ") + e.what();
        }
        if (!why.empty()) {
            ++failures;
            ADD_FAILURE() << name << " mutation " << i << " (seed " << seed << "): " << why << "\ninput ("
                          << input.size() << " bytes): " << Printable(input);
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::testing::Test::RecordProperty(std::string(name) + "_inputs", count);
    ::testing::Test::RecordProperty(std::string(name) + "_ms", static_cast<int>(seconds * 1000));
}

TEST(Mutation, LevelChecker) {
    auto seeds = FilesIn(kSource / "content" / "levels", ".json");
    Drive("level", fuzzentry::Level, seeds, Mutations(3000), 1);
}

TEST(Mutation, ConfigReader) {
    Drive("config", fuzzentry::Config, {ReadFile(kSource / "content" / "config.json")}, Mutations(3000), 2);
}

TEST(Mutation, ScriptReader) {
    auto seeds = FilesIn(kSource / "tests" / "golden" / "scenarios", ".txt");
    Drive("script", fuzzentry::Script, seeds, Mutations(3000), 3);
}

// Rows the game writes, and a few it never would, as seeds for the store's reading.
std::vector<std::string> StoreSeeds() {
    using fuzzentry::Row;
    std::vector<std::vector<Row>> sets = {
        {{"TotalLevelPlayer", 0, 1, std::string("\x00\x00\x00\x05", 4)}, {"sound_on", 1, 3, "on"}, {"gamecompleted", 2, 2, std::string(8, '\0')}},
        {{"dateQuit", 1, 3, "12/24/2026 3:04:05 AM"}, {"TotalCoinsCounter", 0, 1, "\x01\x90"}, {"npa", 0, 1, "\x01"}},
        {{"LevelTesting", 1, 3, "Unlocked"}, {"counter", 0, 4, "blob"}, {"music_on", 1, 5, ""}},
        {{"sound_on", 1, 3, "o\xFFn"}, {"K\xC3", 0, 1, "\x07"}},
    };
    std::vector<std::string> out;
    for (const auto& rows : sets) {
        auto bytes = fuzzentry::StoreRows(rows);
        out.emplace_back(bytes.begin(), bytes.end());
    }
    return out;
}

TEST(Mutation, StoreValueReading) {
    Drive("store rows", fuzzentry::StoreValues, StoreSeeds(), Mutations(1500), 4);
}

}  // namespace

}  // namespace mutation_test
