// Physics queries over the Box2D index: the index only nominates candidates, so every
// answer must be the one an exhaustive exact test gives, also right after a move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Physics.h"
#include "engine/Statics.h"
#include "engine/Tween.h"

namespace physics_test {

namespace {

using eng::RaycastHit;

// NameToLayer gives the index stored in a GameObject's layer, while GetMask gives the bit set a
// query filters by. The two are not interchangeable, although const int lets either be passed
// where the other belongs.
const int kUnwalkable = eng::LayerMask::NameToLayer("Unwalkable");
const int kUnwalkableMask = eng::LayerMask::GetMask({"Unwalkable"});
const int kDefaultMask = eng::LayerMask::GetMask({"Default"});

// gtest builds a new fixture object for every test, so each one starts with its own engine and no
// colliders left by another test. The queries count on that, since a stray collider could turn an
// expected miss into a hit.
class PhysicsQueries : public ::testing::Test {
protected:
    eng::Engine engine;
    eng::PhysicsWorld& world() { return engine.physics(); }

    // The size is the full edge length before any transform scale, so {2, 2, 2} reaches 1 to each
    // side of pos. Yaw is in degrees around Y. The returned pointer is borrowed: tests use it to
    // move or switch the collider and do not delete it.
    eng::BoxCollider* Box(const std::string& name, glm::vec3 pos, glm::vec3 size, int layer = 0, float yaw = 0.0f) {
        eng::GameObject* g = engine.CreateObject(name);
        g->layer = layer;
        g->transform.setLocalPosition(pos);
        g->transform.setLocalRotation(eng::EulerDegrees({0.0f, yaw, 0.0f}));
        auto* b = g->AddComponent<eng::BoxCollider>();
        b->setSize(size);
        return b;
    }
    // The default layer 0 is the one kDefaultMask selects, so a ball or box made without a layer
    // is invisible to queries that use kUnwalkableMask.
    eng::SphereCollider* Ball(const std::string& name, glm::vec3 pos, float radius, int layer = 0) {
        eng::GameObject* g = engine.CreateObject(name);
        g->layer = layer;
        g->transform.setLocalPosition(pos);
        auto* s = g->AddComponent<eng::SphereCollider>();
        s->setRadius(radius);
        return s;
    }
};

// ---- sphere overlap ----

struct SphereCase {
    const char* what;
    glm::vec3 center;
    float radius;
    bool hit;
};

class SphereAgainstShapes : public PhysicsQueries, public ::testing::WithParamInterface<SphereCase> {};

// The three shapes stand 10 units apart on X, far more than any probe reaches, so each case is
// decided by one shape alone. CheckSphere and OverlapSphere must both agree with the expected
// answer.
TEST_P(SphereAgainstShapes, MatchesTheExactTest) {
    Box("box", {0, 0, 0}, {2, 2, 2});                 // spans -1..1 on every axis
    Ball("ball", {10, 0, 0}, 1.0f);
    Box("diamond", {-10, 0, 0}, {2, 2, 2}, 0, 45.0f);  // corners 1.414 out along X and Z
    const SphereCase& c = GetParam();
    EXPECT_EQ(world().CheckSphere(c.center, c.radius, eng::kAllLayers), c.hit) << c.what;
    EXPECT_EQ(!world().OverlapSphere(c.center, c.radius, eng::kAllLayers).empty(), c.hit) << c.what;
}

// Touching counts as a hit. The diagonal case lies 0.3 and 0.4 beyond the corner at (1, 1), which
// is exactly 0.5 away; at 0.4 and 0.4 the distance is about 0.566 and it misses. The diamond's
// corner sits at x = -8.586, so -8.7 is inside it, while (-9, 1) is about 0.414 from the nearest
// face, beyond a radius of 0.1.
INSTANTIATE_TEST_SUITE_P(
    Physics, SphereAgainstShapes,
    ::testing::Values(
        SphereCase{"touching a box face", {1.5f, 0, 0}, 0.5f, true},
        // inside Box2D's polygon skin: only the exact test can say no
        SphereCase{"0.005 off a box face", {1.505f, 0, 0}, 0.5f, false},
        SphereCase{"touching a box edge diagonally", {1.3f, 0, 1.4f}, 0.5f, true},
        SphereCase{"missing a box corner", {1.4f, 0, 1.4f}, 0.5f, false},
        SphereCase{"above the box's top", {0, 1.6f, 0}, 0.5f, false},
        SphereCase{"touching the box's top", {0, 1.5f, 0}, 0.5f, true},
        SphereCase{"inside the box", {0.2f, 0, 0.1f}, 0.1f, true},
        SphereCase{"touching a sphere", {11.5f, 0, 0}, 0.5f, true},
        SphereCase{"just off a sphere", {11.51f, 0, 0}, 0.5f, false},
        SphereCase{"above a sphere", {10, 1.6f, 0}, 0.5f, false},
        SphereCase{"at a rotated box's corner", {-8.7f, 0, 0}, 0.1f, true},
        SphereCase{"where the unrotated corner would be", {-9.0f, 0, 1.0f}, 0.1f, false}),
    [](const auto& info) {
        // gtest accepts letters, digits and underscores in a parameterised test name, so "0.005
        // off a box face" becomes "0_005_off_a_box_face". Names must also be unique within the
        // suite, so two descriptions may not differ in punctuation alone.
        std::string n = info.param.what;
        // std::isalnum is undefined for negative values other than EOF, and a plain char can be
        // negative, hence the cast to unsigned char first.
        std::replace_if(n.begin(), n.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return n;
    });

// Each block switches one condition off, checks that the car vanishes from the query, and switches
// it back on. Without the restoring steps a later miss could come from an earlier condition and
// prove nothing.
TEST_F(PhysicsQueries, LayerMaskTriggersAndLiveness) {
    eng::BoxCollider* car = Box("car", {0, 0, 0}, {1, 1, 1}, kUnwalkable);
    EXPECT_TRUE(world().CheckSphere({0, 0, 0}, 0.5f, kUnwalkableMask));
    EXPECT_FALSE(world().CheckSphere({0, 0, 0}, 0.5f, kDefaultMask));

    // With no explicit argument the query follows queriesHitTriggers, which starts out true here,
    // so the trigger is still found. Ignore overrides that setting in one direction, and Collide
    // overrides it in the other a few lines below.
    car->isTrigger = true;
    EXPECT_TRUE(world().CheckSphere({0, 0, 0}, 0.5f, kUnwalkableMask));
    EXPECT_FALSE(world().CheckSphere({0, 0, 0}, 0.5f, kUnwalkableMask, eng::QueryTriggerInteraction::Ignore));
    world().queriesHitTriggers = false;
    EXPECT_FALSE(world().CheckSphere({0, 0, 0}, 0.5f, kUnwalkableMask));
    EXPECT_TRUE(world().CheckSphere({0, 0, 0}, 0.5f, kUnwalkableMask, eng::QueryTriggerInteraction::Collide));
    world().queriesHitTriggers = true;
    car->isTrigger = false;

    // the tapped car moves itself to "Default": it stops blocking at once
    car->gameObject()->layer = 0;
    EXPECT_FALSE(world().CheckSphere({0, 0, 0}, 0.5f, kUnwalkableMask));
    car->gameObject()->layer = kUnwalkable;

    // A disabled collider and an inactive object are separate states. The positive check after
    // each one is turned back on also shows that the collider returns to the index, not just that
    // it left.
    car->setEnabled(false);
    EXPECT_FALSE(world().CheckSphere({0, 0, 0}, 0.5f, kUnwalkableMask));
    car->setEnabled(true);
    EXPECT_TRUE(world().CheckSphere({0, 0, 0}, 0.5f, kUnwalkableMask));

    car->gameObject()->SetActive(false);
    EXPECT_FALSE(world().CheckSphere({0, 0, 0}, 0.5f, kUnwalkableMask));
    car->gameObject()->SetActive(true);
    EXPECT_TRUE(world().CheckSphere({0, 0, 0}, 0.5f, kUnwalkableMask));

    // Destruction takes effect in two stages: queries must skip the collider at once, though the
    // object is removed when the frame ends. After the Step the car pointer must not be used, so
    // the last checks go through the world alone.
    eng::Destroy(car->gameObject());
    EXPECT_FALSE(world().CheckSphere({0, 0, 0}, 0.5f, kUnwalkableMask)) << "destroyed this frame";
    engine.Step(1.0 / 60);
    EXPECT_FALSE(world().CheckSphere({0, 0, 0}, 0.5f, kUnwalkableMask)) << "removed at the end of the frame";
    EXPECT_EQ(world().colliderCount(), 0u);
}

// The changes build on each other: every block starts from the pose the previous one left. No Step
// runs between the first move and the loop, so each query has to notice pending changes by itself.
TEST_F(PhysicsQueries, MovesAreSeenByTheNextQueryInTheSameFrame) {
    eng::GameObject* holder = engine.CreateObject("LevelHolder");
    eng::BoxCollider* car = Box("car", {0, 0, 0}, {1, 1, 1}, kUnwalkable);
    // The holder is still at the origin, so attaching the car leaves its world position as it was,
    // and the local positions set below are also world positions until the holder moves.
    car->transform().SetParent(&holder->transform);
    engine.Step(1.0 / 60);  // synced where it stands
    ASSERT_TRUE(world().CheckSphere({0, 0, 0}, 0.4f, kUnwalkableMask));

    // Both places are checked because a stale index can fail in two ways: by still reporting the
    // old spot, or by not nominating the car at the new one.
    car->transform().setLocalPosition({20, 0, 0});
    EXPECT_FALSE(world().CheckSphere({0, 0, 0}, 0.4f, kUnwalkableMask));
    EXPECT_TRUE(world().CheckSphere({20, 0, 0}, 0.4f, kUnwalkableMask));

    holder->transform.setLocalPosition({0, 0, 30});  // the parent carries it along
    EXPECT_FALSE(world().CheckSphere({20, 0, 0}, 0.4f, kUnwalkableMask));
    EXPECT_TRUE(world().CheckSphere({20, 0, 30}, 0.4f, kUnwalkableMask));

    // The box is centred on x = 20 and now spans 15 to 25, so a probe at 24 is covered. With the
    // earlier size of 1 it ended at 20.5.
    car->setSize({10, 1, 1});  // grows along X
    EXPECT_TRUE(world().CheckSphere({24, 0, 30}, 0.4f, kUnwalkableMask));

    // The quarter turn swaps the long side onto Z, giving z 25 to 35 around the centre at 30. The
    // probe at z = 34 is inside, and the ray starting at z = 20 meets the near face after 5 units.
    car->transform().setLocalRotation(eng::EulerDegrees({0, 90, 0}));  // now long along Z
    EXPECT_FALSE(world().CheckSphere({24, 0, 30}, 0.4f, kUnwalkableMask));
    EXPECT_TRUE(world().CheckSphere({20, 0, 34}, 0.4f, kUnwalkableMask));

    RaycastHit hit;
    ASSERT_TRUE(world().Raycast({20, 0, 20}, {0, 0, 1}, &hit, 100.0f, kUnwalkableMask));
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
    // PickAt takes a 2-D point whose second component is world Z, not Y, so {20, 34} means x = 20,
    // z = 34.
    EXPECT_EQ(world().PickAt({20, 34}), car);

    // a thousand frames of moves keep answering right (the index is stepped every frame)
    for (int i = 0; i < 1000; ++i) {
        car->transform().setLocalPosition({static_cast<float>(i % 7), 0, static_cast<float>(i % 5)});
        engine.Step(1.0 / 60);
    }
    // The last pass has i = 999, which leaves the car at local (5, 0, 4) and, with the holder at z
    // = 30, at world (5, 0, 34). Its length of 10 along Z covers 29 to 39, so the probe at z =
    // 38.5 lies near its far end.
    EXPECT_TRUE(world().CheckSphere({999 % 7, 0, 30 + 999 % 5 + 4.5f}, 0.4f, kUnwalkableMask));
    EXPECT_FALSE(world().CheckSphere({20, 0, 34}, 0.4f, kUnwalkableMask));
}

// Every way of changing where a collider is, each seen by the very next query in the same
// frame: the index and the world matrices keep what they worked out until something they
// depend on is stamped, so a writer that forgot to stamp would leave them answering from
// the old place.
struct MoveCase {
    const char* what;
    // A move gets every object it could write to, whether or not it uses them, so one signature
    // serves direct writes, parent writes, re-parenting and changes to the box itself.
    std::function<void(eng::Transform& car, eng::Transform& holder, eng::Transform& other, eng::BoxCollider& box)> move;
    glm::vec3 carAt;  // the car's world position after the move
    glm::vec3 probe;  // a point only the moved box covers
    bool leftOld;     // the box no longer covers where it stood
};
// gtest finds this overload by argument-dependent lookup and prints the description when it
// reports a parameter; without it the struct would appear as raw bytes.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.what; }

class MovesThroughEveryWriter : public PhysicsQueries, public ::testing::WithParamInterface<MoveCase> {};

// The order matters: the scene is stepped and read first, so the index and matrices hold answers
// that the move then has to invalidate. Moving before anything was worked out would pass even with
// a missing stamp.
TEST_P(MovesThroughEveryWriter, AreSeenByTheNextQuery) {
    const MoveCase& c = GetParam();
    // A car one level down, long along Z: x -0.5..0.5, z 7.5..12.5.
    eng::GameObject* holder = engine.CreateObject("LevelHolder");
    eng::GameObject* other = engine.CreateObject("OtherHolder");
    // The second holder stands away from the origin so that re-parenting which keeps the local
    // pose gives a different world position from re-parenting which keeps the world pose.
    other->transform.setLocalPosition({30, 0, 0});
    eng::BoxCollider* box = Box("car", {0, 0, 10}, {1, 1, 5}, kUnwalkable);
    box->transform().SetParent(&holder->transform);
    engine.Step(1.0 / 60);
    const glm::vec3 old{0, 0, 10};
    // These are ASSERTs because the rest means nothing unless the box covers the old point and
    // leaves the probe uncovered before the move.
    ASSERT_TRUE(world().CheckSphere(old, 0.1f, kUnwalkableMask));
    ASSERT_FALSE(world().CheckSphere(c.probe, 0.1f, kUnwalkableMask)) << "the probe starts clear";
    ASSERT_EQ(box->transform().position(), old);  // the world matrices are made and kept

    c.move(box->transform(), holder->transform, other->transform, *box);
    // Reading the position checks the transform's own kept matrix apart from the physics index, so
    // a failure here points at the transform side and a failure further down at the index.
    const glm::vec3 at = box->transform().position();
    EXPECT_NEAR(glm::distance(at, c.carAt), 0.0f, 1e-4f) << "(" << at.x << ", " << at.y << ", " << at.z << ")";
    EXPECT_TRUE(world().CheckSphere(c.probe, 0.1f, kUnwalkableMask));
    EXPECT_EQ(world().PickAt({c.probe.x, c.probe.z}), box);
    EXPECT_EQ(!world().OverlapSphere(c.probe, 0.1f, kUnwalkableMask).empty(), true);
    RaycastHit hit;
    // The ray drops from 5 above the probe, which is clear of the tallest box in the table (top at
    // y = 1 under the doubled parent), so it starts outside and has to meet the top face.
    EXPECT_TRUE(world().Raycast(c.probe + glm::vec3(0, 5, 0), {0, -1, 0}, &hit, 10.0f, kUnwalkableMask));
    // Some moves, such as turning or stretching in place, still cover the old centre. There the
    // expected answer is a hit, which is why leftOld is negated instead of always demanding a
    // miss.
    EXPECT_EQ(world().CheckSphere(old, 0.1f, kUnwalkableMask), !c.leftOld);
    engine.Step(1.0 / 60);  // and the frame's own catch-up agrees
    EXPECT_TRUE(world().CheckSphere(c.probe, 0.1f, kUnwalkableMask));
    EXPECT_EQ(world().CheckSphere(old, 0.1f, kUnwalkableMask), !c.leftOld);
}

// Being at namespace scope, it can be used inside the lambdas of the table without a capture.
const glm::quat kQuarterTurn = eng::EulerDegrees({0, 90, 0});

INSTANTIATE_TEST_SUITE_P(
    Writers, MovesThroughEveryWriter,
    ::testing::Values(
        MoveCase{"own local position", [](auto& car, auto&, auto&, auto&) { car.setLocalPosition({20, 0, 10}); },
                 {20, 0, 10}, {20, 0, 10}, true},
        MoveCase{"own world position", [](auto& car, auto&, auto&, auto&) { car.setPosition({20, 0, 10}); },
                 {20, 0, 10}, {20, 0, 10}, true},
        MoveCase{"own local rotation", [](auto& car, auto&, auto&, auto&) { car.setLocalRotation(kQuarterTurn); },
                 {0, 0, 10}, {2, 0, 10}, false},
        MoveCase{"own world rotation", [](auto& car, auto&, auto&, auto&) { car.setRotation(kQuarterTurn); },
                 {0, 0, 10}, {2, 0, 10}, false},
        MoveCase{"own local Euler angles", [](auto& car, auto&, auto&, auto&) { car.setLocalEulerAngles({0, 90, 0}); },
                 {0, 0, 10}, {2, 0, 10}, false},
        MoveCase{"own world Euler angles", [](auto& car, auto&, auto&, auto&) { car.setEulerAngles({0, 90, 0}); },
                 {0, 0, 10}, {2, 0, 10}, false},
        MoveCase{"own scale", [](auto& car, auto&, auto&, auto&) { car.setLocalScale({4, 1, 1}); },
                 {0, 0, 10}, {1.5f, 0, 10}, false},
        MoveCase{"parent's local position", [](auto&, auto& holder, auto&, auto&) { holder.setLocalPosition({20, 0, 0}); },
                 {20, 0, 10}, {20, 0, 10}, true},
        MoveCase{"parent's world position", [](auto&, auto& holder, auto&, auto&) { holder.setPosition({20, 0, 0}); },
                 {20, 0, 10}, {20, 0, 10}, true},
        MoveCase{"parent's rotation", [](auto&, auto& holder, auto&, auto&) { holder.setLocalRotation(kQuarterTurn); },
                 {10, 0, 0}, {12, 0, 0}, true},
        MoveCase{"parent's scale", [](auto&, auto& holder, auto&, auto&) { holder.setLocalScale({2, 2, 2}); },
                 {0, 0, 20}, {0, 0, 24}, true},
        MoveCase{"a new parent, local pose kept",
                 [](auto& car, auto&, auto& other, auto&) { car.SetParent(&other, false); }, {30, 0, 10}, {30, 0, 10}, true},
        MoveCase{"a new parent that then moves",
                 [](auto& car, auto&, auto& other, auto&) {
                     // By default SetParent keeps the world pose, so the car's local x becomes -30
                     // under a holder at 30. When that holder goes to 50 the car lands at 20. Had
                     // the new parent not been followed, it would have stayed at 0.
                     car.SetParent(&other);
                     other.setLocalPosition({50, 0, 0});
                 },
                 {20, 0, 10}, {20, 0, 10}, true},
        MoveCase{"the old parent moves after the car left",
                 [](auto& car, auto& holder, auto&, auto&) {
                     car.SetParent(&holder);  // already its parent: nothing changes
                     car.SetParent(nullptr);
                     // Having left, the car must ignore this move; following it would carry the
                     // car to z = 50. The scale that comes next stretches the box to z 6.25 to
                     // 13.75, which gives the case a newly covered point at 13.5.
                     holder.setLocalPosition({0, 0, 40});
                     car.setLocalScale({1, 1, 1.5f});
                 },
                 {0, 0, 10}, {0, 0, 13.5f}, false},
        MoveCase{"the box's size", [](auto&, auto&, auto&, auto& box) { box.setSize({1, 1, 20}); },
                 {0, 0, 10}, {0, 0, 19}, false},
        MoveCase{"the box's centre", [](auto&, auto&, auto&, auto& box) { box.setCenter({5, 0, 0}); },
                 {0, 0, 10}, {5, 0, 10}, true}),
    [](const auto& info) {
        std::string n = info.param.what;
        std::replace_if(n.begin(), n.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return n;
    });

// The radius is changed in both directions: growing to 2.5 must make the ball a candidate at x =
// 2, and shrinking must take the hit away again rather than leave the larger shape in place.
TEST_F(PhysicsQueries, ASpheresRadiusIsSeenByTheNextQuery) {
    eng::SphereCollider* ball = Ball("ball", {0, 0, 0}, 0.5f, kUnwalkable);
    engine.Step(1.0 / 60);
    ASSERT_FALSE(world().CheckSphere({2, 0, 0}, 0.1f, kUnwalkableMask));
    ball->setRadius(2.5f);
    EXPECT_TRUE(world().CheckSphere({2, 0, 0}, 0.1f, kUnwalkableMask));
    ball->setRadius(0.5f);
    EXPECT_FALSE(world().CheckSphere({2, 0, 0}, 0.1f, kUnwalkableMask));
}

// A tween writes during the frame, after Update: a query later in the same frame (a
// LateUpdate) finds the collider where the tween put it, before the frame's catch-up.
class LateProbe : public eng::Component {
public:
    glm::vec3 at{0.0f};
    bool hit = false;
    // The answer is stored instead of asserted, because it is taken in the middle of Step and the
    // test can look at it once Step returns.
    void LateUpdate() override { hit = eng::Engine::Current().physics().CheckSphere(at, 0.1f, kUnwalkableMask); }
};

TEST_F(PhysicsQueries, ATweensMoveIsSeenLaterInTheSameFrame) {
    eng::BoxCollider* car = Box("car", {0, 0, 0}, {1, 1, 1}, kUnwalkable);
    auto* probe = engine.CreateObject("Probe")->AddComponent<LateProbe>();
    probe->at = {10, 0, 0};
    // This first frame is the control: with the car still at the origin, the probe at x = 10 must
    // find nothing.
    engine.Step(1.0 / 60);
    ASSERT_FALSE(probe->hit);
    // The tween lasts 0.01 s and the next step is about 0.0167 s, so the whole move to x = 10
    // finishes within that one frame, before the probe's LateUpdate.
    eng::Tween::moveX(car->gameObject(), 10.0f, 0.01f);
    engine.Step(1.0 / 60);
    EXPECT_TRUE(probe->hit);
}

// ---- rays ----

TEST_F(PhysicsQueries, RaysHitTheNearestColliderAndIgnoreTheOneTheyStartIn) {
    // Along +X from the origin the boxes span 1.5 to 2.5 (masked), 4 to 6 (near) and 9 to 11
    // (far), while the ball is alone on Z from 7 to 9. The expected distances below are these near
    // faces minus the ray's start.
    eng::BoxCollider* near = Box("near", {5, 0, 0}, {2, 2, 2});
    eng::BoxCollider* far = Box("far", {10, 0, 0}, {2, 2, 2});
    eng::SphereCollider* ball = Ball("ball", {0, 0, 8}, 1.0f);
    eng::BoxCollider* masked = Box("masked", {2, 0, 0}, {1, 1, 1}, kUnwalkable);
    RaycastHit hit;

    ASSERT_TRUE(world().Raycast({0, 0, 0}, {1, 0, 0}, &hit, 100.0f, kDefaultMask));
    EXPECT_EQ(hit.collider, near);
    EXPECT_FLOAT_EQ(hit.distance, 4.0f);
    EXPECT_NEAR(hit.point.x, 4.0f, 1e-5f);
    ASSERT_TRUE(world().Raycast({0, 0, 0}, {1, 0, 0}, &hit, 100.0f));
    EXPECT_EQ(hit.collider, masked) << "every layer but Ignore Raycast by default";

    // The direction has length 2 on purpose: distances must come back in world units, so `far` is
    // at 9 and not at 4.5. The list is ordered from nearest to farthest.
    auto all = world().RaycastAll({0, 0, 0}, {2, 0, 0}, 100.0f, kDefaultMask);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider, near);
    EXPECT_EQ(all[1].collider, far);
    EXPECT_FLOAT_EQ(all[1].distance, 9.0f);

    // A collider that contains the start is skipped, not reported at distance 0, so the ray goes
    // on from x = 5 to the face at 9.
    ASSERT_TRUE(world().Raycast({5, 0, 0}, {1, 0, 0}, &hit, 100.0f, kDefaultMask)) << "starts inside `near`";
    EXPECT_EQ(hit.collider, far);
    EXPECT_FLOAT_EQ(hit.distance, 4.0f);
    EXPECT_FALSE(world().Raycast({10, 0, 0}, {1, 0, 0}, &hit, 100.0f, kDefaultMask)) << "starts inside `far`";

    EXPECT_FALSE(world().Raycast({0, 0, 0}, {1, 0, 0}, &hit, 3.9f, kDefaultMask)) << "too short";
    EXPECT_TRUE(world().Raycast({0, 0, 0}, {1, 0, 0}, &hit, std::numeric_limits<float>::infinity(), kDefaultMask));
    EXPECT_FALSE(world().Raycast({0, 1.5f, 0}, {1, 0, 0}, &hit, 100.0f, kDefaultMask)) << "passes over the tops";

    ASSERT_TRUE(world().Raycast({0, 0, 0}, {0, 0, 1}, &hit, 100.0f, kDefaultMask));
    EXPECT_EQ(hit.collider, ball);
    EXPECT_FLOAT_EQ(hit.distance, 7.0f);

    // straight down onto a top, and slanting down from above a footprint: both start
    // inside the collider's outline on X-Z but outside it in 3-D
    ASSERT_TRUE(world().Raycast({5, 10, 0}, {0, -1, 0}, &hit, std::numeric_limits<float>::infinity(), kDefaultMask));
    EXPECT_EQ(hit.collider, near);
    EXPECT_FLOAT_EQ(hit.distance, 9.0f);
    // The slanting ray falls 4 units to the top at y = 1 while drifting 0.4 along X, so it lands
    // at x = 4.9, within the box's 4 to 6.
    ASSERT_TRUE(world().Raycast({4.5f, 5, 0}, {0.1f, -1, 0}, &hit, 100.0f, kDefaultMask));
    EXPECT_EQ(hit.collider, near);

    EXPECT_FALSE(world().Raycast({0, 0, 0}, {0, 0, 0}, &hit, 100.0f)) << "no direction";
}

// Turned by 45 degrees, the box points a corner at the ray, 1.414 from the centre, so the hit is
// at about 3.586. At z = 1.45 the ray passes just outside the corner.
TEST_F(PhysicsQueries, RaysMeetRotatedBoxesOnTheirFaces) {
    Box("diamond", {0, 0, 0}, {2, 2, 2}, 0, 45.0f);
    RaycastHit hit;
    ASSERT_TRUE(world().Raycast({-5, 0, 0}, {1, 0, 0}, &hit, 100.0f));
    EXPECT_NEAR(hit.distance, 5.0f - std::sqrt(2.0f), 1e-4f);
    EXPECT_FALSE(world().Raycast({-5, 0, 1.45f}, {1, 0, 0}, &hit, 100.0f)) << "passes beyond the corner";
}

// ---- the tap pick ----

TEST_F(PhysicsQueries, TapPicksTheTopmostCollider) {
    // The footprints overlap in part: `low` covers x -1 to 1 and `high` -0.5 to 1.5. At x = 0.2
    // both are under the tap and the height decides; at -0.8 `low` is the only candidate.
    Box("low", {0, 0, 0}, {2, 1, 2});                           // top 0.5
    eng::BoxCollider* high = Box("high", {0.5f, 1, 0}, {2, 1, 2});  // top 1.5
    // Its top at 5.5 is the highest of all, so it would win every tap here if its layer were not
    // left out of the pick.
    Box("ignored", {0, 5, 0}, {2, 1, 2}, eng::LayerMask::NameToLayer("Ignore Raycast"));
    EXPECT_EQ(world().PickAt({0.2f, 0}), high);
    EXPECT_EQ(world().PickAt({-0.8f, 0})->name(), "low");
    EXPECT_EQ(world().PickAt({5, 5}), nullptr);
    high->setEnabled(false);
    EXPECT_EQ(world().PickAt({0.2f, 0})->name(), "low");

    eng::BoxCollider* first = Box("first", {20, 0, 0}, {1, 1, 1});
    Box("second", {20, 0, 0}, {1, 1, 1});
    EXPECT_EQ(world().PickAt({20, 0}), first) << "equal tops: the one enabled first";
}

// ---- against an exhaustive scan ----

// The answers a scan over every collider gives, written out independently of the index.
struct Scan {
    // ColliderShape keeps the X-Z plane as a 2-D centre, so center.y is world Z, and the height
    // comes from yMin and yMax. For a box the offset is turned into the box's own axes and clamped
    // to its half extents; what remains is the gap to the nearest point, zero when inside.
    // Comparing squares with <= makes touching a hit and avoids a root.
    static bool Overlaps(const eng::ColliderShape& s, glm::vec3 c, float r) {
        if (s.box) {
            float dx = c.x - s.center.x, dz = c.z - s.center.y;
            float ca = std::cos(s.angle), sa = std::sin(s.angle);
            glm::vec3 l(dx * ca + dz * sa, c.y - 0.5f * (s.yMin + s.yMax), -dx * sa + dz * ca);
            glm::vec3 h(s.halfExtents.x, 0.5f * (s.yMax - s.yMin), s.halfExtents.y);
            glm::vec3 d = l - glm::clamp(l, -h, h);
            return glm::dot(d, d) <= r * r;
        }
        glm::vec3 d = c - glm::vec3(s.center.x, 0.5f * (s.yMin + s.yMax), s.center.y);
        return glm::dot(d, d) <= (r + s.radius) * (r + s.radius);
    }
    // Distance to the surface along a unit ray; none when it starts inside or misses.
    static std::optional<float> Ray(const eng::ColliderShape& s, glm::vec3 o, glm::vec3 d, float maxDist) {
        glm::vec3 mid(s.center.x, 0.5f * (s.yMin + s.yMax), s.center.y);
        if (!s.box) {
            glm::vec3 m = o - mid;
            float b = glm::dot(m, d), c = glm::dot(m, m) - s.radius * s.radius;
            // These are the cases without an entry point: the start is inside or on the sphere,
            // the ray heads away from it, or it passes by. For a start at the origin, direction +Z
            // and the radius 1 ball at z = 8, b = -8 and c = 63, so the root is 1 and t = 7.
            if (c <= 0 || b > 0 || b * b - c < 0) return std::nullopt;
            float t = -b - std::sqrt(b * b - c);
            return t <= maxDist ? std::optional<float>(t) : std::nullopt;
        }
        float ca = std::cos(s.angle), sa = std::sin(s.angle);
        glm::vec3 lo((o.x - mid.x) * ca + (o.z - mid.z) * sa, o.y - mid.y, -(o.x - mid.x) * sa + (o.z - mid.z) * ca);
        glm::vec3 ld(d.x * ca + d.z * sa, d.y, -d.x * sa + d.z * ca);
        glm::vec3 h(s.halfExtents.x, 0.5f * (s.yMax - s.yMin), s.halfExtents.y);
        // A start inside or on a face gives no hit, matching the rule the engine's rays are tested
        // for above. Without this check the code below would return 0 for such a start.
        if (std::abs(lo.x) <= h.x && std::abs(lo.y) <= h.y && std::abs(lo.z) <= h.z) return std::nullopt;
        // The interval t0 to t1 is the part of the ray inside all slabs seen so far. Starting it
        // at 0 rejects boxes behind the origin, and ending it at maxDist rejects those too far
        // away.
        float t0 = 0, t1 = maxDist;
        for (int i = 0; i < 3; ++i) {
            // A ray parallel to a slab would divide by nearly zero. It either lies outside that
            // slab and misses, or is within it along its whole length and puts no limit on the
            // interval.
            if (std::abs(ld[i]) < 1e-9f) {
                if (std::abs(lo[i]) > h[i]) return std::nullopt;
                continue;
            }
            // For a box spanning x 4 to 6 and a ray from 0 along +X, lo is -5 and h is 1, so a = 4
            // and b = 6. With maxDist 3.9 the interval would be 4 to 3.9, which is empty. The min
            // and max handle rays running in the negative direction, where a and b swap roles.
            float a = (-h[i] - lo[i]) / ld[i], b = (h[i] - lo[i]) / ld[i];
            t0 = std::max(t0, std::min(a, b));
            t1 = std::min(t1, std::max(a, b));
            if (t0 > t1) return std::nullopt;
        }
        return t0;
    }
};

TEST_F(PhysicsQueries, RandomLotsAnswerLikeAScanOverEveryCollider) {
    // The fixed seed makes the raw numbers the same on every run. How the distributions turn them
    // into values is left to the standard library, so another toolchain may build a different lot.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-20.0f, 20.0f), size(0.3f, 3.0f), yaw(0.0f, 180.0f), h(-1.0f, 1.0f);
    std::vector<eng::Collider*> all;
    for (int i = 0; i < 120; ++i) {
        if (i % 3 == 0)
            all.push_back(Ball("b" + std::to_string(i), {pos(rng), h(rng), pos(rng)}, size(rng) * 0.5f, i % 2 ? kUnwalkable : 0));
        else
            all.push_back(Box("c" + std::to_string(i), {pos(rng), h(rng), pos(rng)}, {size(rng), size(rng), size(rng)},
                              i % 2 ? kUnwalkable : 0, yaw(rng)));
    }
    int hits = 0, rays = 0;
    for (int round = 0; round < 40; ++round) {
        // move a few without stepping the frame
        for (int k = 0; k < 5; ++k) {
            // The same collider may be drawn twice in a round, which does no harm: WorldShape
            // gives the scan the pose as it stands when asked, and the queries have to agree with
            // that last pose.
            eng::Collider* c = all[rng() % all.size()];
            c->transform().setLocalPosition({pos(rng), h(rng), pos(rng)});
            c->transform().setLocalRotation(eng::EulerDegrees({0, yaw(rng), 0}));
        }
        for (int q = 0; q < 50; ++q) {
            glm::vec3 c(pos(rng), h(rng), pos(rng));
            float r = size(rng) * 0.5f;
            std::vector<eng::Collider*> expected;
            // This lot has no triggers and nothing switched off, so the layer is the one filter
            // the scan has to copy.
            for (eng::Collider* col : all)
                if (col->gameObject()->layer == kUnwalkable && Scan::Overlaps(eng::WorldShape(*col), c, r))
                    expected.push_back(col);
            std::vector<eng::Collider*> got = world().OverlapSphere(c, r, kUnwalkableMask);
            // Both lists are sorted by address because the comparison is about which colliders
            // were found, not the order in which OverlapSphere returns them.
            std::sort(expected.begin(), expected.end());
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, expected) << "round " << round << " query " << q;
            ASSERT_EQ(world().CheckSphere(c, r, kUnwalkableMask), !expected.empty());
            hits += !expected.empty();

            // a ray from the query point, long enough to cross the lot
            glm::vec3 dir = glm::normalize(glm::vec3(h(rng), h(rng) * 0.2f, h(rng)) + glm::vec3(1e-3f, 0, 0));
            // Every fifth ray is endless, to check that an infinite length works with the index as
            // well as a finite one.
            float len = (q % 5 == 0) ? std::numeric_limits<float>::infinity() : 30.0f;
            std::vector<std::pair<float, eng::Collider*>> rayExpected;
            for (eng::Collider* col : all)
                if (auto t = Scan::Ray(eng::WorldShape(*col), c, dir, len)) rayExpected.emplace_back(*t, col);
            std::stable_sort(rayExpected.begin(), rayExpected.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            auto list = world().RaycastAll(c, dir, len, eng::kAllLayers);
            // This has to be an ASSERT: the loop below indexes both lists by the same i, so
            // unequal sizes would read past the end of the expected one.
            ASSERT_EQ(list.size(), rayExpected.size()) << "round " << round << " ray " << q;
            for (std::size_t i = 0; i < list.size(); ++i) {
                EXPECT_EQ(list[i].collider, rayExpected[i].second);
                // The two sides reach the distance by separate float calculations, so it is
                // compared with a tolerance, whereas the collider at each place must match
                // exactly.
                EXPECT_NEAR(list[i].distance, rayExpected[i].first, 1e-3f);
            }
            RaycastHit nearest;
            ASSERT_EQ(world().Raycast(c, dir, &nearest, len, eng::kAllLayers), !rayExpected.empty());
            if (!rayExpected.empty()) {
                EXPECT_EQ(nearest.collider, rayExpected.front().second);
            }
            rays += !rayExpected.empty();

            glm::vec2 tap(pos(rng), pos(rng));
            eng::Collider* top = nullptr;
            // Starting at minus infinity lets the first covering shape win whatever its height,
            // including shapes whose top is below zero.
            float bestTop = -std::numeric_limits<float>::infinity();
            for (eng::Collider* col : all) {
                eng::ColliderShape sh = eng::WorldShape(*col);
                // The probe is placed at each shape's own middle height with radius 0, which turns
                // the 3-D overlap test into one of the X-Z footprint. For a ball that height is
                // its widest circle.
                glm::vec3 probe(tap.x, 0.5f * (sh.yMin + sh.yMax), tap.y);
                // The strict comparison keeps the earlier collider when tops are equal, the same
                // tie rule the tap test expects from PickAt.
                if (Scan::Overlaps(sh, probe, 0.0f) && sh.yMax > bestTop) {
                    bestTop = sh.yMax;
                    top = col;
                }
            }
            EXPECT_EQ(world().PickAt(tap), top);
        }
        // The frame ends after the queries, so each round's moves are first answered unsynced, and
        // the next round starts from an index that has been through a step.
        engine.Step(1.0 / 60);
    }
    EXPECT_GT(hits, 200) << "the lot should be crowded enough to mean something";
    EXPECT_GT(rays, 500);
}

// The grid's lattice query must give every point the answer CheckSphere gives it: on
// crowded random lots with rotated boxes, balls, triggers, switched-off colliders and
// other layers, on a lattice whose points sit exactly on shape edges, and on lists the
// fast path refuses (unsorted, endless) and answers point by point.
TEST_F(PhysicsQueries, LatticeAnswersLikeOneCheckSpherePerPoint) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-12.0f, 12.0f), size(0.2f, 2.5f), yaw(0.0f, 180.0f), h(-1.5f, 1.5f);
    std::vector<eng::Collider*> all;
    for (int i = 0; i < 160; ++i) {
        // every third on a whole or half unit with a whole size: edges land on lattice points
        const bool snapped = i % 3 == 1;
        glm::vec3 at(pos(rng), h(rng), pos(rng));
        // Doubling, rounding and halving snaps to half units: 3.3 becomes 6.6, then 7, then 3.5.
        // With a size of 2 by 1 by 1 and no yaw, the box's X and Z edges then fall on half units
        // too, where the lattices have points.
        if (snapped) at = glm::round(at * 2.0f) * 0.5f;
        const int layer = i % 4 == 3 ? 0 : kUnwalkable;
        eng::Collider* c = nullptr;
        if (i % 5 == 0)
            c = Ball("b" + std::to_string(i), at, snapped ? 1.0f : size(rng) * 0.5f, layer);
        else
            c = Box("c" + std::to_string(i), at,
                    snapped ? glm::vec3(2.0f, 1.0f, 1.0f) : glm::vec3(size(rng), size(rng), size(rng)), layer,
                    snapped ? 0.0f : yaw(rng));
        // The moduli 3, 4, 5, 7 and 11 share no factor, so kind, layer, trigger and enabled state
        // mix freely instead of always coming together.
        c->isTrigger = i % 7 == 0;
        if (i % 11 == 0) c->setEnabled(false);
        all.push_back(c);
    }
    engine.Step(1.0 / 60);
    struct Lattice {
        const char* what;
        std::vector<float> xs, zs;
        float y, radius;
    };
    // Each value is computed from its index instead of by repeated adding, so rounding does not
    // build up. With steps such as 0.5 or 0.25 the points are exact, which the edge cases depend
    // on.
    auto even = [](float from, float step, int n) {
        std::vector<float> v;
        for (int i = 0; i < n; ++i) v.push_back(from + step * static_cast<float>(i));
        return v;
    };
    std::vector<float> uneven = even(-13.0f, 0.7f, 40);
    // Pushing every third point by 0.3 turns the regular gap of 0.7 into a cycle of 0.4, 0.7 and
    // 1.0. The order stays ascending, so this list tests spacing and not sorting.
    for (std::size_t i = 0; i < uneven.size(); ++i) uneven[i] += (i % 3 == 0) ? 0.3f : 0.0f;
    std::sort(uneven.begin(), uneven.end());
    std::vector<float> shuffled = even(-10.0f, 1.0f, 21);
    // Swapping -7 and -1 breaks the ascending order while keeping the same set of points.
    std::swap(shuffled[3], shuffled[9]);
    std::vector<float> endless = even(-10.0f, 1.0f, 21);
    endless[5] = std::numeric_limits<float>::infinity();
    const Lattice lattices[] = {
        {"a grid of half-unit nodes", even(-12.25f, 0.5f, 50), even(-12.25f, 0.5f, 50), 0.0f, 0.25f},
        {"points on the snapped edges", even(-13.0f, 0.5f, 53), even(-13.0f, 0.5f, 53), 0.0f, 0.5f},
        {"a zero radius", even(-12.0f, 0.25f, 97), even(-12.0f, 0.25f, 97), 0.0f, 0.0f},
        {"a negative radius, above the boxes", even(-12.0f, 1.0f, 25), even(-12.0f, 1.0f, 25), 1.6f, -0.6f},
        {"uneven spacing", uneven, even(-12.0f, 0.9f, 28), 0.2f, 0.45f},
        {"one column", {0.5f}, even(-12.0f, 0.5f, 49), 0.0f, 0.5f},
        {"unsorted", shuffled, even(-10.0f, 1.0f, 21), 0.0f, 0.5f},
        {"not finite", endless, even(-10.0f, 1.0f, 21), 0.0f, 0.5f},
    };
    for (const Lattice& l : lattices) {
        // The same lattice runs with triggers counted and then ignored, so the batch query has to
        // pass the trigger setting on just as the single one does.
        for (auto q : {eng::QueryTriggerInteraction::UseGlobal, eng::QueryTriggerInteraction::Ignore}) {
            std::vector<std::uint8_t> hits;
            world().CheckSpheres(l.xs, l.y, l.zs, l.radius, kUnwalkableMask, hits, q);
            ASSERT_EQ(hits.size(), l.xs.size() * l.zs.size()) << l.what;
            int blocked = 0;
            for (std::size_t i = 0; i < l.xs.size(); ++i)
                for (std::size_t j = 0; j < l.zs.size(); ++j) {
                    const bool expected = world().CheckSphere({l.xs[i], l.y, l.zs[j]}, l.radius, kUnwalkableMask, q);
                    // Results are laid out with x as the outer index and z as the inner one. With
                    // 28 z values, the point at i = 2, j = 3 is entry 59.
                    ASSERT_EQ(hits[i * l.zs.size() + j] != 0, expected) << l.what << " at " << i << ", " << j;
                    blocked += expected;
                }
            // The guard against an empty comparison is limited to positive radii; with a zero or
            // negative radius, agreement is all that is asked, even if no point is blocked.
            if (l.radius > 0.0f) {
                EXPECT_GT(blocked, 0) << l.what << ": the lot should be crowded enough to mean something";
            }
        }
    }
    // The vector starts with two stale entries, so finding it empty shows that the query resets
    // its output even when one axis has no points and the lattice has size 0.
    std::vector<std::uint8_t> none{1, 1};
    world().CheckSpheres({}, 0.0f, {1.0f}, 0.5f, kUnwalkableMask, none);
    EXPECT_TRUE(none.empty());
}

}  // namespace

}  // namespace physics_test
