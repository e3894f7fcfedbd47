// kill -9 through the real game binary while it saves: a win, a purchase (keep playing),
// a multiplied reward and the lives of a retry. Whatever the moment of the kill, the
// saved game opens cleanly afterwards, and each group of values that belong together
// (the lives with their countdown and moment, the level index with its number and
// unlock, the coins, the charges, the feature progress) holds what it held at the end
// of some frame of the same run played to its end: a state the game wrote in one step,
// never half of one. 100 trials a case in CI, up to eight at a time, each a fraction of a
// second; TRUCKLOAD_KILL_TRIALS=N runs N a case.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/headless/Options.h"
#include "core/DateText.h"
#include "core/PrefKeys.h"
#include "engine/LocalClock.h"
#include "engine/SqlitePrefStore.h"
#include "tests/driver/DriverTestUtil.h"
#include "tests/driver/SpawnGame.h"

namespace kill_during_save_test {

namespace {

namespace fs = std::filesystem;
using drivertest::ScratchDir;
using drivertest::WriteFile;

const std::string kScenarios = std::string(TRUCKLOAD_SOURCE_DIR) + "/tests/golden/scenarios/";

// The values the game stores together.
const std::vector<std::pair<const char*, std::vector<std::string_view>>> kGroups{
    {"lives", {PrefKeys::TotalHeart, PrefKeys::counter, PrefKeys::dateQuit}},
    {"level", {PrefKeys::TotalLevelPlayer, PrefKeys::TotalLevelPlayerText, PrefKeys::LevelTesting}},
    {"coins", {PrefKeys::TotalCoinsCounter}},
    {"charges", {PrefKeys::TilesCount, PrefKeys::HelicopterCount}},
    {"progress", {PrefKeys::LevelUp, PrefKeys::AbilityUp}},
};

std::string Show(const std::optional<eng::PrefValue>& v) {
    if (!v) return "-";
    std::ostringstream o;
    std::visit([&](const auto& x) { o << x; }, *v);
    return o.str();
}

// A group's values in one line: "TotalHeart=2 counter=400 dateQuit=".
std::string GroupOf(const std::map<std::string, eng::PrefValue>& all, const std::vector<std::string_view>& keys) {
    std::string out;
    for (std::string_view k : keys) {
        auto it = all.find(std::string(k));
        out += (out.empty() ? "" : " ") + std::string(k) + "=" + Show(it == all.end() ? std::nullopt : std::optional(it->second));
    }
    return out;
}

// A store that notes the values after every change, with the frame it came in.
class Recorder final : public eng::PrefStore {
public:
    explicit Recorder(std::unique_ptr<eng::PrefStore> inner) : inner_(std::move(inner)) {}
    bool HasKey(const std::string& k) const override { return inner_->HasKey(k); }
    std::optional<eng::PrefValue> Get(const std::string& k) const override { return inner_->Get(k); }
    std::map<std::string, eng::PrefValue> All() const override { return inner_->All(); }
    bool Change(const std::function<void(eng::PrefEdit&)>& edit) override {
        bool saved = inner_->Change(edit);
        eng::Engine* e = eng::Engine::CurrentOrNull();
        frames_[e ? e->time().frameCount : -1] = inner_->All();  // the last change of a frame counts
        return saved;
    }
    const std::map<std::int64_t, std::map<std::string, eng::PrefValue>>& frames() const { return frames_; }

private:
    std::unique_ptr<eng::PrefStore> inner_;
    std::map<std::int64_t, std::map<std::string, eng::PrefValue>> frames_;
};

struct Case {
    const char* name;
    int level;
    bool classic;                                  // the lots the golden scenarios were recorded on
    std::string script;                            // file text
    std::function<void(eng::PrefStore&)> prepare;  // the saved game before the run
    const char* focus;                             // the group whose write the kills must straddle
    bool ads = false;                              // ads that fill and pay, in the data folder
};

std::string Scenario(const std::string& name) { return drivertest::ReadFile(kScenarios + name + ".txt"); }

const std::string kFillQueue =
    "settle 5\ntap Car_01\nwait 0.3\ntap Car_02\nwait 0.3\ntap Car_03\nwait 0.3\ntap Car_04\nwait 0.3\nsettle\ntap Car_05\nsettle\n";
const char* const kAds = R"({"network": {"initLatency": 0.1, "formats": {
  "rewarded": {"fillRate": 1, "latency": 0.1, "length": 3, "closeAfter": 1, "rewardAt": 2, "autoCloseAfter": 3},
  "interstitial": {"fillRate": 1, "latency": 0.1, "length": 3, "closeAfter": 1, "autoCloseAfter": 3}}}})";

std::string Key(std::string_view k) { return std::string(k); }

// A saved game past its first start at the level index given, so that only the run's
// own writes change it.
void Started(eng::PrefStore& p, int index) {
    p.SetString(Key(PrefKeys::UnlimitedHeart), Key(PrefKeys::kUnlocked));
    p.SetString(Key(PrefKeys::LevelTesting), Key(PrefKeys::kLocked));
    for (auto k : {PrefKeys::Ability_01, PrefKeys::Ability_02, PrefKeys::Ability_03}) p.SetString(Key(k), Key(PrefKeys::kLocked));
    p.SetInt(Key(PrefKeys::TotalLevelPlayer), index);
    p.SetInt(Key(PrefKeys::TotalLevelPlayerText), index);
}

std::vector<Case> Cases() {
    return {
        {"win", 1, false, Scenario("L1-win"), [](eng::PrefStore& p) { Started(p, 0); }, "level"},
        {"keep_playing", 2, true, kFillQueue + "tap KeepPlaying\nsettle 3\n",
         [](eng::PrefStore& p) {
             Started(p, 1);
             p.SetInt(Key(PrefKeys::TotalCoinsCounter), 500);
         },
         "coins"},
        {"multiplied_reward", 1, false, Scenario("L1-win") + "wait 2\ntap RewardedNextBtn\nwait 4\nsettle 3\n",
         [](eng::PrefStore& p) {
             Started(p, 0);
             p.SetInt(Key(PrefKeys::TotalCoinsCounter), 100);
         },
         "coins", true},
        {"lives_of_a_retry", 2, true, kFillQueue + "tap RetryBtn\nsettle 5\n",
         [](eng::PrefStore& p) {
             Started(p, 1);
             p.SetInt(Key(PrefKeys::TotalHeart), 2);
             p.SetInt(Key(PrefKeys::counter), 1000);
             p.SetString(Key(PrefKeys::dateQuit), datetext::Format(eng::DefaultClockStart() - 600));
         },
         "lives"},
    };
}

int Trials() {
    if (const char* n = std::getenv("TRUCKLOAD_KILL_TRIALS"); n && std::atoi(n) > 0) return std::atoi(n);
    return 100;
}

class KillDuringSave : public ::testing::TestWithParam<Case> {};

TEST_P(KillDuringSave, EveryGroupOfValuesHoldsAStateOfOneStep) {
    const Case& c = GetParam();
    ASSERT_TRUE(fs::exists(drivertest::GameBinary())) << drivertest::GameBinary();
    ScratchDir root("truckload-kill");
    WriteFile(root / "script.txt", c.script);

    // The saved game before the run; each trial starts from a copy of it.
    const std::string before = (root / "before").string();
    fs::create_directories(before);
    if (c.ads) WriteFile(fs::path(before) / "ads.json", kAds);
    c.prepare(*eng::OpenSqlitePrefStore(driver::StoreFileIn(before)));

    driver::DriverOptions o;
    o.headless = true;
    o.level = c.level;
    if (c.classic) o.contentDir = TRUCKLOAD_CLASSIC_CONTENT;
    auto args = [&](const std::string& dir) {
        std::vector<std::string> a{drivertest::GameBinary(), "--headless", "--level", std::to_string(c.level), "--script",
                                   (root / "script.txt").string(), "--data-dir", dir, "--report", "/dev/null"};
        if (c.classic) a.insert(a.end(), {"--content", TRUCKLOAD_CLASSIC_CONTENT});
        return a;
    };
    auto copyBefore = [&](const std::string& dir) {
        fs::create_directories(dir);
        fs::copy(before, dir, fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    };

    // The same run in this process, to the end, noting every group at the end of every
    // frame: the states the game writes in one step.
    std::map<std::string, std::set<std::string>> allowed;
    std::map<std::string, std::string> first, last;
    {
        const std::string dir = (root / "recorded").string();
        copyBefore(dir);
        auto store = std::make_unique<Recorder>(eng::OpenSqlitePrefStore(driver::StoreFileIn(dir)));
        const auto start = store->All();
        Recorder* rec = store.get();
        o.dataDir = dir;
        std::string error;
        auto session = driver::Session::Open(o, std::move(store), &error);
        ASSERT_TRUE(session) << error;
        drivertest::PlayScript(*session, c.script, c.name);
        for (const auto& [name, keys] : kGroups) {
            allowed[name].insert(first[name] = GroupOf(start, keys));
            for (const auto& [frame, values] : rec->frames()) allowed[name].insert(last[name] = GroupOf(values, keys));
        }
        ASSERT_NE(first[c.focus], last[c.focus]) << "the run does not write the " << c.focus;
    }

    // How long a whole run takes here with as many running at once as the trials will
    // be, to spread the kills over it: a slow machine stretches every run alike.
    const std::size_t kAtOnce = std::clamp<std::size_t>(2 * std::thread::hardware_concurrency(), 2, 8);
    std::chrono::microseconds whole{0};
    {
        std::vector<pid_t> pids;
        std::vector<std::chrono::microseconds> took;
        auto t0 = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < kAtOnce; ++i) {
            const std::string dir = (root / ("timing" + std::to_string(i))).string();
            copyBefore(dir);
            pids.push_back(drivertest::SpawnQuiet(args(dir)));
        }
        for (std::size_t i = 0; i < kAtOnce; ++i) {
            ASSERT_EQ(drivertest::WaitFor(pids[i]), 0) << "the script does not run";
            took.push_back(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0));
            auto store = eng::OpenSqlitePrefStore(driver::StoreFileIn((root / ("timing" + std::to_string(i))).string()));
            for (const auto& [name, keys] : kGroups)
                ASSERT_EQ(GroupOf(store->All(), keys), last[name]) << "the binary's run is not the one recorded";
        }
        std::sort(took.begin(), took.end());
        whole = took[took.size() / 2];
    }

    std::vector<std::string_view> focusKeys;
    for (const auto& [name, keys] : kGroups)
        if (std::string(name) == c.focus) focusKeys = keys;
    const int trials = Trials();
    std::mt19937 rng(8);
    std::uniform_int_distribution<long> delay(whole.count() / 10, whole.count() * 19 / 20);
    std::map<std::string, int> seen;  // states of the focus group, and how often
    int finished = 0, started = 0;
    struct Trial {
        std::string dir;
        pid_t pid;
        std::chrono::steady_clock::time_point killAt;
    };
    std::vector<Trial> running;
    while (started < trials || !running.empty()) {
        while (started < trials && running.size() < kAtOnce) {
            std::string dir = (root / ("t" + std::to_string(started++))).string();
            copyBefore(dir);
            running.push_back({dir, drivertest::SpawnQuiet(args(dir)),
                               std::chrono::steady_clock::now() + std::chrono::microseconds(delay(rng))});
        }
        auto next = std::min_element(running.begin(), running.end(),
                                     [](const Trial& a, const Trial& b) { return a.killAt < b.killAt; });
        Trial t = *next;
        running.erase(next);
        std::this_thread::sleep_until(t.killAt);
        kill(t.pid, SIGKILL);
        if (drivertest::WaitFor(t.pid) >= 0) ++finished;
        eng::SqliteOpenReport report;
        auto store = eng::OpenSqlitePrefStore(driver::StoreFileIn(t.dir), &report);
        EXPECT_EQ(report.warning, "") << t.dir;
        EXPECT_FALSE(report.movedAsideTo.has_value());
        const auto all = store->All();
        for (const auto& [name, keys] : kGroups) {
            const std::string got = GroupOf(all, keys);
            EXPECT_TRUE(allowed[name].count(got)) << name << " holds a state no step wrote: " << got;
        }
        ++seen[GroupOf(all, focusKeys)];
        store.reset();
        std::error_code ec;
        fs::remove_all(t.dir, ec);
    }
    ::testing::Test::RecordProperty("trials", trials);
    ::testing::Test::RecordProperty("ran_to_the_end", finished);
    std::printf("kill -9 during %s: %d trials, %d ran to the end first; the %s held:\n", c.name, trials, finished, c.focus);
    for (const auto& [state, n] : seen) std::printf("  %4d  %s\n", n, state.c_str());
    // The kills must land on both sides of the write, or the test shows nothing.
    EXPECT_GT(seen[first[c.focus]], 0) << "no kill came before the write";
    EXPECT_GT(trials - seen[first[c.focus]], 0) << "no kill came after the write";
}

INSTANTIATE_TEST_SUITE_P(Saves, KillDuringSave, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace

}  // namespace kill_during_save_test
