// Physics queries, no dynamics: colliders on the X-Z plane with a height span, used by
// the walkability grid (sphere overlap), the stops and mystery cars (ray casts) and the
// tap pick. Backed by a Box2D world used purely as a spatial index: one static body per
// collider, whose fixture only nominates candidates; the exact 3-D test on the
// collider's own shape decides every hit. The engine calls Sync() once per frame; a
// query also brings up to date any collider whose object moved since, so a move is seen
// by the very next query. What moved is known from the pose generation (Transform.h):
// a collider's settings, like a transform's values, change through setters that stamp
// it, so a query after no change at all looks at no collider. Ties (equal distance,
// equal top) go to the collider enabled first.
//
// Layers are numbers 0..31 with names ("Default" 0, "Unwalkable" 8, ...); a layer mask
// is a 32-bit set of layers. Trigger colliders are hit by queries unless
// queriesHitTriggers is switched off (the project-wide default is on).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"

namespace eng {

class Collider : public Component {
public:
    ~Collider() override;
    bool isTrigger = false;
    // Local offset from the object.
    const glm::vec3& center() const { return center_; }
    void setCenter(const glm::vec3& c);
    virtual bool IsBox() const = 0;
    void OnEnable() override;
    void OnDisable() override;
    void Awake() override;
    // Proxy bookkeeping for the physics world.
    int proxyId = -1;
    // The pose generation of the last change of the shape's settings (0: never changed).
    std::uint64_t changedAt() const { return changedAt_; }

protected:
    void Changed();

private:
    glm::vec3 center_{0.0f};
    std::uint64_t changedAt_ = 0;
};

class BoxCollider : public Collider {
public:
    const glm::vec3& size() const { return size_; }
    void setSize(const glm::vec3& s);
    bool IsBox() const override { return true; }

private:
    glm::vec3 size_{1.0f};
};

class SphereCollider : public Collider {
public:
    float radius() const { return radius_; }
    void setRadius(float r);
    bool IsBox() const override { return false; }

private:
    float radius_ = 0.5f;
};

struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    float distance = 0.0f;
    GameObject* gameObject() const { return collider ? collider->gameObject() : nullptr; }
};

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

constexpr int kDefaultRaycastLayers = ~(1 << 2);  // everything but "Ignore Raycast"
constexpr int kAllLayers = ~0;

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();

    bool queriesHitTriggers = true;

    // True when a sphere overlaps any enabled collider on the masked layers.
    bool CheckSphere(glm::vec3 center, float radius, int layerMask,
                     QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // CheckSphere at every point (xs[i], y, zs[j]) of a lattice, answered collider by
    // collider instead of point by point, so a lot of n nodes costs n plus its colliders'
    // footprints rather than n index walks. hits[i * zs.size() + j] is 1 exactly when
    // CheckSphere of that point would be true. xs and zs must be finite and ascending;
    // anything else is answered point by point.
    void CheckSpheres(const std::vector<float>& xs, float y, const std::vector<float>& zs, float radius, int layerMask,
                      std::vector<std::uint8_t>& hits,
                      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    std::vector<Collider*> OverlapSphere(glm::vec3 center, float radius, int layerMask,
                                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Nearest hit along the ray within maxDistance. A ray that starts inside a collider
    // does not hit that collider.
    bool Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit* hit, float maxDistance,
                 int layerMask = kDefaultRaycastLayers,
                 QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    std::vector<RaycastHit> RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                       int layerMask = kDefaultRaycastLayers,
                                       QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // The tap pick: the enabled collider whose top is highest under a world X-Z point,
    // on layers other than "Ignore Raycast".
    Collider* PickAt(glm::vec2 worldXZ);

    // Called by colliders and by the engine each frame.
    void Add(Collider* c);
    void Remove(Collider* c);
    void Sync();
    std::size_t colliderCount() const;

    // A run of queries during which no collider changes (the grid's scan of the lot): the
    // index is brought up to date once on entry instead of before every query, and sphere
    // tests along a column share their broadphase work. Moving, switching or re-layering a
    // collider inside the scope is a programmer's mistake; queries may not see it.
    class QueryBatch {
    public:
        explicit QueryBatch(PhysicsWorld& world);
        ~QueryBatch();
        QueryBatch(const QueryBatch&) = delete;
        QueryBatch& operator=(const QueryBatch&) = delete;

    private:
        PhysicsWorld& world_;
    };

    struct Impl;
private:
    std::unique_ptr<Impl> impl_;
};

struct LayerMask {
    static int NameToLayer(const std::string& name);  // -1 when unknown
    static std::string LayerToName(int layer);
    static int GetMask(std::initializer_list<const char*> names);
};

struct Physics {
    static bool CheckSphere(glm::vec3 c, float r, int mask);
    static bool Raycast(glm::vec3 origin, glm::vec3 dir, RaycastHit* hit, float maxDistance,
                        int mask = kDefaultRaycastLayers);
};

// World-space footprint of a collider: an oriented rectangle or a circle on X-Z, plus a
// height span. Shared by the query code and the front end's debug view.
struct ColliderShape {
    bool box = true;
    glm::vec2 center{0.0f};     // X, Z
    glm::vec2 halfExtents{0.0f};
    float angle = 0.0f;         // rotation about Y, radians, as seen from above
    float radius = 0.0f;
    float yMin = 0.0f, yMax = 0.0f;
};
ColliderShape WorldShape(const Collider& c);

}  // namespace eng
