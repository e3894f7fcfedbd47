#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <typeinfo>

#include "engine/Audio.h"
#include "engine/Contract.h"
#include "engine/Physics.h"
#include "engine/Tween.h"
#include "engine/Ui.h"

namespace eng {

namespace {
Engine* g_current = nullptr;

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
    serial_ = ++g_serials;
    LiveEngines().push_back(this);
    g_current = this;
}

Engine::~Engine() {
    Engine* saved = g_current;
    g_current = this;
    objects_.DestroyAll();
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

// ---------------- objects (SceneObjects.h) ----------------

GameObject* Engine::CreateObject(const std::string& name, GameObject* parent) { return objects_.Create(name, parent); }

void Engine::OnComponentAdded(Component* c) {
    CurrentScope scope(this);  // Awake and OnEnable run now
    objects_.OnComponentAdded(c);
}

void Engine::OnActiveChanged(GameObject* g, bool nowActive) {
    CurrentScope scope(this);
    objects_.OnActiveChanged(g, nowActive);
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
    ++activity_;
    objects_.DestroyAllButKept();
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
    const std::vector<glm::vec2> taps = input_.BeginFrame();
    if (!taps.empty() || input_.anyKeyThisFrame()) ++activity_;
    for (glm::vec2 p : taps) {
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
    objects_.RunStarts();
    // 3. input
    DispatchInput();
    // 4. Update, in creation order; components added during the pass wait for their Start.
    objects_.RunUpdates(false);
    // 5. routines
    scheduler_.ResumeDue();
    // 6. timed calls
    scheduler_.RunDue();
    // 7. tweens
    if (tweens_->activeCount() > 0) ++activity_;
    tweens_->Advance(time_.deltaTime, time_.unscaledDeltaTime);
    // 8. LateUpdate
    objects_.RunUpdates(true);
    // 9. destruction
    objects_.Sweep();
    scheduler_.DropEnded();
    // 10. scene load
    ApplySceneLoad();
    // 11. posted work, then the broadphase catches up with this frame's moves
    if (services_.RunPosted() > 0) ++activity_;
    physics_->Sync();
}

double Engine::SecondsToNextTimer() const {
    if (tweens_->activeCount() > 0) return 0.0;
    const Scheduler::NextDue due = scheduler_.Next();
    if (due.nextFrame) return 0.0;
    double best = std::numeric_limits<double>::infinity();
    if (std::isfinite(due.real)) best = std::max(0.0, due.real - time_.unscaledTime);
    // Game time runs at the time scale: paused, its waits are never due.
    if (std::isfinite(due.game) && time_.timeScale > 0.0)
        best = std::min(best, std::max(0.0, (due.game - time_.time) / time_.timeScale));
    return best;
}

}  // namespace eng
