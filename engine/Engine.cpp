#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "engine/Audio.h"
#include "engine/Contract.h"
#include "engine/Physics.h"
#include "engine/Tween.h"
#include "engine/Ui.h"

namespace eng {

namespace {
Engine* g_current = nullptr;
// Clock comparisons allow for the rounding of summed frame deltas (12 x 1/60 is a hair
// under 0.2 in binary), so a 0.2 s wait ends on frame 12, not 13.
constexpr double kTimeEpsilon = 1e-7;
// The same for the local clock's whole seconds, over hours of summed deltas.
constexpr double kClockSlack = 1e-6;

constexpr unsigned kPlainUpdate = 1, kPlainLateUpdate = 2;

std::uint64_t g_serials = 0;

// Every engine alive, oldest first. Engines may end in any order (a test fixture that swaps
// its engine ends the older one last), and the facades must never reach a dead one.
std::vector<Engine*>& LiveEngines() {
    static std::vector<Engine*> live;
    return live;
}

// Makes an engine current for the length of a call into game code, so hooks and routines
// that reach Engine::Current() see the engine that called them.
class CurrentScope {
public:
    explicit CurrentScope(Engine* e) : saved_(g_current) { g_current = e; }
    ~CurrentScope() { g_current = saved_; }
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

private:
    Engine* saved_;
};
}  // namespace

Object* ResolveObject(std::uint32_t slot, std::uint32_t generation) {
    Engine* e = g_current;
    return e ? e->Resolve(slot, generation) : nullptr;
}

void RoutinePromise::unhandled_exception() { std::terminate(); }

void BeginWait(RoutinePromise& p, WaitKind kind, double seconds, std::function<bool()> until) {
    TL_EXPECTS(std::isfinite(seconds), "a wait is a finite number of seconds");
    Engine& e = Engine::Current();
    p.waitKind = kind;
    p.waitFrame = e.time().frameCount;
    p.waitUntil = (kind == WaitKind::RealTime ? e.time().unscaledTime : e.time().time) + seconds;
    p.until = std::move(until);
    p.waitSeq = ++e.waitSeq_;
}

namespace {

// Scale and middle X at world Z, and the canvas Y of that Z, for a banded camera.
struct BandPoint {
    float scale, x, y;
};

BandPoint BandAt(const Camera& c, float z) {
    const std::vector<Camera::Band>& b = c.bands;
    float y = c.bandsBottom;
    if (z <= b.front().z) return {b.front().scale, b.front().x, y + (z - b.front().z) * b.front().scale};
    for (std::size_t i = 0; i + 1 < b.size(); ++i) {
        const float len = b[i + 1].z - b[i].z;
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

Engine::Engine(EngineConfig config)
    : physics_(std::make_unique<PhysicsWorld>()),
      tweens_(std::make_unique<TweenSystem>()),
      ui_(std::make_unique<UiSystem>()),
      audio_(std::make_unique<AudioSystem>()),
      prefs_(config.prefs ? std::move(config.prefs) : MakeMemoryPrefStore()),
      rng_(config.seed),
      seed_(config.seed),
      contentDir_(config.contentDir.empty() ? std::string(TRUCKLOAD_SOURCE_DIR) + "/content" : config.contentDir) {
    developmentBuild = config.developmentBuild;
    slots_.push_back(Slot{});  // slot 0 is never used, so a zero Ref is always empty
    hostClock_ = std::move(config.localClock);
    clockStart_ = config.clockStart;
    serial_ = ++g_serials;
    LiveEngines().push_back(this);
    g_current = this;
}

Engine::~Engine() {
    Engine* saved = g_current;
    g_current = this;
    // Objects go first: their colliders and sources unhook from the subsystems.
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (!o->parentObject()) roots.push_back(o.get());
    for (GameObject* g : roots) DestroyNow(g);
    RemoveDestroyed();
    for (auto& r : routines_)
        if (r->handle) r->handle.destroy();
    routines_.clear();
    tweens_->Clear();
    auto& live = LiveEngines();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    g_current = (saved && saved != this) ? saved : (live.empty() ? nullptr : live.back());
}

Engine& Engine::Current() {
    TL_EXPECTS(g_current, "an engine is running (or made current by its host) when the game reaches it");
    return *g_current;
}

Engine* Engine::CurrentOrNull() { return g_current; }

EngineScope::EngineScope(Engine& e) : saved_(g_current) { g_current = &e; }
EngineScope::~EngineScope() { g_current = saved_; }

namespace detail {
std::size_t NewEngineSlot() {
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace detail

// ---------------- objects ----------------

void Engine::Register(Object* o) {
    std::uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back(Slot{});
    }
    Slot& s = slots_[slot];
    s.obj = o;
    if (s.generation == 0) s.generation = 1;
    o->slot_ = slot;
    o->generation_ = s.generation;
}

void Engine::Unregister(Object* o) {
    if (o->slot_ == 0 || o->slot_ >= slots_.size()) return;
    Slot& s = slots_[o->slot_];
    if (s.obj != o) return;
    s.obj = nullptr;
    ++s.generation;
    if (s.generation == 0) s.generation = 1;
    freeSlots_.push_back(o->slot_);
}

Object* Engine::Resolve(std::uint32_t slot, std::uint32_t generation) const {
    if (slot == 0 || slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[slot];
    return s.generation == generation ? s.obj : nullptr;
}

GameObject* Engine::CreateObject(const std::string& name, GameObject* parent) {
    auto obj = std::make_unique<GameObject>(name);
    GameObject* raw = obj.get();
    raw->engine_ = this;
    Register(raw);
    objects_.push_back(std::move(obj));
    if (parent) raw->transform.SetParent(&parent->transform, false);
    return raw;
}

void Engine::Destroy(GameObject* obj) {
    if (!obj || obj->destroyPending_) return;
    std::vector<GameObject*> stack{obj};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->destroyPending_ = true;
        for (Transform* c : g->transform.children()) stack.push_back(c->gameObject());
    }
    pendingDestroy_.push_back(obj);
}

void Engine::DontDestroyOnLoad(GameObject* obj) {
    GameObject* root = obj;
    while (root->parentObject()) root = root->parentObject();
    root->kept_ = true;
}

GameObject* Engine::Find(const std::string& name) const {
    for (const auto& o : objects_)
        if (o->name == name && !o->destroyPending_ && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* Engine::FindIncludingInactive(const std::string& name) const {
    for (const auto& o : objects_)
        if (o->name == name && !o->destroyPending_) return o.get();
    return nullptr;
}

std::vector<GameObject*> Engine::FindObjectsWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o->tag == tag && !o->destroyPending_ && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> Engine::AllObjects() const {
    std::vector<GameObject*> out;
    out.reserve(objects_.size());
    for (const auto& o : objects_) out.push_back(o.get());
    return out;
}

void Engine::CallEnable(Component* c) {
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
        if (c->removed_ || !c->owner_->activeInHierarchy()) return;
    }
    if (c->enabled_ && !c->enabledHookState_) {
        c->enabledHookState_ = true;
        c->OnEnable();
    }
}

void Engine::CallDisable(Component* c) {
    if (c->enabledHookState_) {
        c->enabledHookState_ = false;
        c->OnDisable();
    }
    StopRoutines(c, nullptr);
}

void Engine::OnComponentAdded(Component* c) {
    CurrentScope scope(this);
    Register(c);
    c->order_ = ++componentOrder_;
    components_.push_back(c);
    unstarted_.push_back(c);
    startsDue_ = true;
    if (auto known = plainHooks_.find(std::type_index(typeid(*c))); known == plainHooks_.end()) {
        updaters_.push_back(c);
        lateUpdaters_.push_back(c);
    } else {
        if (!(known->second & kPlainUpdate)) updaters_.push_back(c);
        if (!(known->second & kPlainLateUpdate)) lateUpdaters_.push_back(c);
    }
    index_.Add(c);
    if (c->owner_->activeInHierarchy()) CallEnable(c);
}

void Engine::OnActiveChanged(GameObject* g, bool nowActive) {
    CurrentScope scope(this);
    // Copy: a hook may add components to this object.
    std::vector<Component*> comps;
    for (auto& c : g->components_) comps.push_back(c.get());
    for (Component* c : comps) {
        if (c->removed_) continue;
        if (nowActive)
            CallEnable(c);
        else
            CallDisable(c);
    }
}

void Engine::RemoveComponentLater(Component* c) {
    if (c->removed_) return;
    CallDisable(c);
    CancelInvoke(c, nullptr);
    c->removed_ = true;
    pendingRemove_.push_back(c);
}

void Engine::DestroyNow(GameObject* g) {
    // Children first, as they were created inside their parent.
    std::vector<Transform*> kids = g->transform.children();
    for (Transform* k : kids) DestroyNow(k->gameObject());
    g->destroyPending_ = true;
    for (auto& c : g->components_) {
        if (c->removed_) continue;
        CallDisable(c.get());
        CancelInvoke(c.get(), nullptr);
    }
    for (auto& c : g->components_) {
        if (c->removed_) continue;
        if (c->awoken_) c->OnDestroy();
        c->removed_ = true;
    }
    // A routine or timed call begun in an OnDestroy would outlive its component.
    for (auto& c : g->components_) {
        StopRoutines(c.get(), nullptr);
        CancelInvoke(c.get(), nullptr);
    }
    tweens_->Cancel(g);
    if (g->transform.parent()) {
        auto& sib = g->transform.parent()->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &g->transform), sib.end());
        g->transform.parent_ = nullptr;
    }
    // Children made during the hooks above outlive the parent as roots.
    for (Transform* k : g->transform.children_) {
        k->parent_ = nullptr;
        k->gameObject()->RefreshActive();
    }
    g->transform.children_.clear();
    compactPending_ = true;
    // The engine's list drops them in the sweep at the end of RemoveDestroyed (a search
    // per component here made a scene's teardown quadratic); until then they read removed.
    for (auto& c : g->components_) Unregister(c.get());
    Unregister(g);
}

void Engine::RemoveDestroyed() {
    // Destroy hooks may destroy more objects; keep going until nothing is pending.
    while (!pendingDestroy_.empty() || !pendingRemove_.empty()) {
        // Single components first: their object may go in this same batch, and its
        // destruction would otherwise unhook them before their OnDestroy.
        auto removals = std::move(pendingRemove_);
        pendingRemove_.clear();
        for (Component* c : removals) {
            if (Resolve(c->slot(), c->generation()) != c) continue;
            if (c->awoken_) c->OnDestroy();
            StopRoutines(c, nullptr);
            CancelInvoke(c, nullptr);
            GameObject* owner = c->owner_;
            Unregister(c);
            auto it = std::find(components_.begin(), components_.end(), c);
            if (it != components_.end()) *it = nullptr;
            index_.Remove(c);
            for (auto* list : {&unstarted_, &updaters_, &lateUpdaters_})
                std::replace(list->begin(), list->end(), c, static_cast<Component*>(nullptr));
            auto& v = owner->components_;
            v.erase(std::remove_if(v.begin(), v.end(), [c](const auto& p) { return p.get() == c; }), v.end());
            compactPending_ = true;
        }
        auto batch = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (GameObject* g : batch)
            if (Resolve(g->slot(), g->generation()) == g) DestroyNow(g);
    }
    // Free the objects whose slots were given up (a frame with no losses skips the sweep).
    // Components first: the unhooked ones still live inside their objects until then.
    if (!compactPending_) return;
    compactPending_ = false;
    auto dead = [this](Component* c) { return !c || Resolve(c->slot(), c->generation()) != c; };
    components_.erase(std::remove_if(components_.begin(), components_.end(), dead), components_.end());
    index_.Sweep(dead);
    std::erase_if(unstarted_, dead);
    std::erase_if(updaters_, dead);
    std::erase_if(lateUpdaters_, dead);
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [this](const auto& o) { return Resolve(o->slot(), o->generation()) != o.get(); }),
                   objects_.end());
}

// ---------------- routines and timed calls ----------------

RoutineId Engine::StartRoutine(Component* owner, const std::string& name, Routine r) {
    TL_EXPECTS(owner, "a routine has a component that owns it");
    Routine::Handle h = r.release();
    if (!h) return {};
    if (!owner->owner_->activeInHierarchy() || owner->removed_) {
        Debug::LogWarning("Coroutine '" + name + "' couldn't be started because the game object '" +
                          owner->owner_->name + "' is inactive");
        h.destroy();
        return {};
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = ++routineIds_;
    entry->owner = owner;
    entry->name = name;
    entry->handle = h;
    RoutineEntry* raw = entry.get();
    routines_.push_back(std::move(entry));
    ++owner->liveRoutines_;
    CurrentScope scope(this);  // the body runs now, and its first wait reads this engine's clock
    Resume(*raw);
    return RoutineId{raw->id};
}

void Engine::Resume(RoutineEntry& r) {
    r.running = true;
    r.handle.resume();
    r.running = false;
    if (r.handle.promise().done || r.stopRequested) EndRoutine(r);
}

void Engine::EndRoutine(RoutineEntry& r) {
    r.handle.destroy();
    r.handle = {};
    if (r.owner) --r.owner->liveRoutines_;
    r.owner = nullptr;
}

void Engine::StopRoutines(Component* owner, const std::string* name, std::uint64_t id) {
    // Most components own no routine: tearing down a scene must not scan the list for each.
    if (owner->liveRoutines_ == 0) return;
    for (auto& r : routines_) {
        if (!r->handle || r->owner != owner) continue;
        if (name && r->name != *name) continue;
        if (id && r->id != id) continue;
        r->stopRequested = true;
        if (!r->running) EndRoutine(*r);
    }
}

std::size_t Engine::routineCount() const {
    std::size_t n = 0;
    for (const auto& r : routines_)
        if (r->handle) ++n;
    return n;
}

void Engine::ResumeRoutines() {
    std::vector<RoutineEntry*>& ready = readyScratch_;
    ready.clear();
    for (auto& r : routines_) {
        if (!r->handle || r->running) continue;
        const RoutinePromise& p = r->handle.promise();
        if (time_.frameCount <= p.waitFrame) continue;
        bool due = false;
        switch (p.waitKind) {
            case WaitKind::None:
            case WaitKind::NextFrame: due = true; break;
            case WaitKind::GameTime: due = time_.time + kTimeEpsilon >= p.waitUntil; break;
            case WaitKind::RealTime: due = time_.unscaledTime + kTimeEpsilon >= p.waitUntil; break;
            case WaitKind::Until: due = p.until && p.until(); break;
        }
        if (due) ready.push_back(r.get());
    }
    // Every wait has its own number, so a plain sort gives the one order (and no buffer).
    auto byWait = [](RoutineEntry* a, RoutineEntry* b) {
        return a->handle.promise().waitSeq < b->handle.promise().waitSeq;
    };
    if (!std::is_sorted(ready.begin(), ready.end(), byWait)) std::sort(ready.begin(), ready.end(), byWait);
    // Entries live until step 9, so a routine stopped by one resumed before it reads as ended.
    for (RoutineEntry* r : ready)
        if (r->handle && !r->stopRequested) Resume(*r);
    ready.clear();
}

void Engine::Invoke(Component* owner, const std::string& name, double delay, double period, std::function<void()> fn) {
    TL_EXPECTS(owner, "a timed call has a component that owns it");
    TL_EXPECTS(std::isfinite(delay) && std::isfinite(period), "a timed call's delay and period are finite");
    timedCalls_.push_back(
        TimedCall{++timedSeq_, owner, name, time_.time + std::max(0.0, delay), period, std::move(fn), time_.frameCount});
}

void Engine::CancelInvoke(Component* owner, const std::string* name) {
    for (auto& t : timedCalls_)
        if (t.owner == owner && (!name || t.name == *name)) t.cancelled = true;
}

bool Engine::IsInvoking(const Component* owner, const std::string& name) const {
    for (const auto& t : timedCalls_)
        if (!t.cancelled && t.owner == owner && t.name == name) return true;
    return false;
}

void Engine::RunTimedCalls() {
    if (timedCalls_.empty()) return;
    std::vector<std::size_t>& due = dueScratch_;
    due.clear();
    for (std::size_t i = 0; i < timedCalls_.size(); ++i) {
        const TimedCall& t = timedCalls_[i];
        if (t.cancelled || t.frame >= time_.frameCount) continue;
        if (time_.time + kTimeEpsilon >= t.due) due.push_back(i);
    }
    // By due time; ties in the order they were made (seq rises with the index).
    std::sort(due.begin(), due.end(), [this](std::size_t a, std::size_t b) {
        const TimedCall& x = timedCalls_[a];
        const TimedCall& y = timedCalls_[b];
        return x.due != y.due ? x.due < y.due : x.seq < y.seq;
    });
    // Calls made during the pass are appended and nothing is removed before its end, so the
    // indices stay good even when the vector grows (references do not: re-index each time).
    for (std::size_t i : due) {
        TimedCall& t = timedCalls_[i];
        if (t.cancelled) continue;
        std::function<void()> fn;
        if (t.period >= 0.0) {
            fn = t.fn;
            // Keep the cadence of the first due time; only a frame longer than the period
            // (which can run the call just once) moves it on.
            t.due += t.period;
            if (t.due + kTimeEpsilon < time_.time) t.due = time_.time + t.period;
            t.frame = time_.frameCount;
        } else {
            fn = std::move(t.fn);
            t.cancelled = true;
        }
        fn();
    }
    due.clear();
    timedCalls_.erase(std::remove_if(timedCalls_.begin(), timedCalls_.end(), [](const TimedCall& t) { return t.cancelled; }),
                      timedCalls_.end());
}

// ---------------- scenes ----------------

void Engine::RegisterScene(int buildIndex, SceneInfo info) { scenes_[buildIndex] = std::move(info); }

std::string Engine::activeSceneName() const {
    auto it = scenes_.find(activeScene_);
    return it == scenes_.end() ? "" : it->second.name;
}

void Engine::SupersedeAsync() {
    if (!pendingAsync_) return;
    pendingAsync_->superseded = true;
    pendingAsync_->isDone = true;
    pendingAsync_.reset();
}

void Engine::LoadScene(int buildIndex) {
    // The latest request wins: a background load still pending would otherwise replace
    // the scene a second time a frame later.
    SupersedeAsync();
    pendingLoad_ = buildIndex;
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex) {
    SupersedeAsync();
    // A load asked for now also supersedes a LoadScene of this frame not yet applied.
    pendingLoad_.reset();
    auto op = std::make_shared<AsyncOperation>();
    op->sceneIndex = buildIndex;
    op->startedFrame = time_.frameCount;
    pendingAsync_ = op;
    return op;
}

void Engine::LoadSceneImmediate(int buildIndex) {
    CurrentScope scope(this);
    ReplaceScene(buildIndex);
}

void Engine::ReplaceScene(int index) {
    auto it = scenes_.find(index);
    if (it == scenes_.end()) {
        Debug::LogError("Scene with build index " + std::to_string(index) + " is not in the build");
        return;
    }
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (!o->parentObject() && !o->kept_ && !o->destroyPending_) roots.push_back(o.get());
    for (GameObject* g : roots) DestroyNow(g);
    for (GameObject* g : pendingDestroy_)
        if (Resolve(g->slot(), g->generation()) == g && !g->kept_) DestroyNow(g);
    RemoveDestroyed();
    activeScene_ = index;
    it->second.build(*this);
}

void Engine::ApplySceneLoad() {
    if (pendingLoad_) {
        int idx = *pendingLoad_;
        pendingLoad_.reset();
        ReplaceScene(idx);
        return;
    }
    if (pendingAsync_) {
        auto op = pendingAsync_;
        if (time_.frameCount <= op->startedFrame) return;
        op->progress = 0.9f;
        if (!op->allowSceneActivation) return;
        pendingAsync_.reset();
        ReplaceScene(op->sceneIndex);
        op->progress = 1.0f;
        op->isDone = true;
    }
}

// ---------------- input ----------------

void Engine::QueueTap(glm::vec2 canvasPoint) { taps_.push_back(canvasPoint); }
void Engine::QueueKey(int key) { queuedKeys_.insert(key); }

void Engine::DispatchInput() {
    keysDown_ = std::move(queuedKeys_);
    queuedKeys_.clear();
    tapThisFrame_ = false;
    auto taps = std::move(taps_);
    taps_.clear();
    for (glm::vec2 p : taps) {
        pointer_ = p;
        tapThisFrame_ = true;
        // A tap on the user interface stays there: a button that closes its popup must not
        // also pass the same tap to the car that the popup covered.
        bool overUi = ui_->IsPointerOverUI(p);
        ui_->TapAt(p);
        if (overUi) continue;
        if (Collider* c = physics_->PickAt(camera_.ScreenToWorld(p))) {
            std::vector<Component*> comps;
            for (auto& comp : c->gameObject()->components_) comps.push_back(comp.get());
            for (Component* comp : comps)
                if (comp->isActiveAndEnabled() && comp->started_) comp->OnTap();
        }
    }
}

// ---------------- services ----------------

int Engine::RandomRange(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(rng_);
}

float Engine::RandomRange(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    std::uniform_real_distribution<float> d(minInclusive, maxInclusive);
    return d(rng_);
}

void Engine::Post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(postMutex_);
    posted_.push_back(std::move(fn));
}

// ---------------- the frame ----------------

void Engine::RunStarts() {
    // Only the components still waiting, so a frame does not look at every component; one
    // made by another's Start joins the end and starts in the same pass. A component waits
    // only while it is off or its object inactive: with no change to either since the last
    // pass began, none of them can start now.
    if (!startsDue_) return;
    startsDue_ = false;
    for (std::size_t i = 0; i < unstarted_.size(); ++i) {
        Component* c = unstarted_[i];
        if (!c || c->started_ || c->removed_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        c->Start();
    }
    // Removed ones stay until the sweep, which frees them and drops them here.
    std::erase_if(unstarted_, [](const Component* c) { return c && c->started_; });
}

void Engine::RunUpdates(bool late) {
    std::vector<Component*>& hooks = late ? lateUpdaters_ : updaters_;
    bool plainFound = false;
    for (std::size_t i = 0; i < hooks.size(); ++i) {
        Component* c = hooks[i];
        if (!c || !c->started_ || !c->isActiveAndEnabled()) continue;
        if (late) {
            c->LateUpdate();
            plainFound |= c->plainLateUpdate_;
        } else {
            c->Update();
            plainFound |= c->plainUpdate_;
        }
    }
    if (!plainFound) return;
    // What the empty hook taught holds for the class: drop its components, now and later.
    const unsigned bit = late ? kPlainLateUpdate : kPlainUpdate;
    std::erase_if(hooks, [&](Component* c) {
        if (!c || !(late ? c->plainLateUpdate_ : c->plainUpdate_)) return false;
        plainHooks_[std::type_index(typeid(*c))] |= bit;
        return true;
    });
}

void Engine::setTimeScale(double s) {
    TL_EXPECTS(std::isfinite(s), "a time scale is a finite number");
    time_.timeScale = s < 0 ? 0 : s;
}

void Engine::setFixedDeltaTime(double s) {
    TL_EXPECTS(std::isfinite(s) && s > 0, "the fixed time step is a finite number of seconds above 0");
    time_.fixedDeltaTime = s;
}

LocalSeconds Engine::localNow() const {
    if (hostClock_) return hostClock_();
    // Whole seconds of real time; the allowance keeps 60 frames of 1/60 s at one second.
    return clockStart_ + static_cast<LocalSeconds>(std::floor(time_.unscaledTime + kClockSlack));
}

void Engine::Step(double dt) {
    // A host that feeds a negative or endless frame would run every wait and tween of the
    // game backwards or to its end at once; that is a fault of the host, not a frame.
    TL_EXPECTS(std::isfinite(dt) && dt >= 0, "a frame time is a finite number of seconds, 0 or more");
    CurrentScope scope(this);

    // 1. time
    time_.unscaledDeltaTime = dt;
    time_.deltaTime = dt * time_.timeScale;
    time_.unscaledTime += dt;
    time_.time += time_.deltaTime;
    time_.frameCount += 1;

    // 2. Start
    RunStarts();
    // 3. input
    DispatchInput();
    // 4. Update, in creation order; components added during the pass wait for their Start.
    RunUpdates(false);
    // 5. routines
    ResumeRoutines();
    // 6. timed calls
    RunTimedCalls();
    // 7. tweens
    tweens_->Advance(time_.deltaTime, time_.unscaledDeltaTime);
    // 8. LateUpdate
    RunUpdates(true);
    // 9. destruction
    RemoveDestroyed();
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const auto& r) { return !r->handle; }),
                    routines_.end());
    // 10. scene load
    ApplySceneLoad();
    // 11. posted work, then the broadphase catches up with this frame's moves
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        posted.swap(posted_);
    }
    for (auto& fn : posted) fn();
    physics_->Sync();
}

}  // namespace eng
