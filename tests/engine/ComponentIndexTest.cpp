// Finding components by type: the per-type index must answer exactly what a look at every
// component would, in creation order, across everything that makes, ends, hides or moves
// components between the asks: Instantiate and Destroy (before and after the sweep at the
// end of the frame), single components removed while their slot is reused, activation and
// the enabled switch, a component made in another's hook, derived classes asked for under
// their base before and after the derived one is asked for, and scene loads with kept
// objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace component_index_test {

namespace {

int g_made = 0;  // creation order, as the engine numbers it (made and added at once)

class Base : public eng::Component {
public:
    Base() : serial(++g_made) {}
    int serial;
};
class Derived : public Base {};
class Other : public eng::Component {
public:
    Other() : serial(++g_made) {}
    int serial;
    std::function<void(Other&)> onDestroy;
    void OnDestroy() override {
        if (onDestroy) onDestroy(*this);
    }
};

// What a look at every live component answers.
template <class T>
std::vector<T*> Walk(const eng::Engine& e, bool includeInactive) {
    std::vector<T*> out;
    for (eng::GameObject* g : e.AllObjects()) {
        if (g->destroyPending()) continue;
        for (const auto& c : g->components())
            if (auto* t = dynamic_cast<T*>(c.get()))
                if (!t->removed() && (includeInactive || t->isActiveAndEnabled())) out.push_back(t);
    }
    std::sort(out.begin(), out.end(), [](T* a, T* b) { return a->serial < b->serial; });
    return out;
}

class ComponentIndexTest : public ::testing::Test {
protected:
    // Every ask, both ways, against the walk.
    void ExpectExact(const std::string& when) {
        for (bool inactive : {false, true}) {
            Same<Base>(when, inactive);
            Same<Derived>(when, inactive);
            Same<Other>(when, inactive);
        }
    }
    template <class T>
    void Same(const std::string& when, bool inactive) {
        std::vector<T*> want = Walk<T>(engine, inactive);
        EXPECT_EQ(engine.FindObjectsOfType<T>(inactive), want) << when << (inactive ? " (inactive too)" : "");
        EXPECT_EQ(engine.FindObjectOfType<T>(inactive), want.empty() ? nullptr : want.front()) << when;
    }
    eng::Engine engine;
};

// The edges one at a time, each checked right after it happens and after the frame's end.
TEST_F(ComponentIndexTest, AnswersAsAWalkAfterEachEdge) {
    struct Case {
        const char* name;
        std::function<void(eng::Engine&)> act;
    };
    eng::GameObject* a = engine.CreateObject("A");
    a->AddComponent<Base>();
    eng::GameObject* b = engine.CreateObject("B", a);
    b->AddComponent<Derived>();
    b->AddComponent<Other>();
    eng::GameObject* c = engine.CreateObject("C");
    Other* cOther = c->AddComponent<Other>();
    ExpectExact("before any ask");
    const std::vector<Case> cases = {
        {"made after the first ask", [](eng::Engine& e) { e.CreateObject("D")->AddComponent<Derived>(); }},
        {"parent deactivated", [a](eng::Engine&) { a->SetActive(false); }},
        {"made under an inactive parent", [a](eng::Engine& e) { e.CreateObject("E", a)->AddComponent<Base>(); }},
        {"parent active again", [a](eng::Engine&) { a->SetActive(true); }},
        {"switched off", [cOther](eng::Engine&) { cOther->setEnabled(false); }},
        {"destroyed, then swept", [b](eng::Engine& e) { e.Destroy(b); }},
        {"one component removed, its slot reused",
         [cOther, c](eng::Engine& e) {
             eng::DestroyComponent(cOther);
             e.Step(1.0 / 60);
             c->AddComponent<Base>();
             e.CreateObject("F")->AddComponent<Derived>();
         }},
        {"made in another's OnDestroy",
         [](eng::Engine& e) {
             eng::GameObject* g = e.CreateObject("G");
             g->AddComponent<Other>()->onDestroy = [&e](Other&) { e.CreateObject("H")->AddComponent<Derived>(); };
             e.Step(1.0 / 60);
             e.Destroy(g);
         }},
    };
    for (const Case& k : cases) {
        k.act(engine);
        ExpectExact(std::string(k.name) + ", same frame");
        engine.Step(1.0 / 60);
        ExpectExact(std::string(k.name) + ", next frame");
    }
}

// A derived class asked for first, its base later: the base's bucket still holds both.
TEST_F(ComponentIndexTest, BaseAskedAfterDerivedHoldsBoth) {
    Derived* d = engine.CreateObject("D")->AddComponent<Derived>();
    EXPECT_EQ(engine.FindObjectsOfType<Derived>(), std::vector<Derived*>{d});
    Base* b = engine.CreateObject("B")->AddComponent<Base>();
    Derived* d2 = engine.CreateObject("D2")->AddComponent<Derived>();
    EXPECT_EQ(engine.FindObjectsOfType<Base>(), (std::vector<Base*>{d, b, d2}));
    Derived* d3 = engine.CreateObject("D3")->AddComponent<Derived>();
    EXPECT_EQ(engine.FindObjectsOfType<Derived>(), (std::vector<Derived*>{d, d2, d3}));
    EXPECT_EQ(engine.FindObjectsOfType<Base>(), (std::vector<Base*>{d, b, d2, d3}));
}

// Scene loads: the old scene's components leave the index, kept ones stay, the new scene's join.
TEST_F(ComponentIndexTest, SceneLoadKeepsOnlyKeptObjects) {
    engine.RegisterScene(0, {"First", [](eng::Engine& e) {
                                 e.CreateObject("Old")->AddComponent<Base>();
                                 e.CreateObject("OldOther")->AddComponent<Other>();
                             }});
    engine.RegisterScene(1, {"Second", [](eng::Engine& e) { e.CreateObject("New")->AddComponent<Derived>(); }});
    engine.LoadSceneImmediate(0);
    eng::GameObject* kept = engine.CreateObject("Kept");
    Base* keptBase = kept->AddComponent<Base>();
    engine.DontDestroyOnLoad(kept);
    ExpectExact("first scene");
    engine.LoadScene(1);
    engine.Step(1.0 / 60);
    ExpectExact("second scene");
    ASSERT_EQ(engine.FindObjectsOfType<Base>().size(), 2u);
    EXPECT_EQ(engine.FindObjectsOfType<Base>().front(), keptBase);
    EXPECT_EQ(engine.FindObjectOfType<Other>(true), nullptr);
}

// Many random edges in a row, against the walk after each one.
TEST_F(ComponentIndexTest, RandomEdgesAgreeWithTheWalk) {
    std::mt19937 rng(7);
    std::vector<eng::Ref<eng::GameObject>> objs;
    auto pick = [&]() -> eng::GameObject* {
        std::vector<eng::GameObject*> live;
        for (auto& r : objs)
            if (eng::GameObject* g = r.get(); g && !g->destroyPending()) live.push_back(g);
        return live.empty() ? nullptr : live[rng() % live.size()];
    };
    for (int i = 0; i < 400; ++i) {
        eng::GameObject* g = pick();
        switch (rng() % 7) {
            case 0: objs.emplace_back(engine.CreateObject("N", rng() % 2 ? g : nullptr)); break;
            case 1:
                if (g) {
                    if (rng() % 3 == 0) g->AddComponent<Other>();
                    else if (rng() % 2) g->AddComponent<Derived>();
                    else g->AddComponent<Base>();
                }
                break;
            case 2:
                if (g) g->SetActive(!g->activeSelf());
                break;
            case 3:
                if (g) engine.Destroy(g);
                break;
            case 4:
                if (g && !g->components().empty()) eng::DestroyComponent(g->components()[rng() % g->components().size()].get());
                break;
            case 5:
                if (g && !g->components().empty()) {
                    eng::Component* c = g->components()[rng() % g->components().size()].get();
                    c->setEnabled(!c->enabled());
                }
                break;
            default: engine.Step(1.0 / 60); break;
        }
        ExpectExact("edge " + std::to_string(i));
        if (HasFailure()) return;
    }
}

}  // namespace

}  // namespace component_index_test
