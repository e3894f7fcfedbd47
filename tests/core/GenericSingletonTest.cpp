// One component of a kind for the whole run: made on demand, kept across scene loads,
// and a second copy brought by a scene loaded again removes its whole object.
#include <gtest/gtest.h>

#include "core/GenericSingletonClass.h"
#include "engine/Engine.h"
#include "engine/Statics.h"

namespace generic_singleton_test {

namespace {

class Service : public GenericSingletonClass<Service> {
public:
    static constexpr const char* kSingletonName = "Service";
    static inline int setUps = 0;  // how many copies went past the base's check
    int setting = 0;               // a value a scene would give it

    void Awake() override {
        GenericSingletonClass::Awake();
        if (isDuplicate()) return;
        ++setUps;
    }
};

class Marker : public eng::Component {};

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override { Service::setUps = 0; }
    // Scene 0 holds the service's object, with a second component and a child.
    void RegisterServiceScene(int index, int setting) {
        engine.RegisterScene(index, {"scene" + std::to_string(index), [setting](eng::Engine& e) {
                                         eng::GameObject* g = e.CreateObject("ServiceHolder");
                                         g->AddComponent<Marker>();
                                         e.CreateObject("Child", g);
                                         g->AddComponent<Service>()->setting = setting;
                                     }});
    }
    int Count() const { return static_cast<int>(engine.FindObjectsOfType<Service>().size()); }
    eng::Engine engine;
};

TEST_F(SingletonTest, InstanceOnDemandMakesAnObjectNamedAfterTheTypeOnce) {
    Service* made = Service::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject()->name, "Service");
    EXPECT_EQ(Service::Instance(), made);
    engine.Step(1.0 / 60);
    EXPECT_EQ(Service::Instance(), made);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Service::setUps, 1);
}

TEST_F(SingletonTest, SecondCopyInAReloadedSceneTakesItsWholeObjectAndTheFirstStays) {
    RegisterServiceScene(0, 7);
    engine.RegisterScene(1, {"other", [](eng::Engine& e) { e.CreateObject("Level"); }});
    engine.LoadSceneImmediate(0);
    Service* first = Service::Instance();
    ASSERT_EQ(first->setting, 7);

    engine.LoadScene(1);
    engine.Step(1.0 / 60);
    EXPECT_EQ(Service::Instance(), first) << "kept across the load";

    engine.LoadScene(0);  // brings a second holder, with its marker and child
    engine.Step(1.0 / 60);
    engine.Step(1.0 / 60);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Service::Instance(), first);
    EXPECT_EQ(Service::setUps, 1) << "the copy stopped after the base's check";
    // Only the first holder is left: the copy's other component and child went with it.
    EXPECT_EQ(engine.FindObjectsOfType<Marker>().size(), 1u);
    int children = 0;
    for (eng::GameObject* g : engine.AllObjects()) children += g->name == "Child";
    EXPECT_EQ(children, 1);
}

TEST_F(SingletonTest, DestroyedInstanceCountsAsNoneAndAFreshOneIsMade) {
    Service* first = Service::Instance();
    first->setting = 3;
    eng::Destroy(first->gameObject());
    // Already on its way out within this frame: a waking copy may take over.
    Service* second = Service::Instance();
    EXPECT_NE(second, first);
    engine.Step(1.0 / 60);
    EXPECT_EQ(Service::Instance(), second);
    EXPECT_EQ(second->setting, 0) << "made on demand, without the scene's settings";
    EXPECT_EQ(Count(), 1);
}

// Handles name engine slots; a new engine reuses them, so the old registration must go.
TEST(SingletonLifetime, NewEngineForgetsTheOldInstance) {
    {
        eng::Engine first;
        Service::Instance()->setting = 5;
    }
    eng::Engine second;
    second.CreateObject("Unrelated")->AddComponent<Marker>();
    Service* fresh = Service::Instance();
    EXPECT_EQ(fresh->setting, 0);
    EXPECT_EQ(fresh->gameObject()->name, "Service");
}

}  // namespace

}  // namespace generic_singleton_test
