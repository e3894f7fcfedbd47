// Tweens: what each kind writes and leaves alone, easings, delays, clocks, completion
// callbacks and tweens whose object goes away.
#include "engine/Tween.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Ui.h"

namespace tween_test {

namespace {

// At this step 0.1 s is 6 frames and 0.2 s is 12; the step counts in the tests below rest on that.
constexpr double kDt = 1.0 / 60.0;
constexpr float kTol = 1e-4f;

// Passing a tolerance of 0 demands exact equality, which the tests use for end values.
void ExpectNear(glm::vec3 got, glm::vec3 want, float tol = kTol) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

class Tweens : public ::testing::Test {
protected:
    // Runs n whole engine frames. Tweens advance only inside these steps, so a test can look at or
    // change objects between them.
    void Steps(int n, double dt = kDt) {
        for (int i = 0; i < n; ++i) engine.Step(dt);
    }
    // The object has no parent, so its local position is also its world position.
    eng::GameObject* At(glm::vec3 p) {
        eng::GameObject* g = engine.CreateObject("Mover");
        g->transform.setLocalPosition(p);
        return g;
    }
    eng::Engine engine;
};

// Tweens made between frames count from the next frame: 12 steps of 1/60 s end a 0.2 s tween.
TEST_F(Tweens, EachKindWritesItsAxesAndKeepsTheOthers) {
    struct Case {
        const char* name;
        // Every kind returns the same handle type, so the loop can set easing and callback without
        // knowing which tween it started.
        std::function<eng::TweenHandle(eng::GameObject*)> start;
        glm::vec3 position, scale;  // at the end; (1, 2, 3) and (1, 1, 1) at the start
    };
    const glm::vec3 p0{1, 2, 3}, s0{1, 1, 1};
    const Case cases[] = {
        {"move", [](auto* g) { return eng::Tween::move(g, {4, 5, 6}, 0.2f); }, {4, 5, 6}, s0},
        {"moveX", [](auto* g) { return eng::Tween::moveX(g, 10, 0.2f); }, {10, 2, 3}, s0},
        {"moveY", [](auto* g) { return eng::Tween::moveY(g, 10, 0.2f); }, {1, 10, 3}, s0},
        {"moveZ", [](auto* g) { return eng::Tween::moveZ(g, 10, 0.2f); }, {1, 2, 10}, s0},
        {"moveLocal", [](auto* g) { return eng::Tween::moveLocal(g, {7, 8, 9}, 0.2f); }, {7, 8, 9}, s0},
        {"moveLocalX", [](auto* g) { return eng::Tween::moveLocalX(g, -1, 0.2f); }, {-1, 2, 3}, s0},
        {"moveLocalY", [](auto* g) { return eng::Tween::moveLocalY(g, -1, 0.2f); }, {1, -1, 3}, s0},
        {"moveLocalZ", [](auto* g) { return eng::Tween::moveLocalZ(g, -1, 0.2f); }, {1, 2, -1}, s0},
        {"scale", [](auto* g) { return eng::Tween::scale(g, {2, 3, 4}, 0.2f); }, p0, {2, 3, 4}},
        {"scaleX", [](auto* g) { return eng::Tween::scaleX(g, 0.85f, 0.2f); }, p0, {0.85f, 1, 1}},
        {"scaleY", [](auto* g) { return eng::Tween::scaleY(g, 0.85f, 0.2f); }, p0, {1, 0.85f, 1}},
        {"scaleZ", [](auto* g) { return eng::Tween::scaleZ(g, 0.85f, 0.2f); }, p0, {1, 1, 0.85f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::GameObject* g = At(p0);
        int completions = 0;
        // The callback holds a reference to a counter local to this iteration, so the tween has to
        // end before the iteration does. The steps below run well past its 12 frames.
        c.start(g).setEase(eng::Ease::Linear).setOnComplete([&] { ++completions; });
        Steps(6);
        // Six of twelve linear steps is the midpoint: moveX from 1 to 10 stands at 5.5. An axis
        // the tween leaves alone has equal start and end, so its average is the untouched value.
        ExpectNear(g->transform.position(), (p0 + c.position) * 0.5f);
        ExpectNear(g->transform.localScale(), (s0 + c.scale) * 0.5f);
        // This reaches step 11, one short of the end, so the callback must not have run; the next
        // single step completes the tween.
        Steps(5);
        EXPECT_EQ(completions, 0);
        Steps(1);
        EXPECT_EQ(completions, 1);
        // Zero tolerance: the last step must land on the target itself, not on an interpolated
        // value that is merely close.
        ExpectNear(g->transform.position(), c.position, 0.0f);
        ExpectNear(g->transform.localScale(), c.scale, 0.0f);
        // Extra steps show that the callback does not repeat and that the object no longer counts
        // as tweening.
        Steps(5);
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(eng::Tween::isTweening(g));
    }
}

// A car that sinks (Y) while it slides (X and Z): each tween owns its axis only.
TEST_F(Tweens, SingleAxisTweensOnOneObjectDoNotUndoEachOther) {
    eng::GameObject* g = At({1, 2, 3});
    eng::Tween::moveX(g, 10, 0.2f);
    eng::Tween::moveY(g, -0.5f, 0.1f);
    eng::Tween::scaleX(g, 1.1f, 0.1f);
    eng::Tween::scaleZ(g, 1.1f, 0.2f);
    Steps(3);
    // Started while the others are under way, this one ends at step 9, after Y at 6 and before X
    // at 12. A tween that wrote the whole position would put back old values of the other axes,
    // such as Y after it had already reached -0.5.
    eng::Tween::moveZ(g, -5, 0.1f);
    Steps(20);
    ExpectNear(g->transform.position(), {10, -0.5f, -5});
    ExpectNear(g->transform.localScale(), {1.1f, 1, 1.1f});
}

TEST_F(Tweens, WorldMovesHonourTheParentAndLocalMovesIgnoreIt) {
    eng::GameObject* parent = At({10, 0, 0});
    parent->transform.setLocalScale(glm::vec3(2));
    parent->transform.setLocalEulerAngles({0, 90, 0});
    eng::GameObject* world = engine.CreateObject("World", parent);
    eng::GameObject* local = engine.CreateObject("Local", parent);
    // The target is in world space, so the parent's offset, turn and scale must be undone before
    // the local position is written.
    eng::Tween::move(world, {0, 0, 5}, 0.1f);
    eng::Tween::moveLocal(local, {0, 0, 1}, 0.1f);
    Steps(6);
    ExpectNear(world->transform.position(), {0, 0, 5});
    ExpectNear(local->transform.localPosition(), {0, 0, 1});
    // One local unit along Z becomes two along world +X, which puts it at 10 + 2 = 12.
    ExpectNear(local->transform.position(), {12, 0, 0});
}

TEST_F(Tweens, RotationsTurnTheShortWayInWorldOrLocalSpace) {
    eng::GameObject* g = At({0, 0, 0});
    eng::Tween::rotate(g, {0, 90, 0}, 0.2f).setEase(eng::Ease::Linear);
    Steps(6);
    ExpectNear(g->transform.eulerAngles(), {0, 45, 0}, 1e-3f);
    Steps(6);
    ExpectNear(g->transform.forward(), {1, 0, 0});

    eng::GameObject* parent = At({0, 0, 0});
    parent->transform.setLocalEulerAngles({0, 90, 0});
    eng::GameObject* child = engine.CreateObject("Child", parent);
    eng::GameObject* worldChild = engine.CreateObject("WorldChild", parent);
    eng::Tween::rotateLocal(child, {0, 90, 0}, 0.1f);
    eng::Tween::rotate(worldChild, {0, 0, 0}, 0.1f);
    Steps(6);
    // The parent's yaw of 90 and the local yaw of 90 add up to 180, so the child faces -Z.
    ExpectNear(child->transform.forward(), {0, 0, -1});
    ExpectNear(worldChild->transform.forward(), {0, 0, 1});
    // A world yaw of 0 under a parent turned by 90 is a local yaw of -90, read back as 270.
    ExpectNear(worldChild->transform.localEulerAngles(), {0, 270, 0}, 1e-3f);
}

// Back easings overshoot; the rotation they give must stay a rotation (no stretching).
TEST_F(Tweens, OvershootingRotationStaysARotation) {
    eng::GameObject* g = At({0, 0, 0});
    eng::Tween::rotate(g, {0, 0, 20}, 0.2f).setEase(eng::Ease::OutBack);
    // Checked after every frame because the overshoot happens on the way: halfway through, OutBack
    // already gives a factor of about 1.088, beyond the target.
    for (int i = 0; i < 12; ++i) {
        Steps(1);
        EXPECT_NEAR(glm::length(g->transform.localRotation()), 1.0f, 1e-5f);
    }
}

TEST_F(Tweens, AnchoredMoveAndAlphaFade) {
    eng::GameObject* coin = engine.CreateObject("Coin");
    auto* rt = coin->AddComponent<eng::RectTransform>();
    rt->anchoredPosition = {100, 200};
    // The coin has an Image but no CanvasGroup, so its alpha tween writes the image colour. The
    // panel has both, which decides which of the two is faded.
    auto* image = coin->AddComponent<eng::Image>();
    eng::GameObject* panel = engine.CreateObject("Panel");
    auto* group = panel->AddComponent<eng::CanvasGroup>();
    auto* panelImage = panel->AddComponent<eng::Image>();

    eng::Tween::moveAnchored(coin, {314, 2321}, 0.1f).setEase(eng::Ease::Linear);
    eng::Tween::alpha(coin, 0.0f, 0.1f).setEase(eng::Ease::Linear);
    eng::Tween::alpha(panel, 0.25f, 0.1f);  // the group fades, the picture keeps its colour
    Steps(3);
    // Halfway values: 100 + 214 / 2 = 207 and 200 + 2121 / 2 = 1260.5.
    EXPECT_NEAR(rt->anchoredPosition.x, 207.0f, 1e-3f);
    EXPECT_NEAR(rt->anchoredPosition.y, 1260.5f, 1e-2f);
    EXPECT_NEAR(image->color.a, 0.5f, 1e-5f);
    Steps(3);
    EXPECT_EQ(rt->anchoredPosition, glm::vec2(314, 2321));
    EXPECT_EQ(image->color.a, 0.0f);
    EXPECT_EQ(group->alpha, 0.25f);
    EXPECT_EQ(panelImage->color.a, 1.0f);
}

// The start value is taken when the delay has passed, not when the tween was made.
TEST_F(Tweens, DelayedTweenStartsFromWhereTheObjectIsWhenTheDelayEnds) {
    eng::GameObject* g = At({0, 0, 0});
    bool done = false;
    eng::Tween::moveX(g, 1, 0.1f).setDelay(0.1f).setEase(eng::Ease::Linear).setOnComplete([&] { done = true; });
    // The delay lasts 6 frames, so after 5 the tween has not written anything, and the position
    // set next is not overwritten.
    Steps(5);
    EXPECT_EQ(g->transform.position().x, 0.0f);
    g->transform.setLocalPosition({0.5f, 0.0f, 0.0f});  // moved by something else while the tween waits
    // The sixth step ends the delay. The start is read as 0.5 with no progress yet, so x stays
    // where it was put.
    Steps(1);
    EXPECT_EQ(g->transform.position().x, 0.5f);
    Steps(3);
    // Three of the six moving frames cover half of the way from 0.5 to 1, giving 0.75. A start
    // value taken at creation would give 0.5.
    EXPECT_NEAR(g->transform.position().x, 0.75f, 1e-5f);
    // Delay and duration add up to 12 frames; this is frame 11, so the callback is still due.
    Steps(2);
    EXPECT_FALSE(done);
    Steps(1);
    EXPECT_TRUE(done);
    EXPECT_EQ(g->transform.position().x, 1.0f);
}

TEST(Easing, EndPointsAndMidValues) {
    struct Case {
        eng::Ease ease;
        const char* name;
        float t, value;
    };
    // The values follow from the curves: OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75, and InOutQuad at
    // 0.25 is 2 * 0.25 * 0.25 = 0.125. The back easings leave the 0 to 1 range, one below 0 and
    // one above 1. Flash jumps between 0 and 1, so its samples lie inside the flat stretches.
    const Case mids[] = {
        {eng::Ease::OutQuad, "out-quad", 0.5f, 0.75f},    {eng::Ease::Linear, "linear", 0.5f, 0.5f},
        {eng::Ease::InQuad, "in-quad", 0.5f, 0.25f},      {eng::Ease::InOutQuad, "in-out-quad", 0.25f, 0.125f},
        {eng::Ease::InBack, "back-in", 0.5f, -0.0876975f}, {eng::Ease::OutBack, "back-out", 0.5f, 1.0876975f},
        {eng::Ease::Flash, "flash", 0.1f, 0.0f},          {eng::Ease::Flash, "flash", 0.25f, 1.0f},
        {eng::Ease::Flash, "flash", 0.4f, 0.0f},          {eng::Ease::Flash, "flash", 0.99f, 1.0f},
    };
    for (const Case& c : mids) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.t));
        // The end points are compared exactly, for the back easings and Flash too, so that a tween
        // can start and finish without a jump.
        EXPECT_EQ(eng::Evaluate(c.ease, 0.0f), 0.0f);
        EXPECT_EQ(eng::Evaluate(c.ease, 1.0f), 1.0f);
        EXPECT_NEAR(eng::Evaluate(c.ease, c.t), c.value, 1e-5f);
    }
}

TEST_F(Tweens, DefaultEasingIsOutQuadAndSetEaseChangesIt) {
    eng::GameObject* plain = At({0, 0, 0});
    eng::GameObject* back = At({0, 0, 0});
    eng::Tween::moveX(plain, 1, 0.2f);
    eng::Tween::moveX(back, 1, 0.2f).setEase(eng::Ease::InBack);
    // Both objects move from 0 to 1, so at half time x is the eased value itself and matches the
    // table in the Easing test.
    Steps(6);
    EXPECT_NEAR(plain->transform.position().x, 0.75f, 1e-5f);
    EXPECT_NEAR(back->transform.position().x, -0.0876975f, 1e-5f);
}

// A duration of 0 lands on the end in the step it is made in, once.
TEST_F(Tweens, ZeroDurationEndsAtTheNextStep) {
    eng::GameObject* g = At({1, 2, 3});
    g->transform.setLocalEulerAngles({0, 45, 0});
    int completions = 0;
    eng::Tween::rotateLocal(g, {0, 0, 0}, 0.0f).setOnComplete([&] { ++completions; });
    // Making the tween writes nothing, even with no duration; the yaw changes only once a step
    // runs.
    EXPECT_NE(g->transform.localEulerAngles().y, 0.0f);
    Steps(1);
    EXPECT_EQ(completions, 1);
    ExpectNear(g->transform.localEulerAngles(), {0, 0, 0}, 1e-4f);
    Steps(3);
    EXPECT_EQ(completions, 1);
}

// A tween whose object goes away is dropped without its callback, also when the object is
// marked for destruction earlier in the frame the tween would end.
TEST_F(Tweens, TweenOfADestroyedObjectIsDroppedWithoutItsCallback) {
    // The tween takes 12 frames, so these cases destroy the object midway, one frame before the
    // end, and after completion.
    for (int destroyAfter : {3, 11, 12}) {
        SCOPED_TRACE("destroyed after " + std::to_string(destroyAfter) + " frames");
        eng::GameObject* g = At({0, 0, 0});
        bool called = false;
        eng::Tween::moveX(g, 1, 0.2f).setOnComplete([&] { called = true; });
        Steps(destroyAfter);
        engine.Destroy(g);
        if (destroyAfter == 12) {
            EXPECT_TRUE(called);  // ended before the destruction was asked for
        } else {
            // Twenty more frames outlast what was left of the tween, so a callback that was still
            // pending would have shown up by now.
            Steps(20);
            EXPECT_FALSE(called);
        }
        // When the tween has completed, no step has run since Destroy; this one lets the engine
        // process it before the list is checked for leftovers.
        Steps(1);
        EXPECT_EQ(engine.tweens().activeCount(), 0u);
    }

}

TEST_F(Tweens, RealClockRunsWhileGameClockIsFrozen) {
    eng::GameObject* game = At({0, 0, 0});
    eng::GameObject* real = At({0, 0, 0});
    eng::Tween::moveX(game, 1, 0.2f).setEase(eng::Ease::Linear);
    eng::Tween::moveX(real, 1, 0.2f).setEase(eng::Ease::Linear).setIgnoreTimeScale(true);
    Steps(6);
    // With a time scale of 0 the engine is still stepped with the same dt, but only the tween that
    // ignores the scale moves on, from halfway to its end.
    engine.setTimeScale(0);
    Steps(6);
    EXPECT_NEAR(game->transform.position().x, 0.5f, 1e-5f);
    EXPECT_EQ(real->transform.position().x, 1.0f);
    engine.setTimeScale(1);
    // The frozen tween kept its progress, so the six frames it had left are enough to finish it.
    Steps(6);
    EXPECT_EQ(game->transform.position().x, 1.0f);
}

TEST_F(Tweens, DelayedCallValueTweenAndCancel) {
    int calls = 0;
    std::vector<float> values;
    eng::Tween::delayedCall(0.1f, [&] { ++calls; });
    // The callback gets one value for each step and none for the start, so 0.1 s gives 6 values.
    // The third is 10 + 10 * 3 / 6 = 15.
    eng::Tween::value(10, 20, 0.1f, [&](float v) { values.push_back(v); }).setEase(eng::Ease::Linear);
    // Adds 100 so that a cancelled call that still ran could not be mistaken for the expected
    // single call. It would be due at step 3, well within the steps below.
    eng::TweenHandle cancelled = eng::Tween::delayedCall(0.05f, [&] { calls += 100; });
    engine.tweens().Cancel(cancelled.id());
    Steps(5);
    EXPECT_EQ(calls, 0);
    Steps(1);
    EXPECT_EQ(calls, 1);
    // An ASSERT, because the lines after it index into the vector and must not run when it is too
    // short.
    ASSERT_EQ(values.size(), 6u);
    EXPECT_NEAR(values[2], 15.0f, 1e-4f);
    EXPECT_EQ(values.back(), 20.0f);

    eng::GameObject* g = At({0, 0, 0});
    bool done = false;
    eng::Tween::moveX(g, 1, 0.1f).setOnComplete([&] { done = true; });
    EXPECT_TRUE(eng::Tween::isTweening(g));
    Steps(2);
    // Cancelling takes effect at once, without a step, and drops the callback. The object stays
    // where the tween left it, at about 0.56 after two of six OutQuad frames, and does not jump to
    // the target.
    eng::Tween::cancel(g);
    EXPECT_FALSE(eng::Tween::isTweening(g));
    Steps(10);
    EXPECT_FALSE(done);
    EXPECT_LT(g->transform.position().x, 1.0f);
}

// A completion callback that starts the next tween (the car's scale pulse); the next one
// counts from the frame the previous ended. Many tweens started at once make the list grow
// under the running pass.
TEST_F(Tweens, CompletionCallbacksChainTweens) {
    eng::GameObject* car = At({0, 0, 0});
    std::vector<std::int64_t> ends;
    auto frame = [this] { return engine.time().frameCount; };
    // The nested callbacks run long after the one that made them has returned. They refer only to
    // variables of the test body, which live until the steps below are done.
    eng::Tween::scaleX(car, 1.1f, 0.1f).setOnComplete([&] {
        ends.push_back(frame());
        // These are added while the engine is still inside its tween pass, so the list may move in
        // memory; the pass and the callback now running must survive that.
        for (int i = 0; i < 200; ++i) eng::Tween::moveY(At({0, 0, 0}), 1, 0.05f);
        eng::Tween::scaleZ(car, 1.1f, 0.1f).setOnComplete([&] {
            ends.push_back(frame());
            eng::Tween::scale(car, {1, 1, 1}, 0.1f).setOnComplete([&] { ends.push_back(frame()); });
        });
    });
    Steps(30);
    // Each link takes 6 frames and starts counting on the frame after the previous one ended.
    // Losing or gaining a frame at a hand-over would shift the later numbers.
    EXPECT_EQ(ends, (std::vector<std::int64_t>{6, 12, 18}));
    ExpectNear(car->transform.localScale(), {1, 1, 1});
    // The 200 extra tweens last 3 frames each, so they too have ended and been removed by now.
    EXPECT_EQ(engine.tweens().activeCount(), 0u);
}

}  // namespace

}  // namespace tween_test
