/*
 * Carries out a component's enable switch and forwards its routines, timed calls and removal to an
 * engine. EngineOf picks that engine from the component's object and falls back to the current one
 * when the object has none. The component itself is passed along as the key, so stopping or
 * cancelling by name concerns its own entries.
 */
#include "engine/Component.h"

#include "engine/Engine.h"

namespace eng {

namespace {
// The engine that owns the component's object: with several engines alive (tests), the
// current one may be another.
Engine& EngineOf(const Component* c) {
    GameObject* g = c->gameObject();
    return g && g->engine() ? *g->engine() : Engine::Current();
}
}  // namespace

void Component::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    Engine& e = EngineOf(this);
    if (on) e.objects().MarkStartsDue();
    e.objects().Reconsider(this);
    // On an inactive object or a removed component only the flag and the engine's lists change; no
    // hook runs.
    if (!owner_->activeInHierarchy() || removed_) return;
    if (on && !enabledHookState_) {
        // Set before the hook runs, so an OnEnable that calls setEnabled(false) finds it true and
        // gets its OnDisable at once.
        enabledHookState_ = true;
        OnEnable();
    } else if (!on && enabledHookState_) {
        enabledHookState_ = false;
        OnDisable();
    }
}

RoutineId Component::StartCoroutine(Routine r) { return EngineOf(this).StartRoutine(this, "", std::move(r)); }
RoutineId Component::StartCoroutine(const std::string& name, Routine r) {
    return EngineOf(this).StartRoutine(this, name, std::move(r));
}
void Component::StopCoroutine(const std::string& name) { EngineOf(this).StopRoutines(this, &name); }
void Component::StopCoroutine(RoutineId id) {
    // StopAllCoroutines passes a null name too, so an empty id is dropped here rather than sent on
    // without a name.
    if (id) EngineOf(this).StopRoutines(this, nullptr, id.id);
}
void Component::StopAllCoroutines() { EngineOf(this).StopRoutines(this, nullptr); }

void Component::Invoke(const std::string& name, double delay, std::function<void()> fn) {
    // The period of -1.0 marks a call that does not repeat.
    EngineOf(this).Invoke(this, name, delay, -1.0, std::move(fn));
}
void Component::InvokeRepeating(const std::string& name, double delay, double period, std::function<void()> fn) {
    EngineOf(this).Invoke(this, name, delay, period, std::move(fn));
}
void Component::CancelInvoke(const std::string& name) { EngineOf(this).CancelInvoke(this, &name); }
void Component::CancelInvoke() { EngineOf(this).CancelInvoke(this, nullptr); }
bool Component::IsInvoking(const std::string& name) const { return EngineOf(this).IsInvoking(this, name); }

void DestroyComponent(Component* c) {
    if (c) EngineOf(c).RemoveComponentLater(c);
}

}  // namespace eng
