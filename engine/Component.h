// Components: the game's behaviour, attached to scene objects. The engine calls the
// hooks in the order written at the top of Engine.h. Awake runs when the component is
// added to an active object (or when its object first becomes active); Start runs once,
// before its first Update, at step 2 of the next frame. `enabled` switches the
// per-frame hooks off, as well as taps. Routines and timed calls belong to the component
// and end with it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace eng {

class Component : public Object {
public:
    ~Component() override = default;

    GameObject* gameObject() const { return owner_; }
    Transform& transform() const { return owner_->transform; }
    const std::string& name() const { return owner_->name; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and on an object active in hierarchy.
    bool isActiveAndEnabled() const { return enabled_ && !removed_ && owner_ && owner_->activeInHierarchy(); }

    template <class T>
    T* GetComponent() const { return owner_->GetComponent<T>(); }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The plain hooks note that the class has none of its own, so the frame stops calling
    // them on every component of that class (the game's components mostly have neither).
    virtual void Update() { plainUpdate_ = true; }
    virtual void LateUpdate() { plainLateUpdate_ = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // A tap (pointer down) on this object's collider.
    virtual void OnTap() {}

    // Routines. The routine runs at once until its first wait.
    RoutineId StartCoroutine(Routine r);
    RoutineId StartCoroutine(const std::string& name, Routine r);
    void StopCoroutine(const std::string& name);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines();

    // Timed calls of an own method, by name, in game time.
    void Invoke(const std::string& name, double delay, std::function<void()> fn);
    void InvokeRepeating(const std::string& name, double delay, double period, std::function<void()> fn);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

    bool started() const { return started_; }
    // Removed (DestroyComponent, or its object destroyed): it still answers until the end
    // of the frame, but no search finds it.
    bool removed() const { return removed_; }

private:
    friend class Engine;
    friend class SceneObjects;
    friend class GameObject;
    friend class Scheduler;
    friend class HookList;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool removed_ = false;
    bool enabledHookState_ = false;  // OnEnable delivered and not yet matched by OnDisable
    bool plainUpdate_ = false;       // the class's Update is the empty one
    bool plainLateUpdate_ = false;
    bool hooked_[2] = {false, false};  // in the engine's Update, LateUpdate list (HookList.h)
    std::uint64_t order_ = 0;        // creation order
    std::uint32_t liveRoutines_ = 0; // lets the engine skip the routine list when it is 0
};

// Removes a component at the end of the frame (its routines stop at once).
void DestroyComponent(Component* c);

}  // namespace eng
