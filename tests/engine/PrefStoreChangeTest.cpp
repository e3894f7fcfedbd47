// One change of the store: what it reads is the value stored now, also when another copy
// of the game on the same save wrote it since this copy opened the save, and what it sets
// lands together.
#include <gtest/gtest.h>

#include <thread>

#include "engine/SqlitePrefStore.h"
#include "tests/driver/DriverTestUtil.h"

namespace pref_store_change_test {

namespace {

using drivertest::ScratchDir;

void AddCoins(eng::PrefStore& store, int coins) {
    store.Change([&](eng::PrefEdit& e) { e.SetInt("TotalCoinsCounter", e.GetInt("TotalCoinsCounter") + coins); });
}

TEST(PrefStoreChange, ReadsItsOwnWritesAndTellsWhetherAnythingChanges) {
    auto store = eng::MakeMemoryPrefStore();
    store->SetInt("a", 1);
    store->Change([](eng::PrefEdit& e) {
        EXPECT_FALSE(e.Changes());
        e.SetInt("a", 1);
        EXPECT_FALSE(e.Changes()) << "the same value again";
        e.SetString("b", "x");
        EXPECT_TRUE(e.Changes());
        EXPECT_EQ(e.GetString("b"), "x");
        EXPECT_EQ(e.GetInt("b", -1), -1) << "a text is no int";
        EXPECT_TRUE(e.HasKey("b"));
    });
    EXPECT_EQ(store->GetString("b"), "x");
}

// Two copies of the game on one save, each earning coins: the save holds the sum. Each
// copy opened the save before the other wrote, as two games started together do.
TEST(PrefStoreChange, TwoCopiesOnOneSaveAddToEachOthersValues) {
    ScratchDir dir("truckload-change");
    const std::string file = (dir / "prefs.db").string();
    auto a = eng::OpenSqlitePrefStore(file);
    auto b = eng::OpenSqlitePrefStore(file);
    AddCoins(*a, 18);
    AddCoins(*b, 18);
    EXPECT_EQ(b->GetInt("TotalCoinsCounter"), 36);
    AddCoins(*a, 1);
    EXPECT_EQ(a->GetInt("TotalCoinsCounter"), 37);
    EXPECT_EQ(eng::OpenSqlitePrefStore(file)->GetInt("TotalCoinsCounter"), 37);
    // A plain write of another key is seen by the other copy's next change.
    a->SetString("sound_on", "off");
    b->Change([](eng::PrefEdit& e) { EXPECT_EQ(e.GetString("sound_on"), "off"); });
    EXPECT_EQ(b->GetString("sound_on"), "off");
}

// The same, with the two copies' changes racing each other on two threads.
TEST(PrefStoreChange, ChangesRacingOnOneSaveLoseNothing) {
    ScratchDir dir("truckload-change");
    const std::string file = (dir / "prefs.db").string();
    eng::OpenSqlitePrefStore(file)->SetInt("TotalCoinsCounter", 0);
    constexpr int kEach = 150;
    auto earn = [&] {
        auto store = eng::OpenSqlitePrefStore(file);
        for (int i = 0; i < kEach; ++i) AddCoins(*store, 1);
    };
    std::thread one(earn), two(earn);
    one.join();
    two.join();
    EXPECT_EQ(eng::OpenSqlitePrefStore(file)->GetInt("TotalCoinsCounter"), 2 * kEach);
}

}  // namespace

}  // namespace pref_store_change_test
