// kill -9 through the real game binary while it wins a level: whatever the moment of the
// kill, the saved game opens cleanly afterwards and holds the level index from before the
// win or the one after it, never anything else. 200 trials in CI, up to eight at a time, each a
// fraction of a second; TRUCKLOAD_KILL_TRIALS=N runs N.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/headless/Options.h"
#include "core/PrefKeys.h"
#include "engine/SqlitePrefStore.h"
#include "tests/driver/DriverTestUtil.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using drivertest::ScratchDir;

const std::string kExe = std::string(TRUCKLOAD_BINARY_DIR) + "/truckload";
const std::string kWin = std::string(TRUCKLOAD_SOURCE_DIR) + "/tests/golden/scenarios/L1-win.txt";

pid_t Spawn(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("posix_spawn failed");
    return pid;
}

std::vector<std::string> WinRun(const std::string& dataDir) {
    return {kExe, "--headless", "--level", "1", "--script", kWin, "--data-dir", dataDir, "--report", "/dev/null"};
}

int Trials() {
    if (const char* n = std::getenv("TRUCKLOAD_KILL_TRIALS"); n && std::atoi(n) > 0) return std::atoi(n);
    return 200;
}

TEST(KillDuringWin, TheStoredLevelIsTheOldOrTheNewOne) {
    ASSERT_TRUE(fs::exists(kExe)) << kExe;
    ScratchDir root("truckload-kill");
    const std::string key(PrefKeys::TotalLevelPlayer);

    // How long a whole win takes here with as many running at once as the trials will be,
    // to spread the kills over it: a slow machine stretches every run alike.
    const std::size_t kAtOnce = std::clamp<std::size_t>(2 * std::thread::hardware_concurrency(), 2, 8);
    std::chrono::microseconds whole{0};
    {
        std::vector<pid_t> pids;
        std::vector<std::chrono::microseconds> took;
        auto t0 = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < kAtOnce; ++i) pids.push_back(Spawn(WinRun((root / ("timing" + std::to_string(i))).string())));
        for (std::size_t i = 0; i < kAtOnce; ++i) {
            int status = 0;
            waitpid(pids[i], &status, 0);
            took.push_back(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0));
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the winning script does not run";
            ASSERT_EQ(eng::OpenSqlitePrefStore(driver::StoreFileIn((root / ("timing" + std::to_string(i))).string()))->GetInt(key, -1), 1)
                << "the script does not win level 1";
        }
        std::sort(took.begin(), took.end());
        whole = took[took.size() / 2];
    }

    // The saved game before the win: level index 0, as a first run leaves it. Each trial
    // starts from a copy of it.
    const std::string before = (root / "before").string();
    eng::OpenSqlitePrefStore(driver::StoreFileIn(before))->SetInt(key, 0);

    const int trials = Trials();
    std::mt19937 rng(8);
    // Most of a run is starting up and playing up to the win; its last part is the write.
    std::uniform_int_distribution<long> delay(whole.count() / 6, whole.count() * 5 / 6);
    int oldIndex = 0, newIndex = 0, finished = 0, started = 0;
    struct Trial {
        std::string dir;
        pid_t pid;
        std::chrono::steady_clock::time_point killAt;
    };
    std::vector<Trial> running;
    while (started < trials || !running.empty()) {
        while (started < trials && running.size() < kAtOnce) {
            std::string dir = (root / ("t" + std::to_string(started++))).string();
            fs::create_directories(dir);
            fs::copy_file(driver::StoreFileIn(before), driver::StoreFileIn(dir));
            running.push_back({dir, Spawn(WinRun(dir)), std::chrono::steady_clock::now() + std::chrono::microseconds(delay(rng))});
        }
        auto next = std::min_element(running.begin(), running.end(),
                                     [](const Trial& a, const Trial& b) { return a.killAt < b.killAt; });
        Trial t = *next;
        running.erase(next);
        std::this_thread::sleep_until(t.killAt);
        kill(t.pid, SIGKILL);
        int status = 0;
        waitpid(t.pid, &status, 0);
        if (WIFEXITED(status)) ++finished;
        eng::SqliteOpenReport report;
        auto store = eng::OpenSqlitePrefStore(driver::StoreFileIn(t.dir), &report);
        EXPECT_EQ(report.warning, "") << t.dir;
        EXPECT_FALSE(report.movedAsideTo.has_value());
        int stored = store->GetInt(key, -1);
        EXPECT_TRUE(stored == 0 || stored == 1) << t.dir << ": stored " << stored;
        (stored == 1 ? newIndex : oldIndex)++;
        store.reset();
        std::error_code ec;
        fs::remove_all(t.dir, ec);
    }
    ::testing::Test::RecordProperty("trials", trials);
    ::testing::Test::RecordProperty("old_index", oldIndex);
    ::testing::Test::RecordProperty("new_index", newIndex);
    ::testing::Test::RecordProperty("ran_to_the_end", finished);
    std::printf("kill -9 during a win: %d trials, %d kept the old index, %d the new one, %d ran to the end first\n", trials,
                oldIndex, newIndex, finished);
    // The kills must land on both sides of the win's write, or the test shows nothing.
    EXPECT_GT(oldIndex, 0);
    EXPECT_GT(newIndex, 0);
}

}  // namespace
