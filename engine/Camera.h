// The top-down camera of the lot, and the map between canvas pixels and the lot's X-Z
// plane it stands for. Plain data with pure functions: the engine keeps one, the input
// step and the front end read it.
#pragma once
#include <vector>

#include <glm/glm.hpp>

namespace eng {

// The top-down camera: maps canvas pixels (1080 x 2400, origin bottom-left) to the lot.
//
// Plain, it is one uniform scale round `center`. With `bands` it zooms by depth, the way a
// camera tilted over the lot would: each band is a world Z with the scale (canvas pixels
// per world unit) and the world X shown at the canvas's middle there; between bands both
// run linearly, below the first and above the last they hold. A thing's canvas height is
// the integral of the scale over Z, so shapes keep their proportions wherever they are,
// and a car driving up the screen shrinks smoothly instead of jumping.
struct Camera {
    struct Band {
        float z = 0.0f;      // world Z
        float scale = 1.0f;  // canvas pixels per world unit, > 0
        float x = 0.0f;      // world X at the canvas's middle
    };
    glm::vec2 center{0.0f, 0.0f};   // world X, Z at the canvas centre (plain camera)
    float worldHeight = 60.0f;      // world units covered by the canvas height (plain camera)
    glm::vec2 canvas{1080.0f, 2400.0f};
    std::vector<Band> bands;        // by rising Z; empty: the plain camera
    float bandsBottom = 0.0f;       // canvas Y of the first band's Z
    glm::vec2 ScreenToWorld(glm::vec2 screen) const;
    glm::vec2 WorldToScreen(glm::vec3 world) const;
    // Canvas pixels per world unit at this world X, Z.
    float ScaleAt(glm::vec2 worldXZ) const;
};

}  // namespace eng
