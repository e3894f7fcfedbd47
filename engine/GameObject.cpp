#include "engine/GameObject.h"

#include "engine/Component.h"
#include "engine/Engine.h"

namespace eng {

GameObject::GameObject(std::string n) : name(std::move(n)) {}
GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const GameObject* g = this; g; g = g->parentObject())
        if (!g->activeSelf_) return false;
    return true;
}

GameObject* GameObject::parentObject() const {
    return transform.parent() ? transform.parent()->gameObject() : nullptr;
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    bool was = activeInHierarchy();
    activeSelf_ = active;
    if (activeInHierarchy() != was) PropagateActive(was);
}

void GameObject::PropagateActive(bool wasActive) {
    Engine::Current().OnActiveChanged(this, !wasActive);
    for (Transform* c : transform.children())
        if (c->gameObject()->activeSelf_) c->gameObject()->PropagateActive(wasActive);
}

void GameObject::OnParentChanged() {
    // Activation follows the new parent; components hear about it like any other change.
    Engine& e = Engine::Current();
    bool now = activeInHierarchy();
    for (const auto& c : components_) {
        bool delivered = c->enabledHookState_;
        if (now && !delivered) e.OnActiveChanged(this, true);
        if (!now && delivered) e.OnActiveChanged(this, false);
        break;
    }
}

GameObject* GameObject::FindChild(const std::string& path) const {
    const GameObject* cur = this;
    std::size_t start = 0;
    while (cur && start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        Transform* t = cur->transform.Find(part);
        if (!t) return nullptr;
        cur = t->gameObject();
        if (slash == std::string::npos) return const_cast<GameObject*>(cur);
        start = slash + 1;
    }
    return nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    components_.push_back(std::move(c));
    Engine::Current().OnComponentAdded(raw);
}

bool GameObject::IsRemoved(const Component* c) { return c->removed_; }

}  // namespace eng
