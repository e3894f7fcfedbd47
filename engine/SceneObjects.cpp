#include "engine/SceneObjects.h"

#include <algorithm>
#include <typeinfo>

#include "engine/Scheduler.h"
#include "engine/Tween.h"

namespace eng {

namespace {
constexpr unsigned kPlainUpdate = 1, kPlainLateUpdate = 2;
}  // namespace

SceneObjects::SceneObjects(Engine& engine, Scheduler& scheduler, TweenSystem& tweens)
    : engine_(engine), scheduler_(scheduler), tweens_(tweens) {
    slots_.push_back(Slot{});  // slot 0 is never used, so a zero Ref is always empty
}

void SceneObjects::Register(Object* o) {
    std::uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back(Slot{});
    }
    Slot& s = slots_[slot];
    s.obj = o;
    if (s.generation == 0) s.generation = 1;
    o->slot_ = slot;
    o->generation_ = s.generation;
}

void SceneObjects::Unregister(Object* o) {
    if (o->slot_ == 0 || o->slot_ >= slots_.size()) return;
    Slot& s = slots_[o->slot_];
    if (s.obj != o) return;
    s.obj = nullptr;
    ++s.generation;
    if (s.generation == 0) s.generation = 1;
    freeSlots_.push_back(o->slot_);
}

Object* SceneObjects::Resolve(std::uint32_t slot, std::uint32_t generation) const {
    if (slot == 0 || slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[slot];
    return s.generation == generation ? s.obj : nullptr;
}

GameObject* SceneObjects::Create(const std::string& name, GameObject* parent) {
    ++changes_;
    auto obj = std::make_unique<GameObject>(name);
    GameObject* raw = obj.get();
    raw->engine_ = &engine_;
    Register(raw);
    objects_.push_back(std::move(obj));
    if (parent) raw->transform.SetParent(&parent->transform, false);
    return raw;
}

void SceneObjects::Destroy(GameObject* obj) {
    if (!obj || obj->destroyPending_) return;
    ++changes_;
    std::vector<GameObject*> stack{obj};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->destroyPending_ = true;
        for (Transform* c : g->transform.children()) stack.push_back(c->gameObject());
    }
    pendingDestroy_.push_back(obj);
}

void SceneObjects::DontDestroyOnLoad(GameObject* obj) {
    GameObject* root = obj;
    while (root->parentObject()) root = root->parentObject();
    root->kept_ = true;
}

GameObject* SceneObjects::Find(const std::string& name, bool includeInactive) const {
    for (const auto& o : objects_)
        if (o->name == name && !o->destroyPending_ && (includeInactive || o->activeInHierarchy())) return o.get();
    return nullptr;
}

std::vector<GameObject*> SceneObjects::FindWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o->tag == tag && !o->destroyPending_ && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> SceneObjects::All() const {
    std::vector<GameObject*> out;
    out.reserve(objects_.size());
    for (const auto& o : objects_) out.push_back(o.get());
    return out;
}

void SceneObjects::CallEnable(Component* c) {
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
        if (c->removed_ || !c->owner_->activeInHierarchy()) return;
    }
    if (c->enabled_ && !c->enabledHookState_) {
        c->enabledHookState_ = true;
        c->OnEnable();
    }
}

void SceneObjects::CallDisable(Component* c) {
    if (c->enabledHookState_) {
        c->enabledHookState_ = false;
        c->OnDisable();
    }
    scheduler_.Stop(c, nullptr);
}

void SceneObjects::OnComponentAdded(Component* c) {
    Register(c);
    ++changes_;
    c->order_ = ++componentOrder_;
    components_.push_back(c);
    unstarted_.push_back(c);
    startsDue_ = true;
    // What an earlier component of the class taught holds for this one.
    if (auto known = plainHooks_.find(std::type_index(typeid(*c))); known != plainHooks_.end()) {
        c->plainUpdate_ = (known->second & kPlainUpdate) != 0;
        c->plainLateUpdate_ = (known->second & kPlainLateUpdate) != 0;
    }
    index_.Add(c);
    if (c->owner_->activeInHierarchy()) CallEnable(c);
}

void SceneObjects::OnActiveChanged(GameObject* g, bool nowActive) {
    ++changes_;
    // Copy: a hook may add components to this object.
    std::vector<Component*> comps;
    for (auto& c : g->components_) comps.push_back(c.get());
    for (Component* c : comps) {
        if (c->removed_) continue;
        if (nowActive)
            CallEnable(c);
        else
            CallDisable(c);
    }
}

void SceneObjects::RemoveComponentLater(Component* c) {
    if (c->removed_) return;
    CallDisable(c);
    scheduler_.CancelInvoke(c, nullptr);
    c->removed_ = true;
    Reconsider(c);
    pendingRemove_.push_back(c);
}

void SceneObjects::DestroyNow(GameObject* g) {
    // Children first, as they were created inside their parent.
    std::vector<Transform*> kids = g->transform.children();
    for (Transform* k : kids) DestroyNow(k->gameObject());
    g->destroyPending_ = true;
    for (auto& c : g->components_) {
        if (c->removed_) continue;
        CallDisable(c.get());
        scheduler_.CancelInvoke(c.get(), nullptr);
    }
    for (auto& c : g->components_) {
        if (c->removed_) continue;
        if (c->awoken_) c->OnDestroy();
        c->removed_ = true;
        Reconsider(c.get());
    }
    // A routine or timed call begun in an OnDestroy would outlive its component.
    for (auto& c : g->components_) {
        scheduler_.Stop(c.get(), nullptr);
        scheduler_.CancelInvoke(c.get(), nullptr);
    }
    tweens_.Cancel(g);
    if (g->transform.parent()) {
        auto& sib = g->transform.parent()->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &g->transform), sib.end());
        g->transform.parent_ = nullptr;
        g->transform.Stamp();
    }
    // Children made during the hooks above outlive the parent as roots.
    for (Transform* k : g->transform.children_) {
        k->parent_ = nullptr;
        k->Stamp();
        k->gameObject()->RefreshActive();
    }
    g->transform.children_.clear();
    compactPending_ = true;
    // The engine's list drops them in the sweep at the end of RemoveDestroyed (a search
    // per component here made a scene's teardown quadratic); until then they read removed.
    for (auto& c : g->components_) Unregister(c.get());
    Unregister(g);
}

void SceneObjects::Sweep() {
    // Destroy hooks may destroy more objects; keep going until nothing is pending.
    while (!pendingDestroy_.empty() || !pendingRemove_.empty()) {
        // Single components first: their object may go in this same batch, and its
        // destruction would otherwise unhook them before their OnDestroy.
        auto removals = std::move(pendingRemove_);
        pendingRemove_.clear();
        for (Component* c : removals) {
            if (Resolve(c->slot(), c->generation()) != c) continue;
            if (c->awoken_) c->OnDestroy();
            scheduler_.Stop(c, nullptr);
            scheduler_.CancelInvoke(c, nullptr);
            GameObject* owner = c->owner_;
            Unregister(c);
            auto it = std::find(components_.begin(), components_.end(), c);
            if (it != components_.end()) *it = nullptr;
            index_.Remove(c);
            std::replace(unstarted_.begin(), unstarted_.end(), c, static_cast<Component*>(nullptr));
            auto& v = owner->components_;
            v.erase(std::remove_if(v.begin(), v.end(), [c](const auto& p) { return p.get() == c; }), v.end());
            compactPending_ = true;
        }
        auto batch = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (GameObject* g : batch)
            if (Resolve(g->slot(), g->generation()) == g) DestroyNow(g);
    }
    // Free the objects whose slots were given up (a frame with no losses skips the sweep).
    // Components first: the unhooked ones still live inside their objects until then.
    if (!compactPending_) return;
    compactPending_ = false;
    auto dead = [this](Component* c) { return !c || Resolve(c->slot(), c->generation()) != c; };
    components_.erase(std::remove_if(components_.begin(), components_.end(), dead), components_.end());
    index_.Sweep(dead);
    std::erase_if(unstarted_, dead);
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [this](const auto& o) { return Resolve(o->slot(), o->generation()) != o.get(); }),
                   objects_.end());
}

void SceneObjects::RunStarts() {
    // Only the components still waiting, so a frame does not look at every component; one
    // made by another's Start joins the end and starts in the same pass. A component waits
    // only while it is off or its object inactive: with no change to either since the last
    // pass began, none of them can start now.
    if (!startsDue_) return;
    startsDue_ = false;
    for (std::size_t i = 0; i < unstarted_.size(); ++i) {
        Component* c = unstarted_[i];
        if (!c || c->started_ || c->removed_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        c->Start();
        Reconsider(c);
    }
    // Removed ones stay until the sweep, which frees them and drops them here.
    std::erase_if(unstarted_, [](const Component* c) { return c && c->started_; });
}

void SceneObjects::Reconsider(Component* c) {
    ++changes_;
    const bool live = c->started_ && c->isActiveAndEnabled();
    updaters_.Place(c, live && !c->plainUpdate_);
    lateUpdaters_.Place(c, live && !c->plainLateUpdate_);
}

void SceneObjects::RunUpdates(bool late) {
    HookList& hooks = late ? lateUpdaters_ : updaters_;
    bool plainFound = false;
    hooks.Run([&](Component* c) {
        if (late) {
            c->LateUpdate();
            plainFound |= c->plainLateUpdate_;
        } else {
            c->Update();
            plainFound |= c->plainUpdate_;
        }
    });
    if (!plainFound) return;
    // What the empty hook taught holds for the class: drop its components, now and later.
    const unsigned bit = late ? kPlainLateUpdate : kPlainUpdate;
    std::vector<Component*> plain;
    for (Component* c : hooks.members())
        if (late ? c->plainLateUpdate_ : c->plainUpdate_) plain.push_back(c);
    for (Component* c : plain) {
        plainHooks_[std::type_index(typeid(*c))] |= bit;
        hooks.Place(c, false);
    }
}

void SceneObjects::DestroyAllButKept() {
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (!o->parentObject() && !o->kept_ && !o->destroyPending_) roots.push_back(o.get());
    for (GameObject* g : roots) DestroyNow(g);
    for (GameObject* g : pendingDestroy_)
        if (Resolve(g->slot(), g->generation()) == g && !g->kept_) DestroyNow(g);
    Sweep();
}

void SceneObjects::DestroyAll() {
    // Objects go before the engine's subsystems: their colliders and sources unhook there.
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (!o->parentObject()) roots.push_back(o.get());
    for (GameObject* g : roots) DestroyNow(g);
    Sweep();
}

}  // namespace eng
