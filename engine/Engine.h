// The engine: owner of every scene object and component, the clock and the frame loop,
// composed of services that each hold one concern (and their own file):
//   objects and their components, their handles and lifecycle hooks: SceneObjects.h;
//   scenes by build index and the load asked for: SceneDirectory.h;
//   routines and timed calls: Scheduler.h;
//   input of the frame: InputQueue.h, and the camera that maps it to the lot: Camera.h;
//   preferences: PrefStore.h; physics, tweens, the user interface, audio: their headers;
//   the rest (random numbers, local clock, reachability, URLs, quit, posted work): Services.h.
// The engine's own calls forward to them, so the game reads one engine. Nothing in here
// reads a clock or touches a window: the driver (headless or the SDL front end) passes the
// frame delta to Step() and feeds input before it, so a run is a pure function of seed,
// delta, input and stored state.
//
// Lifecycle of a component:
//   AddComponent on an active object -> Awake, OnEnable at once; on an inactive one both
//     wait until the object becomes active.
//   Start: once, before the first Update, at step 2 of the next frame (a component made
//     by another's Start starts in the same pass); only while active and enabled.
//   SetActive(false) on the object or a parent, or moving it under an inactive parent
//     -> OnDisable, and its routines end (children's too); timed calls go on.
//     Back to active -> OnEnable only: no second Awake or Start, routines stay ended.
//   enabled = false -> OnDisable; per-frame hooks and taps stop, routines go on.
//   Destroy -> the object answers until step 9, then OnDisable, OnDestroy (children
//     first); its routines, timed calls and tweens end, whatever OnDestroy started too,
//     and Refs read empty. A Ref never reads a later object that reuses the slot.
//
// One frame, Step(dt), exactly in this order:
//   1. Time advances: game time by dt x timeScale, real time by dt; frameCount += 1.
//   2. Components made since the last frame get Start, in creation order.
//   3. Input of this frame: keys become readable (GetKeyDown; a Start at step 2 still
//      sees the previous frame's); each tap clicks the topmost UI button under it, or, when
//      no user interface lies under it, goes to OnTap of the components on the topmost
//      enabled collider under the pointer.
//   4. Update of every started, enabled component of every active object, in creation
//      order; components made during the pass wait for their Start.
//   5. Routines whose wait is over resume, in the order they began to wait. A routine
//      started here runs to its first wait at once and is not resumed again this frame.
//   6. Timed calls that are due run, by due time (ties in the order they were made); a
//      repeating call runs at most once a frame and keeps the cadence of its first due time.
//   7. Tweens advance on their clock; completion callbacks run (tweens they start begin
//      with the next frame).
//   8. LateUpdate, as Update.
//   9. Objects destroyed in this frame are removed; their handles read empty.
//  10. A scene load that is ready replaces the scene: a LoadScene of this frame, or a
//      background load that has had a frame and is allowed to activate (its progress is
//      0.9 while held). Objects not kept are destroyed; the new scene's components get
//      Awake and OnEnable now and Start next frame.
//  11. Work queued from other threads runs (posted callbacks), the physics broadphase
//      catches up with this frame's moves, then the front end renders.
// A wait of t seconds begun in frame n resumes in the first later frame whose clock is
// at least its start plus t (summed deltas are forgiven 1e-7 s, so 12 frames of 1/60 s
// end a 0.2 s wait); NextFrame resumes in frame n + 1. Timed calls and tweens count time
// the same way. A time scale of 0 freezes game time and everything that waits on it;
// real-time waits and real-time tweens go on.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/InputQueue.h"
#include "engine/LocalClock.h"
#include "engine/Log.h"
#include "engine/PrefStore.h"
#include "engine/Routine.h"
#include "engine/SceneDirectory.h"
#include "engine/SceneObjects.h"
#include "engine/Scheduler.h"
#include "engine/Services.h"

namespace eng {

class PhysicsWorld;
class TweenSystem;
class UiSystem;
class AudioSystem;

struct TimeState {
    double time = 0.0;              // game time, seconds, at the start of the frame
    double unscaledTime = 0.0;      // real time, seconds
    double deltaTime = 0.0;         // game delta of this frame
    double unscaledDeltaTime = 0.0; // real delta of this frame
    double fixedDeltaTime = 0.02;   // the physics clock's step, a project setting
    double timeScale = 1.0;
    std::int64_t frameCount = 0;
};

struct EngineConfig {
    std::uint32_t seed = 1;
    bool developmentBuild = false;
    std::string contentDir;  // root of content/ (levels/, config.json); empty: the source tree's
    std::unique_ptr<PrefStore> prefs;  // null: in-memory store
    // The host's local clock (LocalClock.h). Null: the engine's own, which reads
    // `clockStart` when the engine starts and runs on with its real time.
    LocalClock localClock;
    LocalSeconds clockStart = DefaultClockStart();
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine the static facades talk to: the most recently constructed live one.
    // Valid only while one lives (a contract); CurrentOrNull asks.
    static Engine& Current();
    static Engine* CurrentOrNull();

    // --- the frame ---
    // One frame of `dt` seconds (finite, 0 or more: anything else stops the program).
    void Step(double dt);
    const TimeState& time() const { return time_; }
    // Finite; a negative scale reads as 0 (paused).
    void setTimeScale(double s);
    // Finite and above 0.
    void setFixedDeltaTime(double s);

    // --- objects (SceneObjects.h) ---
    SceneObjects& objects() { return objects_; }
    GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
    void Destroy(GameObject* obj) { objects_.Destroy(obj); }
    void DontDestroyOnLoad(GameObject* obj) { objects_.DontDestroyOnLoad(obj); }
    GameObject* Find(const std::string& name) const { return objects_.Find(name, false); }  // active objects only
    GameObject* FindIncludingInactive(const std::string& name) const { return objects_.Find(name, true); }
    std::vector<GameObject*> FindObjectsWithTag(const std::string& tag) const { return objects_.FindWithTag(tag); }
    // Components of a type (or derived from it), in creation order: the active and enabled
    // ones, or all live ones with `includeInactive`. Answered from the per-type index, so
    // the cost follows the number of T, not of every component.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        objects_.ForEachOfType<T>([&](T* t) { if (!found) found = t; }, includeInactive);
        return found;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        objects_.ForEachOfType<T>([&](T* t) { out.push_back(t); }, includeInactive);
        return out;
    }
    // FindObjectsOfType without the list: `visit(T*)` for each, in creation order (the
    // visit must not make or remove components).
    template <class T, class Visit>
    void ForEachObjectOfType(Visit visit, bool includeInactive = false) const {
        objects_.ForEachOfType<T>(visit, includeInactive);
    }
    // Every live object, in creation order (roots and children).
    std::vector<GameObject*> AllObjects() const { return objects_.All(); }
    Object* Resolve(std::uint32_t slot, std::uint32_t generation) const { return objects_.Resolve(slot, generation); }

    // --- scenes ---
    SceneDirectory& sceneDirectory() { return scenes_; }
    void RegisterScene(int buildIndex, SceneInfo info) { scenes_.Register(buildIndex, std::move(info)); }
    // Replaces the scene at step 10 of this frame; supersedes a pending background load.
    void LoadScene(int buildIndex) { scenes_.Load(buildIndex); }
    // Loads in the background; ready after one frame, activates at step 10 once allowed.
    // Supersedes the pending one, if any (see AsyncOperation).
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex) { return scenes_.LoadAsync(buildIndex, time_.frameCount); }
    // The background load that is pending, or null.
    const AsyncOperation* pendingAsyncLoad() const { return scenes_.pendingAsync(); }
    // Builds a scene now, before the first frame (the driver's start).
    void LoadSceneImmediate(int buildIndex);
    int activeSceneIndex() const { return scenes_.active(); }
    std::string activeSceneName() const { return scenes_.activeName(); }
    int sceneCountInBuildSettings() const { return scenes_.count(); }

    // --- input (fed by the driver before Step; InputQueue.h) ---
    InputQueue& input() { return input_; }
    void QueueTap(glm::vec2 canvasPoint) { input_.QueueTap(canvasPoint); }
    void QueueKey(int key) { input_.QueueKey(key); }  // the char code ('m', 'b', 'u') or Key*
    void SetPointer(glm::vec2 canvasPoint) { input_.SetPointer(canvasPoint); }
    glm::vec2 pointer() const { return input_.pointer(); }
    bool GetKeyDown(int key) const { return input_.GetKeyDown(key); }
    bool tapThisFrame() const { return input_.tapThisFrame(); }
    Camera& camera() { return camera_; }

    // --- subsystems ---
    PhysicsWorld& physics() { return *physics_; }
    TweenSystem& tweens() { return *tweens_; }
    UiSystem& ui() { return *ui_; }
    AudioSystem& audio() { return *audio_; }
    PrefStore& prefs() { return *prefs_; }
    LogSink& log() { return log_; }

    // --- services (Services.h) ---
    Services& services() { return services_; }
    // The services' switches and records, under the names the game and the hosts use.
    bool& developmentBuild = services_.developmentBuild;
    Reachability& internetReachability = services_.internetReachability;
    bool& multiTouchEnabled = services_.multiTouchEnabled;
    std::vector<std::string>& openedUrls = services_.openedUrls;
    bool& quitRequested = services_.quitRequested;
    // The local date and time now, from the clock the host gave (LocalClock.h).
    LocalSeconds localNow() const { return services_.LocalNow(time_.unscaledTime); }
    int RandomRange(int minInclusive, int maxExclusive) { return services_.RandomRange(minInclusive, maxExclusive); }
    float RandomRange(float minInclusive, float maxInclusive) { return services_.RandomRange(minInclusive, maxInclusive); }
    const std::string& contentDir() const { return services_.contentDir(); }
    std::uint32_t seed() const { return services_.seed(); }
    // Work finished on another thread is posted here and runs on the main thread at step 11.
    void Post(std::function<void()> fn) { services_.Post(std::move(fn)); }

    // --- routines and timed calls (used through Component; Scheduler.h) ---
    Scheduler& scheduler() { return scheduler_; }
    RoutineId StartRoutine(Component* owner, const std::string& name, Routine r);
    void StopRoutines(Component* owner, const std::string* name, std::uint64_t id = 0) { scheduler_.Stop(owner, name, id); }
    void Invoke(Component* owner, const std::string& name, double delay, double period, std::function<void()> fn) {
        scheduler_.Invoke(owner, name, delay, period, std::move(fn));
    }
    void CancelInvoke(Component* owner, const std::string* name) { scheduler_.CancelInvoke(owner, name); }
    bool IsInvoking(const Component* owner, const std::string& name) const { return scheduler_.IsInvoking(owner, name); }
    std::size_t routineCount() const { return scheduler_.routineCount(); }

    // --- what the frames did, for a host that draws only what changed (ChangeWatch.h) ---
    // Rises with every happening the engine sees that can change what is shown: taps and
    // keys dispatched; objects made or destroyed, components added, removed, started or
    // switched, activations changed (what spawns and which panels open); routines resumed
    // and timed calls run; a frame with tweens under way; a scene loaded; posted work run.
    std::uint64_t activity() const { return activity_ + scheduler_.work() + objects_.changes(); }
    // Real seconds from now until the next frame that has a routine's wait, a timed call or
    // a tween due: 0 when that is the next frame (a tween under way, a routine waiting a
    // frame or on a condition), infinity when nothing waits on a clock (a paused game's
    // game-time waits). What per-frame handlers count for themselves is not known here.
    double SecondsToNextTimer() const;

    // Called by GameObject/Component.
    void OnComponentAdded(Component* c);
    void OnActiveChanged(GameObject* g, bool nowActive);
    void RemoveComponentLater(Component* c) { objects_.RemoveComponentLater(c); }

    // A number no other engine of this process has or had.
    std::uint64_t serial() const { return serial_; }

    // Storage behind EngineLocal and SceneInstance: one slot per declared value, made on
    // first use in this engine and ended with it.
    void*& InstanceSlot(std::size_t slot) {
        if (slot >= instances_.size()) instances_.resize(slot + 1, nullptr);
        return instances_[slot];
    }
    void* InstanceAt(std::size_t slot) const { return slot < instances_.size() ? instances_[slot] : nullptr; }
    // `initial` (when given) makes the first value; otherwise it is T{}.
    template <class T>
    T& Local(std::size_t slot, T (*initial)() = nullptr) {
        if (slot >= locals_.size()) locals_.resize(slot + 1);
        if (!locals_[slot]) locals_[slot] = initial ? std::make_unique<LocalValue<T>>(initial) : std::make_unique<LocalValue<T>>();
        return static_cast<LocalValue<T>*>(locals_[slot].get())->value;
    }

private:
    struct LocalBox {
        virtual ~LocalBox() = default;
    };
    template <class T>
    struct LocalValue final : LocalBox {
        LocalValue() = default;
        explicit LocalValue(T (*make)()) : value(make()) {}
        T value{};
    };

    void DispatchInput();
    void ApplySceneLoad();
    void ReplaceScene(int index);

    TimeState time_;
    Services services_;
    Scheduler scheduler_{time_};

    SceneDirectory scenes_;

    InputQueue input_;
    Camera camera_;

    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<TweenSystem> tweens_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<PrefStore> prefs_;
    LogSink log_;
    // After the subsystems: objects still alive at the end unhook from them as they go.
    SceneObjects objects_{*this, scheduler_, *tweens_};

    std::uint64_t serial_ = 0;
    std::uint64_t activity_ = 0;
    std::vector<void*> instances_;
    // Declared after everything above: what the game keeps here may still be read while
    // the engine's objects are destroyed.
    std::vector<std::unique_ptr<LocalBox>> locals_;

    friend Object* ResolveObject(std::uint32_t, std::uint32_t);
    friend class GameObject;
    friend class Component;
};

// Makes an engine the current one (the one the static facades and `X::instance` reach)
// for the life of the scope. The engine does this itself around every call into game
// code; a host that reads or feeds a game between frames, with several engines alive,
// does it around that work.
class EngineScope {
public:
    explicit EngineScope(Engine& e);
    ~EngineScope();
    EngineScope(const EngineScope&) = delete;
    EngineScope& operator=(const EngineScope&) = delete;

private:
    Engine* saved_;
};

// Key codes beyond plain characters.
enum Key : int { KeyEscape = 27, KeyBackspace = 8, KeyReturn = 13 };

}  // namespace eng
