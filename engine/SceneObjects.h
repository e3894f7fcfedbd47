// The objects of a running game and their components: who is alive, found how, and
// which hook each component gets when. Every object and component holds a handle slot
// (slot and generation), so a Ref to one that is gone reads empty and never reads a later
// one in the same slot. The lists keep creation order; finding by type goes through the
// per-type index (ComponentIndex.h), and the per-frame passes walk only the components
// they call (HookList.h). The lifecycle rules the hooks follow are written at the top of
// Engine.h; the engine composes this service, makes itself current around the calls
// into game code and forwards the public calls the game uses.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/ComponentIndex.h"
#include "engine/GameObject.h"
#include "engine/HookList.h"

namespace eng {

class Engine;
class Scheduler;
class TweenSystem;

class SceneObjects {
public:
    SceneObjects(Engine& engine, Scheduler& scheduler, TweenSystem& tweens);
    SceneObjects(const SceneObjects&) = delete;
    SceneObjects& operator=(const SceneObjects&) = delete;

    // --- handles ---
    Object* Resolve(std::uint32_t slot, std::uint32_t generation) const;

    // --- objects ---
    GameObject* Create(const std::string& name, GameObject* parent);
    // Marks the object and everything below it; they go at Sweep.
    void Destroy(GameObject* obj);
    void DontDestroyOnLoad(GameObject* obj);
    GameObject* Find(const std::string& name, bool includeInactive) const;
    std::vector<GameObject*> FindWithTag(const std::string& tag) const;
    std::vector<GameObject*> All() const;

    template <class T, class Visit>
    void ForEachOfType(Visit visit, bool includeInactive) const {
        for (const ComponentIndex::Entry& e : index_.Of<T>(components_))
            if (Findable(e.component, includeInactive)) visit(static_cast<T*>(e.cast));
    }

    // --- the lifecycle (Engine.h tells the order) ---
    void OnComponentAdded(Component* c);
    void OnActiveChanged(GameObject* g, bool nowActive);
    void RemoveComponentLater(Component* c);
    // Something may have become ready to start (a component switched on, an activation
    // changed): the next start pass looks.
    void MarkStartsDue() { startsDue_ = true; }
    // Brings the component's place in the per-frame lists in line with its state; called
    // whenever it starts, is switched, removed, or its object's activation changes.
    void Reconsider(Component* c);
    void RunStarts();
    void RunUpdates(bool late);
    // Removes what was destroyed or removed in this frame (step 9).
    void Sweep();
    // A new scene: every object not kept goes now.
    void DestroyAllButKept();
    // The engine ends: every object goes now.
    void DestroyAll();

    // Rises whenever an object is made or destroyed, a component added, removed, started
    // or switched, or an activation changes: what spawns, goes, opens or closes.
    std::uint64_t changes() const { return changes_; }
    // Every live object, in creation order, without a list made for it.
    template <class Visit>
    void ForEachObject(Visit visit) const {
        for (const auto& o : objects_)
            if (!o->destroyPending()) visit(*o);
    }

private:
    struct Slot {
        Object* obj = nullptr;
        std::uint32_t generation = 0;
    };

    static bool Findable(const Component* c, bool includeInactive) {
        return c && !c->removed_ && !c->owner_->destroyPending() && (includeInactive || c->isActiveAndEnabled());
    }
    void Register(Object* o);
    void Unregister(Object* o);
    void DestroyNow(GameObject* g);
    void CallEnable(Component* c);
    void CallDisable(Component* c);

    Engine& engine_;
    Scheduler& scheduler_;
    TweenSystem& tweens_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order
    std::vector<Component*> components_;                // creation order (nullptr once removed)
    mutable ComponentIndex index_;                      // buckets fill on first ask
    std::vector<Component*> unstarted_;                 // creation order; awaiting Start
    // The components the frame calls Update (LateUpdate) on: a class found to have only
    // the empty hook is left out from then on.
    HookList updaters_{0}, lateUpdaters_{1};
    std::unordered_map<std::type_index, unsigned> plainHooks_;  // kPlainUpdate | kPlainLateUpdate
    // Something may have become ready to start since the last pass began (a component was
    // added, switched on, or its object's activation changed); otherwise the pass is skipped.
    bool startsDue_ = false;
    std::uint64_t componentOrder_ = 0;
    std::vector<GameObject*> pendingDestroy_;
    std::vector<Component*> pendingRemove_;
    bool compactPending_ = false;  // something was unhooked and awaits the sweep
    std::uint64_t changes_ = 0;
};

}  // namespace eng
