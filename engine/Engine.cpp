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
    p.waitSeq = e.scheduler().NextWaitSeq();
}

Engine::Engine(EngineConfig config)
    : services_(config.seed, config.developmentBuild, std::move(config.contentDir), std::move(config.localClock),
                config.clockStart),
      physics_(std::make_unique<PhysicsWorld>()),
      tweens_(std::make_unique<TweenSystem>()),
      ui_(std::make_unique<UiSystem>()),
      audio_(std::make_unique<AudioSystem>()),
      prefs_(config.prefs ? std::move(config.prefs) : MakeMemoryPrefStore()) {
    slots_.push_back(Slot{});  // slot 0 is never used, so a zero Ref is always empty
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
    scheduler_.Clear();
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
    scheduler_.Stop(c, nullptr);
}

void Engine::OnComponentAdded(Component* c) {
    CurrentScope scope(this);
    Register(c);
    c->order_ = ++componentOrder_;
    components_.push_back(c);
    unstarted_.push_back(c);
    startsDue_ = true;
    // What an earlier component of the class taught holds for this one.
    if (auto known = plainHooks_.find(std::type_index(typeid(*c))); known != plainHooks_.end()) {
        c->plainUpdate_ = (known->second & kPlainUpdate) != 0;
        c->plainLateUpdate_ = (known->second & kPlainLateUpdate) != 0;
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
    scheduler_.CancelInvoke(c, nullptr);
    c->removed_ = true;
    Reconsider(c);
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
        scheduler_.CancelInvoke(c.get(), nullptr);
    }
    for (auto& c : g->components_) {
        if (c->removed_) continue;
        if (c->awoken_) c->OnDestroy();
        c->removed_ = true;
        Reconsider(c.get());
    }
    // A routine or timed call begun in an OnDestroy would outlive its component.
    for (auto& c : g->components_) {
        scheduler_.Stop(c.get(), nullptr);
        scheduler_.CancelInvoke(c.get(), nullptr);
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
            scheduler_.Stop(c, nullptr);
            scheduler_.CancelInvoke(c, nullptr);
            GameObject* owner = c->owner_;
            Unregister(c);
            auto it = std::find(components_.begin(), components_.end(), c);
            if (it != components_.end()) *it = nullptr;
            index_.Remove(c);
            std::replace(unstarted_.begin(), unstarted_.end(), c, static_cast<Component*>(nullptr));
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
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [this](const auto& o) { return Resolve(o->slot(), o->generation()) != o.get(); }),
                   objects_.end());
}

// ---------------- routines and timed calls ----------------

RoutineId Engine::StartRoutine(Component* owner, const std::string& name, Routine r) {
    CurrentScope scope(this);  // the body runs now, and its first wait reads this engine's clock
    return scheduler_.Start(owner, name, std::move(r));
}

// ---------------- scenes ----------------

void Engine::LoadSceneImmediate(int buildIndex) {
    CurrentScope scope(this);
    ReplaceScene(buildIndex);
}

void Engine::ReplaceScene(int index) {
    const SceneInfo* scene = scenes_.Find(index);
    if (!scene) {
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
    scenes_.SetActive(index);
    scene->build(*this);
}

void Engine::ApplySceneLoad() {
    std::optional<SceneDirectory::Due> due = scenes_.TakeDue(time_.frameCount);
    if (!due) return;
    ReplaceScene(due->buildIndex);
    if (due->op) SceneDirectory::Done(*due->op);
}

// ---------------- input ----------------

void Engine::DispatchInput() {
    for (glm::vec2 p : input_.BeginFrame()) {
        input_.TapAt(p);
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
        Reconsider(c);
    }
    // Removed ones stay until the sweep, which frees them and drops them here.
    std::erase_if(unstarted_, [](const Component* c) { return c && c->started_; });
}

void Engine::Reconsider(Component* c) {
    const bool live = c->started_ && c->isActiveAndEnabled();
    updaters_.Place(c, live && !c->plainUpdate_);
    lateUpdaters_.Place(c, live && !c->plainLateUpdate_);
}

void Engine::RunUpdates(bool late) {
    HookList& hooks = late ? lateUpdaters_ : updaters_;
    bool plainFound = false;
    hooks.Run([&](Component* c) {
        if (late) {
            c->LateUpdate();
            plainFound |= c->plainLateUpdate_;
        } else {
            c->Update();
            plainFound |= c->plainUpdate_;
        }
    });
    if (!plainFound) return;
    // What the empty hook taught holds for the class: drop its components, now and later.
    const unsigned bit = late ? kPlainLateUpdate : kPlainUpdate;
    std::vector<Component*> plain;
    for (Component* c : hooks.members())
        if (late ? c->plainLateUpdate_ : c->plainUpdate_) plain.push_back(c);
    for (Component* c : plain) {
        plainHooks_[std::type_index(typeid(*c))] |= bit;
        hooks.Place(c, false);
    }
}

void Engine::setTimeScale(double s) {
    TL_EXPECTS(std::isfinite(s), "a time scale is a finite number");
    time_.timeScale = s < 0 ? 0 : s;
}

void Engine::setFixedDeltaTime(double s) {
    TL_EXPECTS(std::isfinite(s) && s > 0, "the fixed time step is a finite number of seconds above 0");
    time_.fixedDeltaTime = s;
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
    scheduler_.ResumeDue();
    // 6. timed calls
    scheduler_.RunDue();
    // 7. tweens
    tweens_->Advance(time_.deltaTime, time_.unscaledDeltaTime);
    // 8. LateUpdate
    RunUpdates(true);
    // 9. destruction
    RemoveDestroyed();
    scheduler_.DropEnded();
    // 10. scene load
    ApplySceneLoad();
    // 11. posted work, then the broadphase catches up with this frame's moves
    services_.RunPosted();
    physics_->Sync();
}

}  // namespace eng
