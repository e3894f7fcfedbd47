// Scene objects: a name, a tag, a collision layer, an active switch (self and in
// hierarchy), a transform with parent and children, and components. Objects are created
// through Engine::CreateObject (or GameObject::Create) and removed by Destroy at the
// end of the frame; a Ref to them then reads empty. The object owns its components.
#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/ComponentCast.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace eng {

class Component;
class Engine;

class GameObject : public Object {
public:
    explicit GameObject(std::string name);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform transform{this};

    bool activeSelf() const { return activeSelf_; }
    // Kept up to date by SetActive and re-parenting, so the per-frame passes read a flag.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Deactivation runs OnDisable and ends the routines of every component below.
    void SetActive(bool active);

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get()); t && !IsRemoved(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* ch : transform.children()) {
            GameObject* g = ch->gameObject();
            if (!includeInactive && !g->activeSelf()) continue;
            if (auto* t = g->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* g = this; g; g = g->parentObject())
            if (auto* t = g->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    GameObject* parentObject() const;
    // Direct child by name, or a path "a/b/c".
    GameObject* FindChild(const std::string& path) const;
    bool CompareTag(const std::string& t) const { return tag == t; }

    // Called by Transform when the parent changes (activation may change with it).
    // `wasActiveInHierarchy` is the object's activation under its old parent.
    void OnParentChanged(bool wasActiveInHierarchy);
    // Without the old state: brings every component below in line with the activation now.
    void OnParentChanged();

    // The engine that made the object (null for one made outside an engine).
    Engine* engine() const { return engine_; }

private:
    friend class Engine;
    friend class SceneObjects;
    friend class Component;
    void Attach(std::unique_ptr<Component> c);
    static bool IsRemoved(const Component* c);
    void PropagateActive(bool wasActive);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        for (const auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get()); t && !IsRemoved(c.get())) out.push_back(t);
        for (Transform* ch : transform.children()) {
            GameObject* g = ch->gameObject();
            if (!includeInactive && !g->activeSelf()) continue;
            g->CollectInChildren<T>(out, includeInactive);
        }
    }

    Engine& owningEngine() const;
    void SyncActivation(bool now);
    void RefreshActive();  // this object and everything below, from the parent's flag

    Engine* engine_ = nullptr;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool kept_ = false;  // survives scene loads
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace eng
