// Services of the engine: seeded random numbers, the log sink, and which engine the static
// facades reach while several exist.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Statics.h"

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
