#include "engine/Physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/Engine.h"

namespace eng {

namespace {
const std::array<const char*, 32>& LayerNames() {
    static const std::array<const char*, 32> names = {
        "Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "",
        "Unwalkable", "Car", "Truck", "Spot", "", "", "", "",
        "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""};
    return names;
}
}  // namespace

int LayerMask::NameToLayer(const std::string& name) {
    const auto& n = LayerNames();
    for (int i = 0; i < 32; ++i)
        if (!name.empty() && name == n[static_cast<std::size_t>(i)]) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= 32) return "";
    return LayerNames()[static_cast<std::size_t>(layer)];
}

int LayerMask::GetMask(std::initializer_list<const char*> names) {
    int mask = 0;
    for (const char* n : names) {
        int l = NameToLayer(n);
        if (l >= 0) mask |= 1 << l;
    }
    return mask;
}

ColliderShape WorldShape(const Collider& c) {
    const Transform& t = c.gameObject()->transform;
    glm::vec3 scale = t.lossyScale();
    glm::vec3 wc = t.TransformPoint(c.center);
    glm::vec3 fwd = t.rotation() * glm::vec3(1, 0, 0);
    ColliderShape s;
    s.center = {wc.x, wc.z};
    s.angle = std::atan2(fwd.z, fwd.x);
    if (c.IsBox()) {
        const auto& b = static_cast<const BoxCollider&>(c);
        glm::vec3 half = glm::abs(b.size * scale) * 0.5f;
        s.box = true;
        s.halfExtents = {half.x, half.z};
        s.yMin = wc.y - half.y;
        s.yMax = wc.y + half.y;
    } else {
        const auto& sp = static_cast<const SphereCollider&>(c);
        float r = sp.radius * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
        s.box = false;
        s.radius = r;
        s.yMin = wc.y - r;
        s.yMax = wc.y + r;
    }
    return s;
}

// ---- colliders ----

Collider::~Collider() {
    if (Engine* e = Engine::CurrentOrNull()) e->physics().Remove(this);
}
void Collider::Awake() {}
void Collider::OnEnable() { Engine::Current().physics().Add(this); }
void Collider::OnDisable() { Engine::Current().physics().Remove(this); }

// ---- the world ----

struct PhysicsWorld::Impl {
    std::vector<Collider*> colliders;
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Add(Collider* c) {
    auto& v = impl_->colliders;
    if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
}

void PhysicsWorld::Remove(Collider* c) {
    auto& v = impl_->colliders;
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
}

void PhysicsWorld::Sync() {}
std::size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }

namespace {

bool Accepts(const Collider* c, int mask, QueryTriggerInteraction q, bool hitTriggers) {
    if (!c->isActiveAndEnabled() || c->gameObject()->destroyPending()) return false;
    if (!(mask & (1 << c->gameObject()->layer))) return false;
    if (c->isTrigger) {
        if (q == QueryTriggerInteraction::Ignore) return false;
        if (q == QueryTriggerInteraction::UseGlobal && !hitTriggers) return false;
    }
    return true;
}

// Point in the box's local frame (rotation about Y only, as every collider here is laid flat).
glm::vec3 ToLocal(const ColliderShape& s, glm::vec3 p) {
    float dx = p.x - s.center.x, dz = p.z - s.center.y;
    float ca = std::cos(s.angle), sa = std::sin(s.angle);
    // world = R * local with R rotating local +X onto (cos a, sin a) in X-Z
    return {dx * ca + dz * sa, p.y - 0.5f * (s.yMin + s.yMax), -dx * sa + dz * ca};
}

glm::vec3 LocalDir(const ColliderShape& s, glm::vec3 d) {
    float ca = std::cos(s.angle), sa = std::sin(s.angle);
    return {d.x * ca + d.z * sa, d.y, -d.x * sa + d.z * ca};
}

bool SphereOverlaps(const ColliderShape& s, glm::vec3 c, float r) {
    if (s.box) {
        glm::vec3 l = ToLocal(s, c);
        glm::vec3 h(s.halfExtents.x, 0.5f * (s.yMax - s.yMin), s.halfExtents.y);
        glm::vec3 q = glm::clamp(l, -h, h);
        glm::vec3 d = l - q;
        return glm::dot(d, d) <= r * r;
    }
    glm::vec3 sc(s.center.x, 0.5f * (s.yMin + s.yMax), s.center.y);
    float rr = r + s.radius;
    glm::vec3 d = c - sc;
    return glm::dot(d, d) <= rr * rr;
}

// Distance along a unit ray to the shape's surface; nullopt when missed or when the ray
// starts inside.
std::optional<float> RayHit(const ColliderShape& s, glm::vec3 o, glm::vec3 d, float maxDist) {
    if (s.box) {
        glm::vec3 lo = ToLocal(s, o), ld = LocalDir(s, d);
        glm::vec3 h(s.halfExtents.x, 0.5f * (s.yMax - s.yMin), s.halfExtents.y);
        if (std::abs(lo.x) <= h.x && std::abs(lo.y) <= h.y && std::abs(lo.z) <= h.z) return std::nullopt;
        float tmin = 0.0f, tmax = maxDist;
        for (int i = 0; i < 3; ++i) {
            if (std::abs(ld[i]) < 1e-9f) {
                if (lo[i] < -h[i] || lo[i] > h[i]) return std::nullopt;
                continue;
            }
            float t1 = (-h[i] - lo[i]) / ld[i], t2 = (h[i] - lo[i]) / ld[i];
            if (t1 > t2) std::swap(t1, t2);
            tmin = std::max(tmin, t1);
            tmax = std::min(tmax, t2);
            if (tmin > tmax) return std::nullopt;
        }
        return tmin;
    }
    glm::vec3 sc(s.center.x, 0.5f * (s.yMin + s.yMax), s.center.y);
    glm::vec3 m = o - sc;
    float c = glm::dot(m, m) - s.radius * s.radius;
    if (c <= 0.0f) return std::nullopt;
    float b = glm::dot(m, d);
    if (b > 0.0f) return std::nullopt;
    float disc = b * b - c;
    if (disc < 0.0f) return std::nullopt;
    float t = -b - std::sqrt(disc);
    if (t > maxDist) return std::nullopt;
    return t;
}

}  // namespace

bool PhysicsWorld::CheckSphere(glm::vec3 center, float radius, int layerMask, QueryTriggerInteraction q) {
    for (Collider* c : impl_->colliders)
        if (Accepts(c, layerMask, q, queriesHitTriggers) && SphereOverlaps(WorldShape(*c), center, radius))
            return true;
    return false;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(glm::vec3 center, float radius, int layerMask,
                                                   QueryTriggerInteraction q) {
    std::vector<Collider*> out;
    for (Collider* c : impl_->colliders)
        if (Accepts(c, layerMask, q, queriesHitTriggers) && SphereOverlaps(WorldShape(*c), center, radius))
            out.push_back(c);
    return out;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                 int layerMask, QueryTriggerInteraction q) {
    std::vector<RaycastHit> out;
    float len = glm::length(direction);
    if (len < 1e-9f) return out;
    glm::vec3 d = direction / len;
    for (Collider* c : impl_->colliders) {
        if (!Accepts(c, layerMask, q, queriesHitTriggers)) continue;
        if (auto t = RayHit(WorldShape(*c), origin, d, maxDistance))
            out.push_back(RaycastHit{c, origin + d * *t, *t});
    }
    std::stable_sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return out;
}

bool PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit* hit, float maxDistance, int layerMask,
                           QueryTriggerInteraction q) {
    auto all = RaycastAll(origin, direction, maxDistance, layerMask, q);
    if (all.empty()) return false;
    if (hit) *hit = all.front();
    return true;
}

Collider* PhysicsWorld::PickAt(glm::vec2 p) {
    Collider* best = nullptr;
    float bestTop = -std::numeric_limits<float>::infinity();
    for (Collider* c : impl_->colliders) {
        if (!Accepts(c, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, queriesHitTriggers)) continue;
        ColliderShape s = WorldShape(*c);
        bool inside;
        if (s.box) {
            glm::vec3 l = ToLocal(s, glm::vec3(p.x, 0.5f * (s.yMin + s.yMax), p.y));
            inside = std::abs(l.x) <= s.halfExtents.x && std::abs(l.z) <= s.halfExtents.y;
        } else {
            glm::vec2 d = p - s.center;
            inside = glm::dot(d, d) <= s.radius * s.radius;
        }
        if (inside && s.yMax > bestTop) {
            bestTop = s.yMax;
            best = c;
        }
    }
    return best;
}

bool Physics::CheckSphere(glm::vec3 c, float r, int mask) { return Engine::Current().physics().CheckSphere(c, r, mask); }
bool Physics::Raycast(glm::vec3 origin, glm::vec3 dir, RaycastHit* hit, float maxDistance, int mask) {
    return Engine::Current().physics().Raycast(origin, dir, hit, maxDistance, mask);
}

}  // namespace eng
