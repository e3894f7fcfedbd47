#include "engine/Physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include <box2d/box2d.h>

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
    glm::vec3 wc = t.TransformPoint(c.center());
    glm::vec3 fwd = t.rotation() * glm::vec3(1, 0, 0);
    ColliderShape s;
    s.center = {wc.x, wc.z};
    s.angle = std::atan2(fwd.z, fwd.x);
    if (c.IsBox()) {
        const auto& b = static_cast<const BoxCollider&>(c);
        glm::vec3 half = glm::abs(b.size() * scale) * 0.5f;
        s.box = true;
        s.halfExtents = {half.x, half.z};
        s.yMin = wc.y - half.y;
        s.yMax = wc.y + half.y;
    } else {
        const auto& sp = static_cast<const SphereCollider&>(c);
        float r = sp.radius() * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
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

void Collider::Changed() { changedAt_ = Transform::BumpPoseGeneration(); }
void Collider::setCenter(const glm::vec3& c) {
    center_ = c;
    Changed();
}
void BoxCollider::setSize(const glm::vec3& s) {
    size_ = s;
    Changed();
}
void SphereCollider::setRadius(float r) {
    radius_ = r;
    Changed();
}
void Collider::OnEnable() { Engine::Current().physics().Add(this); }
void Collider::OnDisable() { Engine::Current().physics().Remove(this); }

// ---- the world ----

namespace {

bool SameShape(const ColliderShape& a, const ColliderShape& b) {
    return a.box == b.box && a.center == b.center && a.halfExtents == b.halfExtents && a.angle == b.angle &&
           a.radius == b.radius && a.yMin == b.yMin && a.yMax == b.yMax;
}

bool Finite(const ColliderShape& s) {
    return std::isfinite(s.center.x) && std::isfinite(s.center.y) && std::isfinite(s.halfExtents.x) &&
           std::isfinite(s.halfExtents.y) && std::isfinite(s.angle) && std::isfinite(s.radius) &&
           std::isfinite(s.yMin) && std::isfinite(s.yMax);
}

}  // namespace

struct ColliderRecord {
    Collider* collider = nullptr;
    std::uint64_t order = 0;  // when it was enabled: the tie-break of every query
    b2Body* body = nullptr;
    b2Fixture* fixture = nullptr;  // null while the shape is not a finite one
    ColliderShape shape;
    // the pose generation `shape` was worked out at; nothing it depends on was stamped later
    std::uint64_t madeAt = 0;
    bool synced = false;
    float cosA = 1.0f, sinA = 0.0f;  // of shape.angle, kept with it
    // read on entry to a QueryBatch, when nothing may change until it ends
    std::uint32_t layerBit = 0;
    bool trigger = false;
    bool live = false;
};

// Candidates of a run of sphere tests along one column (the grid's scan goes up Z, one
// column of nodes after another): one broadphase query serves the next stretch of the
// column. Only kept inside a QueryBatch, when nothing moves.
struct StripEntry {
    b2AABB box;  // the fixture's fat bounds
    ColliderRecord* record;
    std::uint32_t layerBit;
    bool trigger;
    bool live;  // enabled, on an active object, not being destroyed
};
struct StripCache {
    bool valid = false;
    b2AABB box;
    std::vector<StripEntry> entries;  // by the lower Z of their bounds
    // Entries before `first` end below the last query, and queries climb the column, so
    // they are not looked at again; a query lower down starts over.
    std::size_t first = 0;
    float lastLowZ = 0.0f;
};

struct PhysicsWorld::Impl {
    b2World world{b2Vec2(0.0f, 0.0f)};
    std::vector<std::unique_ptr<ColliderRecord>> records;  // indexed by Collider::proxyId
    std::vector<int> freeSlots;
    std::size_t live = 0;
    std::uint64_t nextOrder = 0;
    int batchDepth = 0;
    StripCache strip;
    // Grows to hold every shape ever indexed: clips endless rays to where colliders can be.
    b2AABB bounds{b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f)};
    bool haveBounds = false;

    ColliderRecord* RecordOf(const Collider* c) {
        if (c->proxyId < 0 || static_cast<std::size_t>(c->proxyId) >= records.size()) return nullptr;
        ColliderRecord* r = records[static_cast<std::size_t>(c->proxyId)].get();
        return (r && r->collider == c) ? r : nullptr;
    }

    bool InputsUnchanged(const ColliderRecord& r) const {
        const Collider& c = *r.collider;
        return r.synced && c.changedAt() <= r.madeAt && !c.gameObject()->transform.MovedSince(r.madeAt);
    }

    void MakeFixture(ColliderRecord& r) {
        const ColliderShape& s = r.shape;
        // The fixture only nominates candidates; the exact test on `shape` decides, so the
        // polygon skin and a floor on tiny sizes do no harm.
        b2FixtureDef def;
        def.isSensor = true;
        def.userData.pointer = reinterpret_cast<std::uintptr_t>(&r);
        if (s.box) {
            b2PolygonShape poly;
            poly.SetAsBox(std::max(s.halfExtents.x, 1e-4f), std::max(s.halfExtents.y, 1e-4f));
            def.shape = &poly;
            r.fixture = r.body->CreateFixture(&def);
        } else {
            b2CircleShape circle;
            circle.m_radius = std::max(s.radius, 1e-4f);
            def.shape = &circle;
            r.fixture = r.body->CreateFixture(&def);
        }
    }

    void GrowBounds(const ColliderRecord& r) {
        if (!r.fixture) return;
        const b2AABB& a = r.fixture->GetAABB(0);
        if (!haveBounds) {
            bounds = a;
            haveBounds = true;
        } else {
            bounds.Combine(a);
        }
    }

    // Brings one collider's proxy up to date with where its object is now.
    void Refresh(ColliderRecord& r) {
        if (InputsUnchanged(r)) return;
        ColliderShape now = WorldShape(*r.collider);
        r.madeAt = Transform::PoseGeneration();
        r.synced = true;
        if (r.fixture && SameShape(now, r.shape)) return;
        bool outlineChanged = !r.fixture || now.box != r.shape.box || now.halfExtents != r.shape.halfExtents ||
                              now.radius != r.shape.radius;
        r.shape = now;
        r.cosA = std::cos(now.angle);
        r.sinA = std::sin(now.angle);
        strip.valid = false;
        stepDue = true;
        if (!Finite(now)) {
            // a shape nobody can overlap: keep it out of the index
            if (r.fixture) r.body->DestroyFixture(r.fixture);
            r.fixture = nullptr;
            return;
        }
        if (outlineChanged && r.fixture) {
            r.body->DestroyFixture(r.fixture);
            r.fixture = nullptr;
        }
        r.body->SetTransform(b2Vec2(now.center.x, now.center.y), now.angle);
        if (!r.fixture) MakeFixture(r);
        GrowBounds(r);
    }

    // Every record is up to date at this pose generation: until it moves on, nothing
    // needs looking at.
    std::uint64_t refreshedAt = 0;
    // A proxy was made, moved or removed since the world last stepped.
    bool stepDue = false;

    void RefreshAll() {
        const std::uint64_t now = Transform::PoseGeneration();
        if (now == refreshedAt) return;
        for (auto& r : records)
            if (r && r->collider) Refresh(*r);
        refreshedAt = now;
    }

    // Every query sees the colliders as they stand now, unless a batch has promised that
    // nothing moves.
    void Prepare() {
        if (batchDepth == 0) RefreshAll();
    }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Add(Collider* c) {
    if (impl_->RecordOf(c)) return;
    int slot;
    if (!impl_->freeSlots.empty()) {
        slot = impl_->freeSlots.back();
        impl_->freeSlots.pop_back();
    } else {
        slot = static_cast<int>(impl_->records.size());
        impl_->records.emplace_back();
    }
    auto rec = std::make_unique<ColliderRecord>();
    rec->collider = c;
    rec->order = impl_->nextOrder++;
    b2BodyDef def;
    def.type = b2_staticBody;
    rec->body = impl_->world.CreateBody(&def);
    c->proxyId = slot;
    ColliderRecord& r = *rec;
    impl_->records[static_cast<std::size_t>(slot)] = std::move(rec);
    impl_->strip.valid = false;
    ++impl_->live;
    impl_->Refresh(r);
}

void PhysicsWorld::Remove(Collider* c) {
    ColliderRecord* r = impl_->RecordOf(c);
    if (!r) return;
    impl_->strip.valid = false;
    impl_->world.DestroyBody(r->body);
    impl_->stepDue = true;
    int slot = c->proxyId;
    impl_->records[static_cast<std::size_t>(slot)].reset();
    impl_->freeSlots.push_back(slot);
    --impl_->live;
    c->proxyId = -1;
}

void PhysicsWorld::Sync() {
    impl_->RefreshAll();
    // A query-only world still has to step, or the broadphase's move buffer never drains;
    // with nothing made, moved or removed there is nothing in it.
    if (!impl_->stepDue) return;
    impl_->world.Step(0.0f, 0, 0);
    impl_->stepDue = false;
}

std::size_t PhysicsWorld::colliderCount() const { return impl_->live; }

PhysicsWorld::QueryBatch::QueryBatch(PhysicsWorld& world) : world_(world) {
    Impl& impl = *world_.impl_;
    if (impl.batchDepth++ > 0) return;
    impl.strip.valid = false;
    for (auto& r : impl.records) {
        if (!r || !r->collider) continue;
        impl.Refresh(*r);
        const Collider* c = r->collider;
        const int layer = c->gameObject()->layer;
        r->layerBit = (layer >= 0 && layer <= 31) ? 1u << layer : 0u;
        r->trigger = c->isTrigger;
        r->live = c->isActiveAndEnabled() && !c->gameObject()->destroyPending();
    }
}

PhysicsWorld::QueryBatch::~QueryBatch() {
    if (--world_.impl_->batchDepth == 0) world_.impl_->strip.valid = false;
}

namespace {

bool Accepts(const Collider* c, int mask, QueryTriggerInteraction q, bool hitTriggers) {
    const int layer = c->gameObject()->layer;
    if (layer < 0 || layer > 31 || !(static_cast<unsigned>(mask) & (1u << layer))) return false;
    if (!c->isActiveAndEnabled() || c->gameObject()->destroyPending()) return false;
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

// SphereOverlaps with the rotation's cosine and sine computed once per move.
inline __attribute__((always_inline)) bool SphereHits(const ColliderRecord& r, glm::vec3 c, float radius) {
    const ColliderShape& s = r.shape;
    if (!s.box) return SphereOverlaps(s, c, radius);
    float dx = c.x - s.center.x, dz = c.z - s.center.y;
    glm::vec3 l(dx * r.cosA + dz * r.sinA, c.y - 0.5f * (s.yMin + s.yMax), -dx * r.sinA + dz * r.cosA);
    glm::vec3 h(s.halfExtents.x, 0.5f * (s.yMax - s.yMin), s.halfExtents.y);
    glm::vec3 q = glm::clamp(l, -h, h);
    glm::vec3 d = l - q;
    return glm::dot(d, d) <= radius * radius;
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


namespace {

b2AABB AroundCircle(float x, float z, float r) {
    r = std::abs(r);
    b2AABB box;
    box.lowerBound = b2Vec2(x - r, z - r);
    box.upperBound = b2Vec2(x + r, z + r);
    return box;
}

// Collects the colliders whose fixture meets an AABB (candidates only).
struct CandidateQuery : b2QueryCallback {
    std::vector<ColliderRecord*>* out = nullptr;
    bool ReportFixture(b2Fixture* f) override {
        out->push_back(reinterpret_cast<ColliderRecord*>(f->GetUserData().pointer));
        return true;
    }
};

// Stops at the first candidate that passes the exact sphere test.
struct SphereAnyQuery : b2QueryCallback {
    glm::vec3 center;
    float radius;
    int mask;
    QueryTriggerInteraction q;
    bool hitTriggers;
    bool found = false;
    bool ReportFixture(b2Fixture* f) override {
        const ColliderRecord* r = reinterpret_cast<ColliderRecord*>(f->GetUserData().pointer);
        if (Accepts(r->collider, mask, q, hitTriggers) && SphereHits(*r, center, radius)) {
            found = true;
            return false;
        }
        return true;
    }
};

bool ByOrder(const ColliderRecord* a, const ColliderRecord* b) { return a->order < b->order; }

}  // namespace

bool PhysicsWorld::CheckSphere(glm::vec3 center, float radius, int layerMask, QueryTriggerInteraction q) {
    impl_->Prepare();
    const b2AABB box = AroundCircle(center.x, center.z, radius);
    if (impl_->batchDepth > 0 && std::isfinite(box.lowerBound.x + box.upperBound.x + box.lowerBound.y + box.upperBound.y)) {
        StripCache& strip = impl_->strip;
        if (!(strip.valid && box.lowerBound.x == strip.box.lowerBound.x && box.upperBound.x == strip.box.upperBound.x &&
              box.lowerBound.y >= strip.box.lowerBound.y && box.upperBound.y <= strip.box.upperBound.y)) {
            // the next 128 spheres' worth of this column
            const float ahead = 128.0f * std::max(box.upperBound.y - box.lowerBound.y, 1e-3f);
            strip.box = box;
            strip.box.upperBound.y += ahead;
            strip.entries.clear();
            const b2BroadPhase& broadPhase = impl_->world.GetContactManager().m_broadPhase;
            // What the tests ask of each collider was read on entry to the batch: inside it
            // nothing moves, switches or changes layer.
            struct Collect {
                const b2BroadPhase* broadPhase;
                std::vector<StripEntry>* out;
                bool QueryCallback(int32 proxyId) {
                    auto* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
                    auto* r = reinterpret_cast<ColliderRecord*>(proxy->fixture->GetUserData().pointer);
                    out->push_back(StripEntry{broadPhase->GetFatAABB(proxyId), r, r->layerBit, r->trigger, r->live});
                    return true;
                }
            } collect{&broadPhase, &strip.entries};
            broadPhase.Query(&collect, strip.box);
            std::sort(strip.entries.begin(), strip.entries.end(), [](const StripEntry& a, const StripEntry& b) {
                return a.box.lowerBound.y < b.box.lowerBound.y;
            });
            strip.first = 0;
            strip.lastLowZ = box.lowerBound.y;
            strip.valid = true;
        }
        if (box.lowerBound.y < strip.lastLowZ) strip.first = 0;
        strip.lastLowZ = box.lowerBound.y;
        const std::size_t n = strip.entries.size();
        while (strip.first < n && strip.entries[strip.first].box.upperBound.y < box.lowerBound.y) ++strip.first;
        const bool triggersCount =
            q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
        for (std::size_t i = strip.first; i < n; ++i) {
            const StripEntry& e = strip.entries[i];
            if (e.box.lowerBound.y > box.upperBound.y) break;  // and so do all after it
            if ((e.layerBit & static_cast<std::uint32_t>(layerMask)) && e.live && (triggersCount || !e.trigger) &&
                b2TestOverlap(e.box, box) && SphereHits(*e.record, center, radius))
                return true;
        }
        return false;
    }
    SphereAnyQuery query;
    query.center = center;
    query.radius = radius;
    query.mask = layerMask;
    query.q = q;
    query.hitTriggers = queriesHitTriggers;
    impl_->world.QueryAABB(&query, AroundCircle(center.x, center.z, radius));
    return query.found;
}

namespace {
bool AscendingFinite(const std::vector<float>& v) {
    for (std::size_t i = 0; i < v.size(); ++i)
        if (!std::isfinite(v[i]) || (i > 0 && v[i] < v[i - 1])) return false;
    return true;
}

// Points evenly spaced (a lattice) give a close first guess of where a span starts; the
// exact tests then step from it, so uneven spacing only costs more steps.
struct Axis {
    const std::vector<float>& v;
    float r;
    float origin, inverseStep;
    Axis(const std::vector<float>& values, float radius) : v(values), r(radius) {
        origin = v.front();
        const float extent = v.back() - v.front();
        inverseStep = (v.size() > 1 && extent > 0.0f) ? static_cast<float>(v.size() - 1) / extent : 0.0f;
    }
    std::size_t Guess(float at) const {
        const float i = (at - origin) * inverseStep;
        if (!(i > 0.0f)) return 0;
        if (i >= static_cast<float>(v.size())) return v.size();
        return static_cast<std::size_t>(i);
    }
    // The first index whose value p satisfies lowest <= p + r, and one past the last whose
    // p - r <= highest: the points whose sphere box meets [lowest, highest] on this axis,
    // with the same float sums AroundCircle and b2TestOverlap use.
    std::pair<std::size_t, std::size_t> Span(float lowest, float highest) const {
        const std::size_t n = v.size();
        // On a lattice the guess is off by one step at most: one step each way without a
        // branch, then the loops only run for uneven spacing.
        std::size_t first = Guess(lowest - r);
        first -= static_cast<std::size_t>(first > 0 && !(v[first - 1] + r < lowest));
        first += static_cast<std::size_t>(first < n && v[first] + r < lowest);
        while (first > 0 && !(v[first - 1] + r < lowest)) --first;
        while (first < n && v[first] + r < lowest) ++first;
        std::size_t last = std::max(first, Guess(highest + r));
        last -= static_cast<std::size_t>(last > first && !(v[last - 1] - r <= highest));
        last += static_cast<std::size_t>(last < n && v[last] - r <= highest);
        while (last > first && !(v[last - 1] - r <= highest)) --last;
        while (last < n && v[last] - r <= highest) ++last;
        return {first, last};
    }
};
}  // namespace

void PhysicsWorld::CheckSpheres(const std::vector<float>& xs, float y, const std::vector<float>& zs, float radius,
                                int layerMask, std::vector<std::uint8_t>& hits, QueryTriggerInteraction q) {
    const std::size_t nx = xs.size(), nz = zs.size();
    hits.assign(nx * nz, 0);
    if (nx == 0 || nz == 0) return;
    QueryBatch batch(*this);
    const float r = std::abs(radius);
    if (!AscendingFinite(xs) || !AscendingFinite(zs) || !std::isfinite(r) || !std::isfinite(y)) {
        for (std::size_t i = 0; i < nx; ++i)
            for (std::size_t j = 0; j < nz; ++j)
                hits[i * nz + j] = CheckSphere(glm::vec3(xs[i], y, zs[j]), radius, layerMask, q) ? 1 : 0;
        return;
    }
    const bool triggersCount =
        q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    // Collider by collider, straight from the records the batch has just brought up to
    // date: walking the index would chase three pointers per collider for nothing. The
    // index's test is left out too, without changing an answer: a fixture's fat bounds
    // reach a tenth of a unit past its shape, so every sphere the exact test accepts meets
    // them. Colliders without a fixture (a shape nobody can overlap) are not indexed and
    // hit nothing, as in CheckSphere.
    const Axis alongX(xs, r), alongZ(zs, r);
    for (const auto& owned : impl_->records) {
        if (!owned || !owned->collider || !owned->fixture) continue;
        const ColliderRecord& rec = *owned;
        if (!((rec.layerBit & static_cast<std::uint32_t>(layerMask)) && rec.live && (triggersCount || !rec.trigger))) continue;
        // Only the points within the shape's own bounds (and room for rounding) can pass.
        const ColliderShape& shape = rec.shape;
        float ex = shape.radius, ez = shape.radius;
        if (shape.box) {
            ex = shape.halfExtents.x * std::abs(rec.cosA) + shape.halfExtents.y * std::abs(rec.sinA);
            ez = shape.halfExtents.x * std::abs(rec.sinA) + shape.halfExtents.y * std::abs(rec.cosA);
        }
        const float slack = 1e-3f + 1e-5f * (std::abs(shape.center.x) + std::abs(shape.center.y) + ex + ez + r);
        const auto [x0, x1] = alongX.Span(shape.center.x - ex - slack, shape.center.x + ex + slack);
        const auto [z0, z1] = alongZ.Span(shape.center.y - ez - slack, shape.center.y + ez + slack);
        for (std::size_t i = x0; i < x1; ++i) {
            std::uint8_t* column = hits.data() + i * nz;
            // no early outs: whether a point is already covered is a coin toss on a full lot
            for (std::size_t j = z0; j < z1; ++j)
                column[j] = static_cast<std::uint8_t>(column[j] | SphereHits(rec, glm::vec3(xs[i], y, zs[j]), radius));
        }
    }
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(glm::vec3 center, float radius, int layerMask,
                                                   QueryTriggerInteraction q) {
    impl_->Prepare();
    std::vector<ColliderRecord*> candidates;
    CandidateQuery query;
    query.out = &candidates;
    impl_->world.QueryAABB(&query, AroundCircle(center.x, center.z, radius));
    std::sort(candidates.begin(), candidates.end(), ByOrder);
    std::vector<Collider*> out;
    for (ColliderRecord* r : candidates)
        if (Accepts(r->collider, layerMask, q, queriesHitTriggers) && SphereHits(*r, center, radius))
            out.push_back(r->collider);
    return out;
}

namespace {

struct RayHitRecord {
    ColliderRecord* record;
    float distance;
};

// Walks the broadphase along the ray's footprint on X-Z and keeps the candidates the
// exact 3-D test confirms. With `nearestOnly` the walk is clipped at the best hit so far.
struct RayWalk {
    const b2BroadPhase* broadPhase = nullptr;
    glm::vec3 origin, dir;
    float maxDistance = 0.0f;
    float span = 1.0f;  // ray length covered by the footprint segment, fraction 1
    int mask = 0;
    QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal;
    bool hitTriggers = true;
    bool nearestOnly = false;
    std::vector<RayHitRecord> hits;
    float best = std::numeric_limits<float>::infinity();

    void Consider(ColliderRecord* r) {
        if (!Accepts(r->collider, mask, q, hitTriggers)) return;
        if (auto t = RayHit(r->shape, origin, dir, maxDistance)) {
            hits.push_back(RayHitRecord{r, *t});
            best = std::min(best, *t);
        }
    }

    float RayCastCallback(const b2RayCastInput& input, int32 proxyId) {
        auto* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        Consider(reinterpret_cast<ColliderRecord*>(proxy->fixture->GetUserData().pointer));
        if (nearestOnly && best < std::numeric_limits<float>::infinity()) {
            // a hair past the best hit, so a collider hit at the same distance is still seen
            float f = best / span * 1.0001f + 1e-6f;
            return std::min(f, input.maxFraction);
        }
        return input.maxFraction;
    }
};

// The part [0, tEnd] of the footprint ray o + t*h that can meet anything in `box`.
bool ClipToBox(glm::vec2 o, glm::vec2 h, const b2AABB& box, float& tEnd) {
    float tmin = 0.0f, tmax = tEnd;
    const float lo[2] = {box.lowerBound.x - 1.0f, box.lowerBound.y - 1.0f};
    const float hi[2] = {box.upperBound.x + 1.0f, box.upperBound.y + 1.0f};
    for (int i = 0; i < 2; ++i) {
        if (std::abs(h[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        float t1 = (lo[i] - o[i]) / h[i], t2 = (hi[i] - o[i]) / h[i];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    tEnd = tmax;
    return true;
}

// Nominates candidates along the ray's footprint and confirms each with the exact test;
// the hits come nearest first, ties in the order colliders were enabled.
std::vector<RayHitRecord> CastRay(PhysicsWorld::Impl& impl, glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                  int layerMask, QueryTriggerInteraction q, bool hitTriggers, bool nearestOnly) {
    b2World& world = impl.world;
    const bool haveBounds = impl.haveBounds;
    const b2AABB& bounds = impl.bounds;
    RayWalk walk;
    float len = glm::length(direction);
    if (!(len >= 1e-9f) || !haveBounds || !(maxDistance >= 0.0f)) return {};
    walk.origin = origin;
    walk.dir = direction / len;
    walk.maxDistance = maxDistance;
    walk.mask = layerMask;
    walk.q = q;
    walk.hitTriggers = hitTriggers;
    walk.nearestOnly = nearestOnly;
    walk.broadPhase = &world.GetContactManager().m_broadPhase;

    glm::vec2 o2(origin.x, origin.z), h2(walk.dir.x, walk.dir.z);
    float tEnd = maxDistance;
    glm::vec2 p2 = o2;
    if (glm::dot(h2, h2) > 1e-12f) {
        if (!ClipToBox(o2, h2, bounds, tEnd)) return {};
        p2 = o2 + h2 * tEnd;
    }
    glm::vec2 reach = p2 - o2;
    if (glm::dot(reach, reach) < 1e-6f) {
        // (nearly) straight up or down: the footprint is a point
        std::vector<ColliderRecord*> candidates;
        CandidateQuery query;
        query.out = &candidates;
        b2AABB box;
        box.lowerBound = b2Vec2(std::min(o2.x, p2.x) - 1e-3f, std::min(o2.y, p2.y) - 1e-3f);
        box.upperBound = b2Vec2(std::max(o2.x, p2.x) + 1e-3f, std::max(o2.y, p2.y) + 1e-3f);
        world.QueryAABB(&query, box);
        for (ColliderRecord* r : candidates) walk.Consider(r);
    } else {
        b2RayCastInput input;
        input.p1 = b2Vec2(o2.x, o2.y);
        input.p2 = b2Vec2(p2.x, p2.y);
        input.maxFraction = 1.0f;
        walk.span = tEnd;
        walk.broadPhase->RayCast(&walk, input);
    }
    std::sort(walk.hits.begin(), walk.hits.end(), [](const RayHitRecord& a, const RayHitRecord& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.record->order < b.record->order;
    });
    return walk.hits;
}

}  // namespace

std::vector<RaycastHit> PhysicsWorld::RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                 int layerMask, QueryTriggerInteraction q) {
    impl_->Prepare();
    auto hits = CastRay(*impl_, origin, direction, maxDistance, layerMask, q, queriesHitTriggers, false);
    std::vector<RaycastHit> out;
    out.reserve(hits.size());
    glm::vec3 d = direction / glm::length(direction);
    for (const auto& h : hits) out.push_back(RaycastHit{h.record->collider, origin + d * h.distance, h.distance});
    return out;
}

bool PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit* hit, float maxDistance, int layerMask,
                           QueryTriggerInteraction q) {
    impl_->Prepare();
    auto hits = CastRay(*impl_, origin, direction, maxDistance, layerMask, q, queriesHitTriggers, true);
    if (hits.empty()) return false;
    if (hit) {
        glm::vec3 d = direction / glm::length(direction);
        *hit = RaycastHit{hits.front().record->collider, origin + d * hits.front().distance, hits.front().distance};
    }
    return true;
}

Collider* PhysicsWorld::PickAt(glm::vec2 p) {
    impl_->Prepare();
    std::vector<ColliderRecord*> candidates;
    CandidateQuery query;
    query.out = &candidates;
    impl_->world.QueryAABB(&query, AroundCircle(p.x, p.y, 1e-4f));
    ColliderRecord* best = nullptr;
    for (ColliderRecord* r : candidates) {
        if (!Accepts(r->collider, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, queriesHitTriggers)) continue;
        const ColliderShape& s = r->shape;
        bool inside;
        if (s.box) {
            glm::vec3 l = ToLocal(s, glm::vec3(p.x, 0.5f * (s.yMin + s.yMax), p.y));
            inside = std::abs(l.x) <= s.halfExtents.x && std::abs(l.z) <= s.halfExtents.y;
        } else {
            glm::vec2 d = p - s.center;
            inside = glm::dot(d, d) <= s.radius * s.radius;
        }
        if (!inside) continue;
        // the highest top wins; between equal tops the collider enabled first
        if (!best || s.yMax > best->shape.yMax || (s.yMax == best->shape.yMax && r->order < best->order)) best = r;
    }
    return best ? best->collider : nullptr;
}

bool Physics::CheckSphere(glm::vec3 c, float r, int mask) { return Engine::Current().physics().CheckSphere(c, r, mask); }
bool Physics::Raycast(glm::vec3 origin, glm::vec3 dir, RaycastHit* hit, float maxDistance, int mask) {
    return Engine::Current().physics().Raycast(origin, dir, hit, maxDistance, mask);
}

}  // namespace eng
