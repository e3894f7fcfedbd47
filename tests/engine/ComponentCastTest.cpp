// GetComponent through the remembered casts: for every class of component, asked for as
// itself, as a base, across to a second base that does not start the object (so the T
// lies at an offset), and as a class it is not, the answer is dynamic_cast's, on the
// first ask of a class and on every later one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ComponentCast.h"
#include "engine/Engine.h"

namespace component_cast_test {

namespace {

class Plain : public eng::Component {};
class Derived : public Plain {};
// A second base ahead of the component's own, so the Component part is not at the start.
class Labelled {
public:
    virtual ~Labelled() = default;
    std::string label = "labelled";
};
class Mixed : public Labelled, public Derived {};
class Unrelated : public eng::Component {};

template <class T>
void ExpectLikeDynamicCast(const std::vector<eng::Component*>& all, const char* asked) {
    for (int round = 0; round < 2; ++round)
        for (eng::Component* c : all)
            EXPECT_EQ(eng::ComponentCast<T>(c), dynamic_cast<T*>(c)) << asked << " of a " << typeid(*c).name() << ", round " << round;
}

TEST(ComponentCast, AnswersAsDynamicCastForEveryClassAndAsk) {
    eng::Engine engine;
    std::vector<eng::Component*> all;
    for (int i = 0; i < 3; ++i) {
        eng::GameObject* g = engine.CreateObject("Object_" + std::to_string(i));
        all.push_back(g->AddComponent<Plain>());
        all.push_back(g->AddComponent<Derived>());
        all.push_back(g->AddComponent<Mixed>());
        all.push_back(g->AddComponent<Unrelated>());
    }
    ExpectLikeDynamicCast<Plain>(all, "Plain");
    ExpectLikeDynamicCast<Derived>(all, "Derived");
    ExpectLikeDynamicCast<Mixed>(all, "Mixed");
    ExpectLikeDynamicCast<Labelled>(all, "Labelled");
    ExpectLikeDynamicCast<Unrelated>(all, "Unrelated");
    EXPECT_EQ(eng::ComponentCast<Plain>(static_cast<eng::Component*>(nullptr)), nullptr);

    // Through GetComponent: the first component that is one, each time.
    eng::GameObject* g = all.front()->gameObject();
    EXPECT_EQ(g->GetComponent<Plain>(), all[0]);
    EXPECT_EQ(g->GetComponent<Derived>(), all[1]);
    Mixed* mixed = g->GetComponent<Mixed>();
    ASSERT_EQ(mixed, all[2]);
    Labelled* labelled = g->GetComponent<Labelled>();
    ASSERT_EQ(labelled, static_cast<Labelled*>(mixed));
    EXPECT_EQ(labelled->label, "labelled");
    EXPECT_NE(static_cast<void*>(labelled), static_cast<void*>(all[2])) << "the second base lies at an offset";
}

}  // namespace

}  // namespace component_cast_test
