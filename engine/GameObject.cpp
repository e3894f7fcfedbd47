/*
 * Keeps each object's cached active flag equal to its own switch combined with its parent's flag.
 * A change runs in two passes: RefreshActive first rewrites the flags down the whole subtree, then
 * PropagateActive or SyncActivation reports to the engine, parents before children.
 * PropagateActive relies on the state before the change, while SyncActivation works from what the
 * components last recorded.
 */
#include "engine/GameObject.h"

#include "engine/Component.h"
#include "engine/Engine.h"

namespace eng {

GameObject::GameObject(std::string n) : name(std::move(n)) {}
GameObject::~GameObject() = default;

void GameObject::RefreshActive() {
    const GameObject* p = parentObject();
    const bool now = activeSelf_ && (!p || p->activeInHierarchy_);
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        // With no engine of its own and none current, the flag still changes but no start or hook
        // list is updated.
        if (Engine* e = engine_ ? engine_ : Engine::CurrentOrNull()) {
            e->objects().MarkStartsDue();
            for (const auto& c : components_) e->objects().Reconsider(c.get());
        }
    }
    for (Transform* c : transform.children()) c->gameObject()->RefreshActive();
}

GameObject* GameObject::parentObject() const {
    return transform.parent() ? transform.parent()->gameObject() : nullptr;
}

Engine& GameObject::owningEngine() const { return engine_ ? *engine_ : Engine::Current(); }

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    bool was = activeInHierarchy();
    activeSelf_ = active;
    RefreshActive();  // every flag below is right before the first hook runs
    if (activeInHierarchy() != was) PropagateActive(was);
}

void GameObject::PropagateActive(bool wasActive) {
    owningEngine().OnActiveChanged(this, !wasActive);
    // Copy: a hook may re-parent the children.
    std::vector<Transform*> kids = transform.children();
    // A child switched off itself was inactive before and stays so, which leaves its whole branch
    // unaffected.
    for (Transform* c : kids)
        if (c->gameObject()->activeSelf_) c->gameObject()->PropagateActive(wasActive);
}

void GameObject::OnParentChanged(bool wasActiveInHierarchy) {
    // The object and everything below it follow the new parent, as with SetActive.
    RefreshActive();
    if (activeInHierarchy() != wasActiveInHierarchy) PropagateActive(wasActiveInHierarchy);
}

void GameObject::OnParentChanged() {
    RefreshActive();
    SyncActivation(activeInHierarchy());
}

void GameObject::SyncActivation(bool now) {
    bool behind = false;
    // One enabled component whose recorded hook state differs from `now` is enough to call the
    // engine; an object already in line gets no call.
    for (const auto& c : components_)
        if (!c->removed_ && c->enabled_ && c->enabledHookState_ != now) behind = true;
    if (behind) owningEngine().OnActiveChanged(this, now);
    std::vector<Transform*> kids = transform.children();
    for (Transform* c : kids) {
        GameObject* g = c->gameObject();
        g->SyncActivation(now && g->activeSelf_);
    }
}

GameObject* GameObject::FindChild(const std::string& path) const {
    const GameObject* cur = this;
    std::size_t start = 0;
    // For "a/b", start 0 finds "a", then start 2 finds "b" and returns it. An empty path, or the
    // end of "a/", still enters the loop and looks up an empty name.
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
    owningEngine().OnComponentAdded(raw);
}

bool GameObject::IsRemoved(const Component* c) { return c->removed_; }

}  // namespace eng
