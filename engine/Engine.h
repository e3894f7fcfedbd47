// The engine: owner of every scene object, the clock, the frame loop, scenes, input,
// the preference store, the log and the services. Nothing in here reads a clock or
// touches a window: the driver (headless or the SDL front end) passes the frame delta
// to Step() and feeds input before it, so a run is a pure function of seed, delta,
// input and stored state.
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

#include "engine/Component.h"
#include "engine/ComponentIndex.h"
#include "engine/GameObject.h"
#include "engine/LocalClock.h"
#include "engine/Log.h"
#include "engine/PrefStore.h"
#include "engine/Routine.h"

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

enum class Reachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

// A background scene load. Only one load is ever pending: a later LoadScene or
// LoadSceneAsync supersedes it, and the superseded one reports done (isDone, with
// `superseded` set) without ever replacing the scene, so whoever waits on it goes on and
// the scene is replaced once, by the latest request.
struct AsyncOperation {
    int sceneIndex = -1;
    bool allowSceneActivation = true;
    float progress = 0.0f;  // 0.9 once loaded and waiting for activation, 1 when done
    bool isDone = false;
    bool superseded = false;  // done because a later load took its place
    std::int64_t startedFrame = 0;
};

struct SceneInfo {
    std::string name;
    std::function<void(Engine&)> build;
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

    // --- objects ---
    GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
    void Destroy(GameObject* obj);
    void DontDestroyOnLoad(GameObject* obj);
    GameObject* Find(const std::string& name) const;  // active objects only
    GameObject* FindIncludingInactive(const std::string& name) const;
    std::vector<GameObject*> FindObjectsWithTag(const std::string& tag) const;
    // Components of a type (or derived from it), in creation order: the active and enabled
    // ones, or all live ones with `includeInactive`. Answered from the per-type index, so
    // the cost follows the number of T, not of every component.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (const ComponentIndex::Entry& e : index_.Of<T>(components_))
            if (Findable(e.component, includeInactive)) return static_cast<T*>(e.cast);
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const ComponentIndex::Entry& e : index_.Of<T>(components_))
            if (Findable(e.component, includeInactive)) out.push_back(static_cast<T*>(e.cast));
        return out;
    }
    // Every live object, in creation order (roots and children).
    std::vector<GameObject*> AllObjects() const;
    Object* Resolve(std::uint32_t slot, std::uint32_t generation) const;

    // --- scenes ---
    void RegisterScene(int buildIndex, SceneInfo info);
    // Replaces the scene at step 10 of this frame; supersedes a pending background load.
    void LoadScene(int buildIndex);
    // Loads in the background; ready after one frame, activates at step 10 once allowed.
    // Supersedes the pending one, if any (see AsyncOperation).
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    // The background load that is pending, or null.
    const AsyncOperation* pendingAsyncLoad() const { return pendingAsync_.get(); }
    // Builds a scene now, before the first frame (the driver's start).
    void LoadSceneImmediate(int buildIndex);
    int activeSceneIndex() const { return activeScene_; }
    std::string activeSceneName() const;
    int sceneCountInBuildSettings() const { return static_cast<int>(scenes_.size()); }

    // --- input (fed by the driver before Step) ---
    void QueueTap(glm::vec2 canvasPoint);
    void QueueKey(int key);  // a key that went down: use the char code ('m', 'b', 'u') or Key*
    void SetPointer(glm::vec2 canvasPoint) { pointer_ = canvasPoint; }
    glm::vec2 pointer() const { return pointer_; }
    bool GetKeyDown(int key) const { return keysDown_.count(key) != 0; }
    bool tapThisFrame() const { return tapThisFrame_; }
    Camera& camera() { return camera_; }

    // --- subsystems ---
    PhysicsWorld& physics() { return *physics_; }
    TweenSystem& tweens() { return *tweens_; }
    UiSystem& ui() { return *ui_; }
    AudioSystem& audio() { return *audio_; }
    PrefStore& prefs() { return *prefs_; }
    LogSink& log() { return log_; }

    // --- services ---
    bool developmentBuild = false;
    Reachability internetReachability = Reachability::ViaLocalAreaNetwork;
    bool multiTouchEnabled = true;
    std::vector<std::string> openedUrls;  // OpenURL records here; the front end may act on it
    bool quitRequested = false;
    // The local date and time now, from the clock the host gave (LocalClock.h).
    LocalSeconds localNow() const;
    int RandomRange(int minInclusive, int maxExclusive);
    float RandomRange(float minInclusive, float maxInclusive);
    const std::string& contentDir() const { return contentDir_; }
    // The seed of the run; services with random outcomes of their own derive theirs from it.
    std::uint32_t seed() const { return seed_; }

    // Work finished on another thread is posted here and runs on the main thread at step 11.
    void Post(std::function<void()> fn);

    // --- routines and timed calls (used through Component) ---
    RoutineId StartRoutine(Component* owner, const std::string& name, Routine r);
    void StopRoutines(Component* owner, const std::string* name, std::uint64_t id = 0);
    void Invoke(Component* owner, const std::string& name, double delay, double period, std::function<void()> fn);
    void CancelInvoke(Component* owner, const std::string* name);
    bool IsInvoking(const Component* owner, const std::string& name) const;
    std::size_t routineCount() const;

    // Called by GameObject/Component.
    void OnComponentAdded(Component* c);
    void OnActiveChanged(GameObject* g, bool nowActive);
    void RemoveComponentLater(Component* c);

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

    struct RoutineEntry {
        std::uint64_t id;
        Component* owner;
        std::string name;
        Routine::Handle handle;
        bool running = false;
        bool stopRequested = false;
    };
    struct TimedCall {
        std::uint64_t seq;
        Component* owner;
        std::string name;
        double due;
        double period;  // < 0: once
        std::function<void()> fn;
        std::int64_t frame = 0;  // frame the wait began in; a call never runs in that frame
        bool cancelled = false;
    };
    struct Slot {
        Object* obj = nullptr;
        std::uint32_t generation = 0;
    };

    static bool Findable(const Component* c, bool includeInactive) {
        return c && !c->removed_ && !c->owner_->destroyPending() && (includeInactive || c->isActiveAndEnabled());
    }
    void Register(Object* o);
    void Unregister(Object* o);
    void RunStarts();
    void RunUpdates(bool late);
    void DispatchInput();
    void ResumeRoutines();
    void RunTimedCalls();
    void RemoveDestroyed();
    void ApplySceneLoad();
    void ReplaceScene(int index);
    void SupersedeAsync();
    void DestroyNow(GameObject* g);
    void Resume(RoutineEntry& r);
    void EndRoutine(RoutineEntry& r);  // frees the coroutine frame; the entry goes at step 9
    void CallEnable(Component* c);
    void CallDisable(Component* c);

    TimeState time_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order
    std::vector<Component*> components_;                // creation order (nullptr once removed)
    mutable ComponentIndex index_;                      // buckets fill on first ask
    std::vector<Component*> unstarted_;                 // creation order; awaiting Start
    // The components whose class may have an Update (LateUpdate) of its own, in creation
    // order: a class found to have only the empty hook is left out from then on.
    std::vector<Component*> updaters_, lateUpdaters_;
    std::unordered_map<std::type_index, unsigned> plainHooks_;  // kPlainUpdate | kPlainLateUpdate
    // Something may have become ready to start since the last pass began (a component was
    // added, switched on, or its object's activation changed); otherwise the pass is skipped.
    bool startsDue_ = false;
    std::uint64_t componentOrder_ = 0;
    std::vector<GameObject*> pendingDestroy_;
    std::vector<Component*> pendingRemove_;
    bool compactPending_ = false;  // something was unhooked and awaits the sweep

    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::uint64_t routineIds_ = 0;
    std::uint64_t waitSeq_ = 0;
    std::vector<TimedCall> timedCalls_;
    std::uint64_t timedSeq_ = 0;

    std::map<int, SceneInfo> scenes_;
    int activeScene_ = -1;
    std::optional<int> pendingLoad_;
    std::shared_ptr<AsyncOperation> pendingAsync_;

    std::vector<glm::vec2> taps_;
    std::set<int> queuedKeys_, keysDown_;
    glm::vec2 pointer_{-1.0f, -1.0f};
    bool tapThisFrame_ = false;
    Camera camera_;

    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<TweenSystem> tweens_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<PrefStore> prefs_;
    LogSink log_;
    std::mt19937 rng_;
    std::uint32_t seed_ = 1;
    std::string contentDir_;
    LocalClock hostClock_;
    LocalSeconds clockStart_ = 0;

    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;

    std::uint64_t serial_ = 0;
    std::vector<void*> instances_;
    // Declared after everything above: what the game keeps here may still be read while
    // the engine's objects are destroyed.
    std::vector<std::unique_ptr<LocalBox>> locals_;

    // Scratch lists of the frame's passes, kept so a frame allocates nothing when idle.
    std::vector<RoutineEntry*> readyScratch_;
    std::vector<std::size_t> dueScratch_;

    friend Object* ResolveObject(std::uint32_t, std::uint32_t);
    friend void BeginWait(RoutinePromise& p, WaitKind kind, double seconds, std::function<bool()> until);
    friend class RoutineAccess;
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
