// Lives and their refill: the credit for the time away, the countdown on the real clock,
// the granted life, and the save on leaving. The clock is the engine's own, started at a
// fixed date, so "away" is a stored "dateQuit" that many seconds before it.
#include <gtest/gtest.h>

#include "app/headless/Driver.h"
#include "app/headless/Options.h"
#include "app/headless/Script.h"
#include "core/DateText.h"
#include "core/PrefKeys.h"
#include "engine/LocalClock.h"
#include "engine/SqlitePrefStore.h"
#include "engine/Ui.h"
#include "flow/LifeTimer.h"
#include "flow/LoadLevel.h"
#include "tests/driver/DriverTestUtil.h"

namespace life_timer_test {

namespace {

std::string Key(std::string_view k) { return std::string(k); }

const eng::LocalSeconds kNow = eng::ToLocalSeconds({2026, 3, 1, 12, 0, 0});

struct Lives {
    int hearts;
    int counter;
    std::string dateQuit;  // as stored
};

void Store(eng::PrefStore& store, const Lives& l) {
    store.SetInt(Key(PrefKeys::TotalHeart), l.hearts);
    store.SetInt(Key(PrefKeys::counter), l.counter);
    store.SetString(Key(PrefKeys::dateQuit), l.dateQuit);
}

std::unique_ptr<driver::Session> Open(std::unique_ptr<eng::PrefStore> store, eng::LocalSeconds now = kNow) {
    driver::DriverOptions o;
    o.headless = true;
    o.level = 1;
    o.clockStart = now;
    std::string error;
    auto s = driver::Session::Open(o, std::move(store), &error);
    if (!s) throw std::runtime_error(error);
    return s;
}

std::unique_ptr<driver::Session> Start(const Lives& l) {
    auto store = eng::MakeMemoryPrefStore();
    Store(*store, l);
    return Open(std::move(store));
}

std::string Away(long seconds) { return datetext::Format(kNow - seconds); }

TEST(DateText, WritesAndReadsBackTheSameMomentAndNothingElse) {
    EXPECT_EQ(datetext::Format(eng::ToLocalSeconds({2026, 12, 24, 3, 17, 57})), "12/24/2026 03:17:57");
    EXPECT_EQ(datetext::Parse("12/24/2026 03:17:57"), eng::ToLocalSeconds({2026, 12, 24, 3, 17, 57}));
    EXPECT_EQ(datetext::Parse(datetext::Format(kNow)), kNow);
    for (const char* bad : {"", "yesterday", "02/30/2026 10:00:00", "13/01/2026 10:00:00", "12/24/2026 24:00:00",
                            "12/24/2026 03:17", "12/24/2026T03:17:57", "1/2/2026 03:17:57", " 12/24/2026 03:17:57"})
        EXPECT_FALSE(datetext::Parse(bad)) << bad;
}

// The absence credit. The countdown after a credit is the time left in the interval under
// way: one interval ends `counter` seconds after leaving, each later one 1800 s after that.
TEST(LifeTimerCredit, TimeAwayAddsLivesAndLeavesTheRestOfTheInterval) {
    struct Case {
        const char* what;
        Lives stored;
        int hearts, counter;
        bool dateCleared;
    };
    const Case cases[] = {
        {"away 500 s", {2, 100, Away(500)}, 3, 1400, true},
        {"away 5000 s: two more intervals, full", {2, 100, Away(5000)}, 5, 500, true},
        {"away 5000 s from one life", {1, 100, Away(5000)}, 4, 500, true},
        {"away exactly 100 + 1800 s", {2, 100, Away(1900)}, 4, 1800, true},
        {"away exactly the countdown", {2, 100, Away(100)}, 3, 1800, true},
        {"away less than the countdown", {3, 600, Away(60)}, 3, 540, true},
        {"full: nothing credited, the date kept", {5, 100, Away(5000)}, 5, 100, false},
        {"clock set back: nothing credited", {2, 100, datetext::Format(kNow + 3600)}, 2, 100, true},
        {"a date that is no date: nothing credited", {2, 100, "sometime last week"}, 2, 100, true},
        {"a granted life while full: read as full", {6, 1800, ""}, 5, 1800, true},
        {"fewer than none: none", {-4, 1800, ""}, 0, 1800, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = Start(c.stored);
        LifeTimer* t = LifeTimer::instance;
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Heart, c.hearts);
        // The countdown may have stepped once by the first frame; read the credit.
        EXPECT_NEAR(t->counter, c.counter, 1);
        eng::PrefStore& p = s->engine().prefs();
        EXPECT_EQ(p.GetString(Key(PrefKeys::dateQuit)).empty(), c.dateCleared);
        // A credit is stored as it is made, with its countdown; the date goes with it.
        const bool credited = c.stored.hearts < 5 && !c.stored.dateQuit.empty();
        EXPECT_EQ(p.GetInt(Key(PrefKeys::TotalHeart)), credited ? c.hearts : c.stored.hearts);
        if (credited) {
            EXPECT_EQ(p.GetInt(Key(PrefKeys::counter)), c.counter);
        }
    }
    // A date that is no date says so.
    auto s = Start({2, 100, "sometime last week"});
    bool warned = false;
    for (const auto& l : s->engine().log().Lines())
        warned = warned || (l.level == eng::LogLevel::Warning && l.text.find("sometime last week") != std::string::npos);
    EXPECT_TRUE(warned);
}

// Out of lives, away an hour: two lives come back. The app is then closed without a retry
// or a level change; the next start still has them, and so does the one after.
TEST(LifeTimerCredit, TheCreditOutlivesASessionThatEndsWithoutLeavingTheLevel) {
    drivertest::ScratchDir dir("truckload-lives");
    const std::string file = driver::StoreFileIn(dir.str());
    {
        auto store = eng::OpenSqlitePrefStore(file);
        Store(*store, {0, 1800, Away(3600)});
        store->SetString(Key(PrefKeys::UnlimitedHeart), Key(PrefKeys::kLocked));  // the lives gate is on
    }
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto s = Open(eng::OpenSqlitePrefStore(file), kNow + 60 * run);
        s->Run(0.5);
        ASSERT_TRUE(LifeTimer::instance);
        EXPECT_EQ(LifeTimer::instance->Heart, 2);
        EXPECT_FALSE(s->engine().Find("LivesOver")) << "the credited lives were lost";
        EXPECT_TRUE(LoadLevel::instance->levelObject());
    }  // each session closed as the app is: nothing saved on the way out
    auto store = eng::OpenSqlitePrefStore(file);
    EXPECT_EQ(store->GetInt(Key(PrefKeys::TotalHeart)), 2);
    EXPECT_EQ(store->GetInt(Key(PrefKeys::counter)), 1800);
    EXPECT_EQ(store->GetString(Key(PrefKeys::dateQuit), "?"), "");
}

TEST(LifeTimerCountdown, ShowsMinutesAndSecondsAndAddsTheLifeAtZero) {
    EXPECT_EQ(LifeTimer::CountdownText(1799), "29:59");
    EXPECT_EQ(LifeTimer::CountdownText(599), "09:59");
    EXPECT_EQ(LifeTimer::CountdownText(5), "00:05");
    EXPECT_EQ(LifeTimer::CountdownText(0), "00:00");
    EXPECT_EQ(LifeTimer::CountdownText(-7), "00:00");

    // From 1800 the first step shows 29:59.
    auto s = Start({4, 1800, ""});
    LifeTimer* t = LifeTimer::instance;
    s->Step();
    EXPECT_EQ(t->TextCounter->text, "29:59");
    s->Run(1.0);
    EXPECT_EQ(t->TextCounter->text, "29:58");

    // With 4 lives and 1 s to go: 00:00 and the fifth life in the same step, then FULL.
    s = Start({4, 1, ""});
    t = LifeTimer::instance;
    s->Step();
    EXPECT_EQ(t->Heart, 5);
    EXPECT_EQ(t->TextCounter->text, "FULL");
    EXPECT_EQ(s->engine().prefs().GetInt(Key(PrefKeys::TotalHeart)), 5);
    EXPECT_FALSE(t->counting());

    // With 2 lives a completed interval adds one and starts the next at 1800.
    s = Start({2, 2, ""});
    t = LifeTimer::instance;
    s->Run(2.05);
    EXPECT_EQ(t->Heart, 3);
    EXPECT_NEAR(t->counter, 1800, 1);
    EXPECT_TRUE(t->counting());
}

// Lives credited for the time away are in hand before they are stored; a refill that
// completes, or a granted life, counts on from them.
TEST(LifeTimerCountdown, ARefillOrAGrantAfterACreditKeepsTheCreditedLives) {
    // 1 life stored, away long enough for two more and 2 s short of a third.
    auto s = Start({1, 100, Away(100 + 1800 + 1798)});
    LifeTimer* t = LifeTimer::instance;
    ASSERT_EQ(t->Heart, 3);
    ASSERT_EQ(t->counter, 2);
    s->Run(2.05);
    EXPECT_EQ(t->Heart, 4);
    EXPECT_EQ(s->engine().prefs().GetInt(Key(PrefKeys::TotalHeart)), 4);

    s = Start({1, 100, Away(500)});
    ASSERT_EQ(LifeTimer::instance->Heart, 2);
    LifeTimer::instance->IncreaseHeart();
    EXPECT_EQ(s->engine().prefs().GetInt(Key(PrefKeys::TotalHeart)), 3);
    s->Run(2.2);
    EXPECT_EQ(LifeTimer::instance->Heart, 3);
}

TEST(LifeTimerCountdown, ARefillWhileOutOfLivesStartsTheLevel) {
    auto store = eng::MakeMemoryPrefStore();
    store->SetString(Key(PrefKeys::UnlimitedHeart), "locked");
    store->SetInt(Key(PrefKeys::TotalHeart), 0);
    store->SetInt(Key(PrefKeys::counter), 3);
    driver::DriverOptions o;
    o.headless = true;
    o.level = 1;
    std::string error;
    auto s = driver::Session::Open(o, std::move(store), &error);
    ASSERT_TRUE(s) << error;
    s->Run(1.0);
    ASSERT_TRUE(s->engine().Find("LivesOver"));
    EXPECT_FALSE(LoadLevel::instance->levelObject());
    s->Run(5.0);  // the life comes after 3 s, then 2 s of the loading overlay
    s->Settle(3);
    ASSERT_TRUE(LoadLevel::instance);
    EXPECT_TRUE(LoadLevel::instance->levelObject());
    EXPECT_FALSE(s->engine().Find("LivesOver"));
    EXPECT_EQ(LifeTimer::instance->Heart, 1);
}

TEST(LifeTimerCountdown, ACountdownStartedAtNothingEndsInItsFirstStep) {
    // A stored countdown of 0 (or below) with lives missing.
    for (int stored : {0, -40}) {
        auto s = Start({3, stored, ""});
        LifeTimer* t = LifeTimer::instance;
        s->Run(1.1);
        t->counter = 0;  // as an absence credit of an older build could leave it
        t->ReduceTime();
        EXPECT_EQ(t->Heart, 4) << "the life is added at once, not never";
        EXPECT_EQ(t->counter, 1800);
    }
}

// A lost level takes no life, so with all five in hand the banner stays full: no
// countdown towards a sixth, neither over the loading overlay nor in the level after it.
TEST(LifeTimerCountdown, ARetryWithFullLivesStaysFullWithNoCountdown) {
    auto store = eng::MakeMemoryPrefStore();
    store->SetInt(Key(PrefKeys::TotalHeart), 5);
    driver::DriverOptions o;
    o.headless = true;
    o.level = 2;
    o.contentDir = TRUCKLOAD_CLASSIC_CONTENT;
    std::string error;
    auto s = driver::Session::Open(o, std::move(store), &error);
    ASSERT_TRUE(s) << error;
    auto play = [&](const char* script) {
        driver::Script sc = driver::ParseScript(script);
        for (const auto& c : sc.commands) ASSERT_EQ(s->Execute(c, nullptr), "") << c.line;
    };
    play("settle 5\ntap Car_01\nwait 0.3\ntap Car_02\nwait 0.3\ntap Car_03\nwait 0.3\ntap Car_04\n"
         "wait 0.3\nsettle\ntap Car_05\nsettle\ntap RetryBtn\nwait 1.5\n");
    for (const char* when : {"over the overlay", "in the level after it"}) {
        SCOPED_TRACE(when);
        LifeTimer* t = LifeTimer::instance;
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Heart, 5);
        EXPECT_EQ(t->TextCounter->text, "FULL");
        EXPECT_EQ(t->HeartTextCounter->text, "5");
        EXPECT_FALSE(t->counting());
        play("wait 3\n");
    }
    EXPECT_EQ(s->engine().prefs().GetInt(Key(PrefKeys::TotalHeart)), 5);
}

TEST(LifeTimerCountdown, RunsOnRealTimeWhileTheGameIsPaused) {
    auto s = Start({3, 10, ""});
    LifeTimer* t = LifeTimer::instance;
    s->engine().setTimeScale(0.0);
    s->Run(10.05);
    EXPECT_EQ(t->Heart, 4);
}

TEST(LifeTimerLeaving, QuitAndReloadSavesTheLivesAndTheMomentAndTheNextSceneCreditsIt) {
    auto s = Start({2, 100, ""});
    LifeTimer::instance->QuitAndReload();
    eng::PrefStore& p = s->engine().prefs();
    EXPECT_EQ(p.GetInt(Key(PrefKeys::TotalHeart)), 2);
    EXPECT_NEAR(p.GetInt(Key(PrefKeys::counter)), 100, 1);
    EXPECT_EQ(datetext::Parse(p.GetString(Key(PrefKeys::dateQuit))), s->engine().localNow());
    // 2 s of overlay later the new scene has credited those 2 s.
    s->Run(2.2);
    ASSERT_TRUE(LifeTimer::instance);
    EXPECT_NEAR(LifeTimer::instance->counter, 100 - 2 - 2, 2);
    EXPECT_EQ(p.GetString(Key(PrefKeys::dateQuit)), "");
}

// The grant reloads the level; the countdown run meanwhile goes with the life, or the
// next scene would start it again from the value stored before.
TEST(LifeTimerLeaving, AGrantedLifeIsStoredWithTheCountdownAndReloadsTheLevel) {
    auto s = Start({3, 900, ""});
    eng::Ref<LoadLevel> before(LoadLevel::instance.get());
    s->Run(10.05);
    const int left = LifeTimer::instance->counter;
    ASSERT_NEAR(left, 890, 1);
    LifeTimer::instance->IncreaseHeart();
    eng::PrefStore& p = s->engine().prefs();
    EXPECT_EQ(p.GetInt(Key(PrefKeys::TotalHeart)), 4);
    EXPECT_EQ(p.GetInt(Key(PrefKeys::counter)), left);
    EXPECT_EQ(datetext::Parse(p.GetString(Key(PrefKeys::dateQuit))), s->engine().localNow());
    s->Run(2.2);
    EXPECT_FALSE(before);
    EXPECT_EQ(LifeTimer::instance->Heart, 4);
    EXPECT_NEAR(LifeTimer::instance->counter, left - 2, 1);
}

// The developer key does what a lost level does: the countdown goes on from where it is
// while lives are missing, and with all of them in hand nothing counts.
TEST(LifeTimerKeys, KeyMRestartsTheCountdownAsALostLevelDoes) {
    auto s = Start({3, 600, ""});
    s->Run(1.05);
    s->Key('m');
    EXPECT_TRUE(LifeTimer::instance->counting());
    EXPECT_EQ(LifeTimer::instance->TextCounter->text, "09:57");
    s = Start({5, 1800, ""});
    s->Key('m');
    EXPECT_FALSE(LifeTimer::instance->counting());
    EXPECT_EQ(LifeTimer::instance->TextCounter->text, "FULL");
}

}  // namespace

}  // namespace life_timer_test
