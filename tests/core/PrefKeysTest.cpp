// The saved state as a fresh install's readers see it, and a key that changes type.
// Both stores the game runs on: memory (tests, no-trace runs) and the file on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/PrefKeys.h"
#include "engine/PrefStore.h"
#include "engine/SqlitePrefStore.h"

namespace pref_keys_test {

namespace {

enum class StoreKind { Memory, Sqlite };

class PrefKeysTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        if (GetParam() == StoreKind::Memory) {
            store = eng::MakeMemoryPrefStore();
        } else {
            dir = std::filesystem::path(::testing::TempDir()) /
                  ("prefkeys-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
            std::filesystem::remove_all(dir);
            store = eng::OpenSqlitePrefStore((dir / "prefs.db").string());
        }
    }
    void TearDown() override {
        store.reset();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    static std::string K(std::string_view k) { return std::string(k); }

    std::unique_ptr<eng::PrefStore> store;
    std::filesystem::path dir;
};

// A fresh install starts at level index 0 with 0 coins, 5 lives, one charge of each
// ability, a full countdown, consent unanswered and the switches not yet written.
TEST_P(PrefKeysTest, FreshInstallReadsTheDefaults) {
    struct IntCase {
        std::string_view key;
        int readDefault;
        int expected;
    };
    const IntCase ints[] = {
        {PrefKeys::TotalLevelPlayer, PrefKeys::kDefaultLevel, 0},
        {PrefKeys::TotalCoinsCounter, 0, 0},
        {PrefKeys::TotalHeart, PrefKeys::kDefaultHearts, 5},
        {PrefKeys::TilesCount, PrefKeys::kDefaultCharges, 1},
        {PrefKeys::HelicopterCount, PrefKeys::kDefaultCharges, 1},
        {PrefKeys::counter, PrefKeys::kDefaultCounter, 1800},
        {PrefKeys::npa, PrefKeys::kDefaultNpa, -1},
        {PrefKeys::AbilityUp, 0, 0},
        {PrefKeys::LevelUp, 0, 0},
    };
    for (const auto& c : ints)
        EXPECT_EQ(store->GetInt(K(c.key), c.readDefault), c.expected) << c.key;
    // The forms without a default: a missing integer is 0, a missing text is empty.
    EXPECT_EQ(store->GetInt(K(PrefKeys::TotalLevelPlayer)), 0);
    for (std::string_view k : {PrefKeys::sound_on, PrefKeys::music_on, PrefKeys::vibration_on, PrefKeys::dateQuit})
        EXPECT_EQ(store->GetString(K(k)), "") << k;
    for (std::string_view k : {PrefKeys::FirstTime, PrefKeys::FirstTime_privacy, PrefKeys::FirstTime_privacy_chk})
        EXPECT_FALSE(store->HasKey(K(k))) << k;
}

// "npa" is first written as text and then as an integer; from then on the integer read
// answers and the text is gone, on disk as in memory.
TEST_P(PrefKeysTest, WriteOfAnotherTypeReplacesTheValue) {
    const std::string npa = K(PrefKeys::npa);
    store->SetString(npa, "1");
    store->SetInt(npa, 1);
    EXPECT_EQ(store->GetInt(npa, PrefKeys::kDefaultNpa), 1);
    EXPECT_EQ(store->GetString(npa, "none"), "none");
    store->SetFloat(npa, 0.0f);
    EXPECT_EQ(store->GetInt(npa, PrefKeys::kDefaultNpa), -1);
    EXPECT_EQ(store->All().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Stores, PrefKeysTest, ::testing::Values(StoreKind::Memory, StoreKind::Sqlite),
                         [](const auto& info) { return info.param == StoreKind::Memory ? "Memory" : "Sqlite"; });

// The table is the one place a key is spelt: a name listed twice would be two meanings
// of one stored value.
TEST(PrefKeysTable, EveryKeyIsListedOnce) {
    std::set<std::string_view> names;
    for (const auto& k : PrefKeys::All()) EXPECT_TRUE(names.insert(k.name).second) << k.name;
    EXPECT_EQ(names.size(), 31u);
}

}  // namespace

}  // namespace pref_keys_test
