/*
 * Converts between canvas pixels and the lot's X-Z plane. A camera without bands uses one scale
 * round its centre; with bands, scale and middle X depend on Z alone. BandAt therefore goes from Z
 * to scale, middle X and canvas Y, while BandZ walks the same bands to get Z back from Y. The two
 * must change together, or taps land away from what is drawn.
 */
#include "engine/Camera.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Scale and middle X at world Z, and the canvas Y of that Z, for a banded camera.
struct BandPoint {
    float scale, x, y;
};

// Sums the height of each full band, then adds the part up to `z` as a trapezoid. With scale 10 at
// Z 0, scale 20 at Z 10 and bottom 0, Z 5 has scale 15 and Y 5 * (10 + 15) / 2 = 62.5. `bands`
// must not be empty.
BandPoint BandAt(const Camera& c, float z) {
    const std::vector<Camera::Band>& b = c.bands;
    float y = c.bandsBottom;
    if (z <= b.front().z) return {b.front().scale, b.front().x, y + (z - b.front().z) * b.front().scale};
    for (std::size_t i = 0; i + 1 < b.size(); ++i) {
        const float len = b[i + 1].z - b[i].z;
        // Two bands at the same Z are stepped over, which avoids dividing by zero and lets the
        // scale jump there.
        if (z <= b[i + 1].z && len > 0.0f) {
            const float t = (z - b[i].z) / len, d = z - b[i].z;
            const float s = b[i].scale + (b[i + 1].scale - b[i].scale) * t;
            return {s, b[i].x + (b[i + 1].x - b[i].x) * t, y + d * (b[i].scale + s) * 0.5f};
        }
        y += len * (b[i].scale + b[i + 1].scale) * 0.5f;
    }
    return {b.back().scale, b.back().x, y + (z - b.back().z) * b.back().scale};
}

// The world Z drawn at canvas Y: the inverse of BandAt's y.
float BandZ(const Camera& c, float screenY) {
    const std::vector<Camera::Band>& b = c.bands;
    float y = c.bandsBottom;
    if (screenY <= y) return b.front().z + (screenY - y) / b.front().scale;
    for (std::size_t i = 0; i + 1 < b.size(); ++i) {
        const float len = b[i + 1].z - b[i].z;
        const float h = len * (b[i].scale + b[i + 1].scale) * 0.5f;
        if (screenY <= y + h && len > 0.0f) {
            // y - y_i = s_i d + m d^2 / 2, with the scale's slope m.
            const float m = (b[i + 1].scale - b[i].scale) / len, dy = screenY - y;
            // With an even scale the slope is near 0 and the root formula would divide by it, so
            // plain division is used. Otherwise, for the bands above, Y 62.5 gives -10 + sqrt(100
            // + 125) = 5.
            float d = std::abs(m) < 1e-6f ? dy / b[i].scale
                                          : (-b[i].scale + std::sqrt(std::max(0.0f, b[i].scale * b[i].scale + 2.0f * m * dy))) / m;
            return b[i].z + std::clamp(d, 0.0f, len);
        }
        y += h;
    }
    return b.back().z + (screenY - y) / b.back().scale;
}

}  // namespace

glm::vec2 Camera::ScreenToWorld(glm::vec2 screen) const {
    if (!bands.empty()) {
        // Z comes first, since the scale and middle X needed for the X conversion are those at
        // that depth.
        const float z = BandZ(*this, screen.y);
        const BandPoint p = BandAt(*this, z);
        return {p.x + (screen.x - canvas.x * 0.5f) / p.scale, z};
    }
    float k = worldHeight / canvas.y;
    return center + (screen - canvas * 0.5f) * k;
}

glm::vec2 Camera::WorldToScreen(glm::vec3 world) const {
    if (!bands.empty()) {
        const BandPoint p = BandAt(*this, world.z);
        return {canvas.x * 0.5f + (world.x - p.x) * p.scale, p.y};
    }
    float k = canvas.y / worldHeight;
    return (glm::vec2(world.x, world.z) - center) * k + canvas * 0.5f;
}

float Camera::ScaleAt(glm::vec2 worldXZ) const {
    if (!bands.empty()) return BandAt(*this, worldXZ.y).scale;
    return canvas.y / worldHeight;
}

}  // namespace eng
