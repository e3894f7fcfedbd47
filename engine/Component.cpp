#include "engine/Component.h"

#include "engine/Engine.h"

namespace eng {

bool Component::isActiveAndEnabled() const {
    return enabled_ && !removed_ && owner_ && owner_->activeInHierarchy();
}

void Component::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (!owner_->activeInHierarchy() || removed_) return;
    if (on && !enabledHookState_) {
        enabledHookState_ = true;
        OnEnable();
    } else if (!on && enabledHookState_) {
        enabledHookState_ = false;
        OnDisable();
    }
}

RoutineId Component::StartCoroutine(Routine r) { return Engine::Current().StartRoutine(this, "", std::move(r)); }
RoutineId Component::StartCoroutine(const std::string& name, Routine r) {
    return Engine::Current().StartRoutine(this, name, std::move(r));
}
void Component::StopCoroutine(const std::string& name) { Engine::Current().StopRoutines(this, &name); }
void Component::StopCoroutine(RoutineId id) {
    if (id) Engine::Current().StopRoutines(this, nullptr, id.id);
}
void Component::StopAllCoroutines() { Engine::Current().StopRoutines(this, nullptr); }

void Component::Invoke(const std::string& name, double delay, std::function<void()> fn) {
    Engine::Current().Invoke(this, name, delay, -1.0, std::move(fn));
}
void Component::InvokeRepeating(const std::string& name, double delay, double period, std::function<void()> fn) {
    Engine::Current().Invoke(this, name, delay, period, std::move(fn));
}
void Component::CancelInvoke(const std::string& name) { Engine::Current().CancelInvoke(this, &name); }
void Component::CancelInvoke() { Engine::Current().CancelInvoke(this, nullptr); }
bool Component::IsInvoking(const std::string& name) const { return Engine::Current().IsInvoking(this, name); }

void DestroyComponent(Component* c) {
    if (c) Engine::Current().RemoveComponentLater(c);
}

}  // namespace eng
