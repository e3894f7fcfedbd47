// Services of the engine: seeded random numbers, the log sink, and which engine the static
// facades reach while several exist.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Statics.h"

namespace services_test {

namespace {

std::vector<int> Draws(std::uint32_t seed) {
    eng::EngineConfig config;
    config.seed = seed;
    eng::Engine engine(std::move(config));
    std::vector<int> out;
    for (int i = 0; i < 50; ++i) out.push_back(eng::Random::Range(16, 27));
    for (int i = 0; i < 50; ++i) out.push_back(static_cast<int>(eng::Random::Range(0.0f, 1000.0f)));
    return out;
}

TEST(EngineRandom, SameSeedSameNumbersWithinTheRange) {
    EXPECT_EQ(Draws(7), Draws(7));
    EXPECT_NE(Draws(7), Draws(8));
    std::vector<int> d = Draws(7);
    bool low = false, high = false;
    for (int i = 0; i < 50; ++i) {
        EXPECT_GE(d[i], 16);
        EXPECT_LE(d[i], 26);
        low |= d[i] == 16;
        high |= d[i] == 26;
    }
    EXPECT_TRUE(low && high);
    eng::Engine engine;
    EXPECT_EQ(eng::Random::Range(5, 5), 5);  // an empty range gives its start
    EXPECT_EQ(eng::Random::Range(2.0f, 1.0f), 2.0f);
}

TEST(EngineLog, TakeNewHandsOutEachLineOnce) {
    eng::Engine engine;
    eng::Debug::Log("one");
    engine.Step(1.0 / 60);
    eng::Debug::LogWarning("two");
    std::vector<eng::LogLine> first = engine.log().TakeNew();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].text, "one");
    EXPECT_EQ(first[0].frame, 0);
    EXPECT_EQ(first[1].level, eng::LogLevel::Warning);
    EXPECT_EQ(first[1].frame, 1);
    EXPECT_TRUE(engine.log().TakeNew().empty());
    eng::Debug::LogError("three");
    std::vector<eng::LogLine> second = engine.log().TakeNew();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].text, "three");
    EXPECT_TRUE(engine.log().Contains("one"));
    engine.log().Clear();
    eng::Debug::Log("four");
    ASSERT_EQ(engine.log().TakeNew().size(), 1u);
}

// Engines made and dropped in any order: the facades reach a live one, or none.
TEST(CurrentEngine, FollowsTheLiveEnginesWhateverOrderTheyEndIn) {
    auto first = std::make_unique<eng::Engine>();
    auto second = std::make_unique<eng::Engine>();
    EXPECT_EQ(eng::Engine::CurrentOrNull(), second.get());
    first.reset();
    EXPECT_EQ(eng::Engine::CurrentOrNull(), second.get());
    first = std::make_unique<eng::Engine>();
    second.reset();
    EXPECT_EQ(eng::Engine::CurrentOrNull(), first.get());
    first.reset();
    EXPECT_EQ(eng::Engine::CurrentOrNull(), nullptr);
    eng::Debug::Log("with no engine the line goes to the process sink");
    EXPECT_TRUE(eng::Debug::Sink().Contains("with no engine the line goes to the process sink"));
}

// Handles resolve against the engine being stepped.
TEST(CurrentEngine, SteppingAnEngineMakesItCurrentForItsHooks) {
    eng::Engine a;
    eng::GameObject* inA = a.CreateObject("InA");
    eng::Engine b;
    EXPECT_EQ(eng::Engine::CurrentOrNull(), &b);
    struct Probe : eng::Component {
        eng::Engine* seen = nullptr;
        void Update() override { seen = &eng::Engine::Current(); }
    };
    Probe* p = inA->AddComponent<Probe>();
    a.Step(1.0 / 60);
    a.Step(1.0 / 60);
    EXPECT_EQ(p->seen, &a);
    EXPECT_EQ(eng::Engine::CurrentOrNull(), &b);
}

}  // namespace

namespace {

// The local clock: dates as local seconds, read back as written.
TEST(LocalClock, DatesConvertBothWaysAndOnlyTheOneFormIsRead) {
    struct Case {
        const char* text;
        eng::LocalSeconds seconds;
    };
    const Case cases[] = {
        {"1970-01-01T00:00:00", 0},
        {"1970-01-02T00:00:01", 86401},
        {"2000-02-29T12:34:56", 951827696},  // a leap day of a century leap year
        {"2025-01-06T09:00:00", 1736154000},
        {"9999-12-31T23:59:59", 253402300799},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(eng::ParseLocalDateTime(c.text), c.seconds);
        EXPECT_EQ(eng::FormatLocalDateTime(c.seconds), c.text);
    }
    for (const char* bad : {"1900-02-29T00:00:00", "2025-04-31T00:00:00", "2025-00-10T00:00:00", "2025-13-10T00:00:00",
                            "2025-01-06T09:00", "2025-01-06T09:00:00.5", " 2025-01-06T09:00:00", "10000-01-01T00:00:00"}) {
        EXPECT_FALSE(eng::ParseLocalDateTime(bad)) << bad;
    }
    EXPECT_EQ(eng::FormatLocalDateTime(eng::DefaultClockStart()), "2025-01-06T09:00:00");
}

// With no clock from its host the engine keeps its own: it starts where it is told and
// counts whole seconds of real time, paused or not.
TEST(LocalClock, TheEnginesOwnClockRunsWithRealTime) {
    eng::EngineConfig config;
    config.clockStart = *eng::ParseLocalDateTime("2026-03-29T01:59:58");
    eng::Engine engine(std::move(config));
    EXPECT_EQ(eng::FormatLocalDateTime(eng::Application::LocalNow()), "2026-03-29T01:59:58");
    for (int i = 0; i < 59; ++i) engine.Step(1.0 / 60);
    EXPECT_EQ(eng::FormatLocalDateTime(engine.localNow()), "2026-03-29T01:59:58") << "59 frames are not a second";
    engine.Step(1.0 / 60);
    EXPECT_EQ(eng::FormatLocalDateTime(engine.localNow()), "2026-03-29T01:59:59");
    engine.setTimeScale(0);
    for (int i = 0; i < 60 * 3600; ++i) engine.Step(1.0 / 60);
    // an hour later, with no zone to skip an hour at the change to summer time
    EXPECT_EQ(eng::FormatLocalDateTime(engine.localNow()), "2026-03-29T02:59:59");

    eng::Engine fresh;
    EXPECT_EQ(fresh.localNow(), eng::DefaultClockStart()) << "never the machine's clock";
}

TEST(LocalClock, AHostClockIsReadAsItIs) {
    eng::LocalSeconds wall = 1000;
    eng::EngineConfig config;
    config.localClock = [&] { return wall; };
    eng::Engine engine(std::move(config));
    engine.Step(5.0);
    EXPECT_EQ(engine.localNow(), 1000);
    wall = 4242;
    EXPECT_EQ(eng::Application::LocalNow(), 4242);
}

}  // namespace

}  // namespace services_test
