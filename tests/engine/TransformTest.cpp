// Transforms: world and local pose through parents, re-parenting, look rotations and
// Euler angles in degrees (applied Z, then X, then Y).
#include "engine/Transform.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"

namespace transform_test {

namespace {

// Compares component by component with an absolute tolerance. The default 1e-4 suits positions,
// directions and scales of a few units; checks on angles in degrees pass a wider one.
void ExpectNear(glm::vec3 got, glm::vec3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Same rotation whichever sign the quaternion carries.
void ExpectSameRotation(const glm::quat& a, const glm::quat& b) {
    // For unit quaternions the dot product is the cosine of half the angle between them, and q and
    // -q give 1 and -1, hence the abs. Near 1 the cosine is flat, so 1e-5 admits a difference of
    // about half a degree.
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f);
}

// Googletest builds a new fixture for each test, so every test starts with its own engine and no
// objects from another test.
class Transforms : public ::testing::Test {
protected:
    // A parent that moves, turns and scales, so nothing cancels by accident.
    eng::GameObject* Parent() {
        eng::GameObject* p = engine.CreateObject("Parent");
        p->transform.setLocalPosition({10, 1, -4});
        p->transform.setLocalEulerAngles({0, 90, 0});
        p->transform.setLocalScale({2, 2, 2});
        return p;
    }
    eng::Engine engine;
};

TEST_F(Transforms, WorldAndLocalPoseThroughAParent) {
    eng::GameObject* parent = Parent();
    eng::GameObject* child = engine.CreateObject("Child", parent);
    child->transform.setLocalPosition({0, 0, 1});  // one unit ahead of the parent, which faces +X
    // The parent's scale turns one local unit into two and its yaw of 90 turns +Z into +X, so x is
    // 10 + 2 = 12.
    ExpectNear(child->transform.position(), {12, 1, -4});
    ExpectNear(child->transform.forward(), {1, 0, 0});
    ExpectNear(child->transform.lossyScale(), {2, 2, 2});

    // A world setter on a child has to store a local pose that the parent maps back to the
    // requested one. The check on TransformPoint below repeats that mapping by hand.
    child->transform.setPosition({0, 0, 0});
    ExpectNear(child->transform.position(), {0, 0, 0});
    ExpectNear(parent->transform.TransformPoint(child->transform.localPosition()), {0, 0, 0});
    // The inverse runs backwards: minus the parent's position gives (2, 0, 0), undoing the yaw
    // gives (0, 0, 2), and halving gives (0, 0, 1).
    ExpectNear(parent->transform.InverseTransformPoint({12, 1, -4}), {0, 0, 1});

    child->transform.setEulerAngles({0, 0, 0});
    ExpectNear(child->transform.forward(), {0, 0, 1});
    // Facing world +Z under a parent turned by 90 needs a local yaw of -90, which is reported as
    // 270 because angles come back in [0, 360).
    ExpectNear(child->transform.localEulerAngles(), {0, 270, 0}, 1e-3f);
}

TEST_F(Transforms, ReparentingKeepsTheWorldPoseUnlessToldOtherwise) {
    eng::GameObject* parent = Parent();
    eng::GameObject* g = engine.CreateObject("Car");
    g->transform.setLocalPosition({3, 0, 5});
    g->transform.setLocalEulerAngles({0, 30, 0});
    g->transform.setLocalScale({1, 1, 1});
    const glm::quat worldRot = g->transform.rotation();

    g->transform.SetParent(&parent->transform);
    ExpectNear(g->transform.position(), {3, 0, 5});
    ExpectSameRotation(g->transform.rotation(), worldRot);
    // Keeping a world scale of 1 under a parent scaled by 2 means the local scale had to be
    // rewritten to 0.5.
    ExpectNear(g->transform.lossyScale(), {1, 1, 1});
    EXPECT_EQ(parent->transform.childCount(), 1);
    EXPECT_EQ(parent->FindChild("Car"), g);

    g->transform.SetParent(nullptr);
    ExpectNear(g->transform.position(), {3, 0, 5});
    EXPECT_EQ(parent->transform.childCount(), 0);

    const glm::vec3 local = g->transform.localPosition();
    // With false the local numbers stay and the world pose jumps: (3, 0, 5) is doubled to (6, 0,
    // 10), turned to (10, 0, -6) and moved to (20, 1, -10).
    g->transform.SetParent(&parent->transform, false);
    ExpectNear(g->transform.localPosition(), local);
    ExpectNear(g->transform.position(), parent->transform.TransformPoint(local));
}

TEST(LookRotation, ForwardGoesWhereAskedAndUpStaysUp) {
    // Some directions are not unit length, and the last two are parallel to the up axis, where a
    // cross product of the two vanishes and gives no right vector.
    const glm::vec3 directions[] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-3, 0, 4}, {1, -1, 1}, {0, 1, 0}, {0, -2, 0}};
    for (glm::vec3 d : directions) {
        SCOPED_TRACE(std::to_string(d.x) + "," + std::to_string(d.y) + "," + std::to_string(d.z));
        glm::quat q = eng::LookRotation(d);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
        ExpectNear(q * glm::vec3(0, 0, 1), glm::normalize(d));
        glm::vec3 right = q * glm::vec3(1, 0, 0);
        // The limit scales with the length because d is not normalised. Tilted directions skip
        // this check, since their up vector has to lean.
        if (std::abs(d.y) < 1e-6f * glm::length(d)) {
            ExpectNear(q * glm::vec3(0, 1, 0), {0, 1, 0});  // level look: up is kept
        }
        EXPECT_NEAR(right.y, 0.0f, 1e-5f);  // never rolled
    }
    // A zero direction has no heading and yields the identity; a zero up vector gives the same
    // result as leaving the argument out.
    ExpectSameRotation(eng::LookRotation({0, 0, 0}), glm::quat(1, 0, 0, 0));
    ExpectSameRotation(eng::LookRotation({1, 0, 0}, {0, 0, 0}), eng::LookRotation({1, 0, 0}));
}

TEST(EulerAngles, RoundTripAndAxisOrder) {
    // Every pitch here lies strictly between -90 and 90 (350 counts as -10), so only one wrapped
    // triple describes each rotation and the angles themselves can be compared.
    const glm::vec3 angles[] = {{0, 0, 0},  {0, 90, 0},   {0, 180, 20}, {0, 0, 20},   {30, 45, 60},
                                {350, 10, 5}, {80, 200, 300}, {0, 0, -1.5f}, {89, 0, 0}};
    for (glm::vec3 a : angles) {
        SCOPED_TRACE(std::to_string(a.x) + "," + std::to_string(a.y) + "," + std::to_string(a.z));
        glm::quat q = eng::EulerDegrees(a);
        glm::vec3 back = eng::ToEulerDegrees(q);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        ExpectSameRotation(eng::EulerDegrees(back), q);
        // glm::mod rounds towards minus infinity, so -1.5 wraps to 358.5, the form in which the
        // angle comes back.
        glm::vec3 wrapped = glm::mod(a, glm::vec3(360.0f));
        ExpectNear(back, wrapped, 2e-3f);
    }
    // Straight up or down the yaw and roll are one turn: the rotation still survives.
    for (glm::vec3 a : {glm::vec3(90, 30, 0), glm::vec3(-90, 30, 10)}) {
        // At a pitch of 90 or -90 many yaw and roll pairs give the same rotation, so only the
        // rotations are compared, not the angles.
        glm::quat q = eng::EulerDegrees(a);
        ExpectSameRotation(eng::EulerDegrees(eng::ToEulerDegrees(q)), q);
    }
    // Pitch tips the nose down, yaw turns right, roll turns about the nose.
    ExpectNear(eng::EulerDegrees({90, 0, 0}) * glm::vec3(0, 0, 1), {0, -1, 0});
    ExpectNear(eng::EulerDegrees({0, 90, 0}) * glm::vec3(0, 0, 1), {1, 0, 0});
    ExpectNear(eng::EulerDegrees({0, 0, 90}) * glm::vec3(1, 0, 0), {0, 1, 0});
    // Z first, then X, then Y.
    ExpectSameRotation(eng::EulerDegrees({30, 40, 50}),
                       eng::EulerDegrees({0, 40, 0}) * eng::EulerDegrees({30, 0, 0}) * eng::EulerDegrees({0, 0, 50}));
}

}  // namespace

}  // namespace transform_test
