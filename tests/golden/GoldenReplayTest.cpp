// Golden replays: recorded reports of scripted and random play that guard the rules.
// A change that keeps play as it is keeps every report byte for byte; a change meant to
// alter play regenerates them (tests/golden/README.md) and says why in its commit.
//
// The scenario scripts under scenarios/ are kept with their whole reports. The random
// runs are kept as one line per seed with a digest of the report, so the data stays
// small; a mismatch writes the script and the report it made next to the build, where
// they can be replayed with the binary and diffed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "app/headless/Driver.h"
#include "scenes/GameView.h"
#include "tests/driver/DriverTestUtil.h"

namespace golden_replay_test {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kGolden = fs::path(TRUCKLOAD_SOURCE_DIR) / "tests" / "golden";
const fs::path kMismatch = fs::path(TRUCKLOAD_BINARY_DIR) / "golden-mismatch";

bool Updating() {
    const char* v = std::getenv("TRUCKLOAD_GOLDEN_UPDATE");
    return v && *v && std::string(v) != "0";
}

std::uint64_t Fnv1a(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string Hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// One game in-process, as the binary plays it with a fresh saved game: every command of
// the script goes through the driver's own Execute, dumps into the report.
class Replay {
public:
    Replay(int level, std::uint32_t seed) {
        driver::DriverOptions o;
        o.headless = true;
        o.level = level;
        o.seed = seed;
        // The replays guard the rules on the classic lots, which never change under them.
        o.contentDir = TRUCKLOAD_CLASSIC_CONTENT;
        std::string error;
        session_ = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
        if (!session_) throw std::runtime_error(error);
    }

    // Runs one script line; a line that fails ends the run as the binary ends it.
    bool Line(const std::string& text) {
        script_ += text + "\n";
        driver::Script s = driver::ParseScript(text + "\n");
        if (!s.errors.empty()) throw std::runtime_error(s.Describe("golden"));
        for (const auto& c : s.commands) {
            std::string e = session_->Execute(c, &report_);
            if (!e.empty()) {
                report_ << session_->Snapshot().dump() << "\n";
                failed_ = true;
                return false;
            }
        }
        return true;
    }

    void RunScript(const std::string& text) {
        driver::Script s = driver::ParseScript(text);
        if (!s.errors.empty()) throw std::runtime_error(s.Describe("golden"));
        script_ = text;
        for (const auto& c : s.commands) {
            std::string e = session_->Execute(c, &report_);
            if (!e.empty()) {
                report_ << session_->Snapshot().dump() << "\n";
                failed_ = true;
                return;
            }
        }
        if (!s.HasDump()) report_ << session_->Snapshot().dump() << "\n";
    }

    driver::Session& session() { return *session_; }
    std::string report() const { return report_.str(); }
    const std::string& script() const { return script_; }
    bool failed() const { return failed_; }

private:
    std::unique_ptr<driver::Session> session_;
    std::ostringstream report_;
    std::string script_;
    bool failed_ = false;
};

// The level number of a scenario file, from its name: "L3-vip-car.txt" is level 3.
int LevelOf(const fs::path& script) {
    std::string n = script.filename().string();
    if (n.size() < 3 || n[0] != 'L') throw std::runtime_error(n + ": a scenario's name starts with L<level>-");
    return std::stoi(n.substr(1));
}

std::vector<std::string> ScenarioNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(kGolden / "scenarios"))
        if (e.path().extension() == ".txt") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteMismatch(const std::string& stem, const std::string& script, const std::string& report) {
    drivertest::WriteFile(kMismatch / (stem + ".txt"), script);
    drivertest::WriteFile(kMismatch / (stem + ".jsonl"), report);
}

class GoldenScenario : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenScenario, ReportIsUnchanged) {
    const std::string stem = GetParam();
    const fs::path script = kGolden / "scenarios" / (stem + ".txt");
    const fs::path expected = kGolden / "scenarios" / (stem + ".jsonl");
    Replay r(LevelOf(script), 1);
    r.RunScript(drivertest::ReadFile(script));
    EXPECT_FALSE(r.failed()) << stem << ": a command failed; the report's last line says where";
    if (Updating()) {
        drivertest::WriteFile(expected, r.report());
        return;
    }
    ASSERT_TRUE(fs::exists(expected)) << stem << ": no golden report; see tests/golden/README.md";
    std::string want = drivertest::ReadFile(expected);
    if (r.report() != want) {
        WriteMismatch(stem, r.script(), r.report());
        // Name the first line that differs, so the failure says where play went another way.
        auto a = drivertest::JsonLines(want), b = drivertest::JsonLines(r.report());
        std::size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        std::string field;
        if (i < a.size() && i < b.size())
            for (auto it = a[i].begin(); it != a[i].end(); ++it)
                if (!b[i].contains(it.key()) || b[i][it.key()] != it.value()) {
                    field = it.key();
                    break;
                }
        ADD_FAILURE() << "scenario " << stem << " (level " << LevelOf(script) << "): report differs from line "
                      << i + 1 << (field.empty() ? "" : ", first at field '" + field + "'") << "; this run's report is "
                      << (kMismatch / (stem + ".jsonl")).string() << ", diff it against " << expected.string();
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, GoldenScenario, ::testing::ValuesIn(ScenarioNames()),
                         [](const auto& info) {
                             std::string n = info.param;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// ---- random play ----

constexpr int kLevels = 5;
constexpr int kSeedsPerLevel = 200;
constexpr int kShards = 4;  // per level, so the runs spread over ctest's jobs
constexpr int kMaxTaps = 60;

// A small generator of our own, so the sequences are the same with every library.
struct SplitMix {
    std::uint64_t s;
    std::uint64_t Next() {
        std::uint64_t z = (s += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
};

struct RandomOutcome {
    std::string line;  // the golden line: seed, taps, how it ended, last frame, digest
    std::string script, report;
};

// After closing any first-time popup: taps on random cars still in the lot or the
// queue (now and then a button of the abilities), each followed by a random wait: none, a
// few frames, up to 1.5 s, or a settle. Ends when the game stops (won or lost), no car is
// left, or after kMaxTaps.
RandomOutcome PlayRandom(int level, std::uint32_t seed) {
    Replay r(level, seed);
    SplitMix rng{(static_cast<std::uint64_t>(level) << 32) ^ seed};
    r.Line("settle 5");
    // A first-time popup (levels 3 and 5) is closed as a player closes it, before play.
    for (const std::string& popup : scenes::FirstTimePopups())
        if (r.session().engine().Find(popup)) r.Line("press " + popup + "Close");
    r.Line("dump");
    std::vector<std::string> cars;
    const json first = drivertest::JsonLines(r.report()).back();
    for (const auto& c : first["cars"]) cars.push_back(c["name"]);
    std::sort(cars.begin(), cars.end());
    eng::Engine& e = r.session().engine();
    int taps = 0;
    while (taps < kMaxTaps && !r.failed() && e.time().timeScale != 0.0) {
        std::vector<std::string> here;
        for (const auto& n : cars)
            if (e.Find(n)) here.push_back(n);
        if (here.empty()) break;
        std::string target;
        if (rng.Below(100) < 6) target = rng.Below(2) ? "TileBtn" : "HelicopterBtn";
        if (target.empty() || !e.Find(target)) target = here[static_cast<std::size_t>(rng.Below(static_cast<int>(here.size())))];
        if (!r.Line("tap " + target)) break;
        ++taps;
        int w = rng.Below(10);
        if (w == 0) {
            // the next tap comes in the very next frame
        } else if (w == 1) {
            r.Line("settle");
        } else {
            char buf[32];
            std::snprintf(buf, sizeof buf, "wait %.2f", 0.05 * (1 + rng.Below(30)));
            r.Line(buf);
        }
        r.Line("dump");
    }
    if (!r.failed()) {
        r.Line("settle");
        r.Line("dump");
    }
    json last = drivertest::JsonLines(r.report()).back();
    std::string end = "open";
    for (const auto& p : last["panels"]) {
        if (p == "LevelComplete") end = "won";
        if (p == "LevelFailed") end = "lost";
    }
    if (r.failed()) end = "error";
    std::ostringstream line;
    line << "seed=" << seed << " taps=" << taps << " end=" << end << " frame=" << last["frame"].get<long long>()
         << " fnv=" << Hex(Fnv1a(r.report()));
    return {line.str(), r.script(), r.report()};
}

fs::path RandomFile(int level) { return kGolden / "random" / ("level_" + std::to_string(level) + ".txt"); }

std::map<std::uint32_t, std::string> ReadRandomFile(int level) {
    std::map<std::uint32_t, std::string> lines;
    std::istringstream in(drivertest::ReadFile(RandomFile(level)));
    for (std::string l; std::getline(in, l);) {
        if (l.empty() || l[0] == '#') continue;
        lines[static_cast<std::uint32_t>(std::stoul(l.substr(5)))] = l;
    }
    return lines;
}

struct Shard {
    int level, shard;
};
void PrintTo(const Shard& s, std::ostream* os) { *os << "level " << s.level << " shard " << s.shard; }

class GoldenRandom : public ::testing::TestWithParam<Shard> {};

TEST_P(GoldenRandom, ReportsAreUnchanged) {
    const Shard p = GetParam();
    auto golden = ReadRandomFile(p.level);
    std::vector<std::string> mismatches;
    for (int seed = 1 + p.shard; seed <= kSeedsPerLevel; seed += kShards) {
        auto s = static_cast<std::uint32_t>(seed);
        RandomOutcome o = PlayRandom(p.level, s);
        if (Updating()) {
            golden[s] = o.line;
            continue;
        }
        auto it = golden.find(s);
        if (it != golden.end() && it->second == o.line) continue;
        std::string stem = "L" + std::to_string(p.level) + "-seed-" + std::to_string(seed);
        WriteMismatch(stem, o.script, o.report);
        ADD_FAILURE() << "level " << p.level << " seed " << seed << ": expected\n  "
                      << (it == golden.end() ? "(no golden line)" : it->second) << "\ngot\n  " << o.line
                      << "\nthis run: " << (kMismatch / (stem + ".txt")).string() << " and its report "
                      << (kMismatch / (stem + ".jsonl")).string() << "; replay it with\n  build/truckload --headless --level "
                      << p.level << " --seed " << seed << " --script " << (kMismatch / (stem + ".txt")).string()
                      << " --data-dir $(mktemp -d)";
        mismatches.push_back(stem);
    }
    if (Updating()) {
        std::ostringstream out;
        out << "# level " << p.level << ": one random run per seed; see tests/golden/README.md\n";
        for (const auto& [seed, line] : golden) out << line << "\n";
        drivertest::WriteFile(RandomFile(p.level), out.str());
    }
}

std::vector<Shard> Shards() {
    std::vector<Shard> v;
    for (int l = 1; l <= kLevels; ++l)
        for (int s = 0; s < kShards; ++s) v.push_back({l, s});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Seeds, GoldenRandom, ::testing::ValuesIn(Shards()), [](const auto& info) {
    return "Level" + std::to_string(info.param.level) + "_Shard" + std::to_string(info.param.shard);
});

}  // namespace

}  // namespace golden_replay_test
