// The camera maps the lot to the canvas and back: a tap lands on what is drawn under the
// finger. A banded camera zooms by depth; its picture must run on without a jump or a
// fold, whatever the bands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"

namespace camera_test {

namespace {

struct Case {
    std::string name;
    eng::Camera cam;
};

std::vector<Case> Cameras() {
    eng::Camera plain;
    plain.center = {1.5f, -2.0f};
    plain.worldHeight = 40.0f;
    eng::Camera one;
    one.bands = {{-3.0f, 80.0f, 0.5f}};
    one.bandsBottom = 900.0f;
    eng::Camera zoom;  // a near lot, an easing unit, a far lane band off to one side
    zoom.bands = {{-8.9f, 135.0f, 0.0f}, {-7.9f, 40.0f, 0.4f}, {3.8f, 40.0f, 2.5f}};
    zoom.bandsBottom = 1100.0f;
    eng::Camera widening;  // a lot wider than the lane band: the scale grows upwards
    widening.bands = {{0.0f, 60.0f, 0.0f}, {4.0f, 110.0f, -1.0f}};
    widening.bandsBottom = 700.0f;
    return {{"plain", plain}, {"one band", one}, {"zoom", zoom}, {"widening", widening}};
}

TEST(Camera, ScreenToWorldUndoesWorldToScreenEverywhere) {
    for (const Case& c : Cameras())
        for (float z = -20.0f; z <= 20.0f; z += 0.37f)
            for (float x = -15.0f; x <= 15.0f; x += 1.3f) {
                glm::vec2 s = c.cam.WorldToScreen({x, 3.0f, z});
                glm::vec2 back = c.cam.ScreenToWorld(s);
                ASSERT_NEAR(back.x, x, 2e-3f) << c.name << " at " << x << ", " << z;
                ASSERT_NEAR(back.y, z, 2e-3f) << c.name << " at " << x << ", " << z;
            }
}

TEST(Camera, ThePictureRisesWithZWithoutAJumpAndItsScaleIsItsSlope) {
    for (const Case& c : Cameras()) {
        float lastY = c.cam.WorldToScreen({0.0f, 0.0f, -20.0f}).y;
        for (float z = -19.99f; z <= 20.0f; z += 0.01f) {
            float y = c.cam.WorldToScreen({0.0f, 0.0f, z}).y;
            ASSERT_GT(y, lastY) << c.name << " folds at z " << z;
            // Locally a shape keeps its proportions: the canvas Y runs at the scale.
            ASSERT_NEAR((y - lastY) / 0.01f, c.cam.ScaleAt({0.0f, z - 0.005f}), 0.02f * c.cam.ScaleAt({0.0f, z}) + 0.5f)
                << c.name << " at z " << z;
            lastY = y;
        }
        // Across, one unit is the scale wide at every depth.
        for (float z : {-12.0f, -8.4f, 0.0f, 2.0f, 9.0f}) {
            float a = c.cam.WorldToScreen({2.0f, 0.0f, z}).x, b = c.cam.WorldToScreen({3.0f, 0.0f, z}).x;
            EXPECT_NEAR(b - a, c.cam.ScaleAt({2.5f, z}), 1e-2f) << c.name << " at z " << z;
        }
    }
}

TEST(Camera, ABandedCameraPutsEachBandWhereItSays) {
    eng::Camera zoom = Cameras()[2].cam;
    // The first band's Z is drawn at bandsBottom, its X at the canvas middle.
    glm::vec2 p = zoom.WorldToScreen({0.0f, 0.0f, -8.9f});
    EXPECT_NEAR(p.x, 540.0f, 1e-3f);
    EXPECT_NEAR(p.y, 1100.0f, 1e-3f);
    // The easing unit takes the mean of its ends' scales; the next band starts there.
    EXPECT_NEAR(zoom.WorldToScreen({0.4f, 0.0f, -7.9f}).y, 1100.0f + (135.0f + 40.0f) * 0.5f, 1e-2f);
    EXPECT_NEAR(zoom.WorldToScreen({0.4f, 0.0f, -7.9f}).x, 540.0f, 1e-3f);
    EXPECT_FLOAT_EQ(zoom.ScaleAt({0.0f, -15.0f}), 135.0f);
    EXPECT_FLOAT_EQ(zoom.ScaleAt({0.0f, 12.0f}), 40.0f);
}

}  // namespace

}  // namespace camera_test
