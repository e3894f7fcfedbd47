// One component of a kind for the whole run of a game. The first copy to wake registers itself and
// is kept across scene loads; any later copy (a scene loaded again that carries its own)
// takes its whole object down with it, so the services never run twice. `Instance()`
// always answers: the registered copy, else one found in the loaded scenes, else a bare
// one made on the spot (without the settings a scene would give it).
//
// T names itself for the on-demand object: `static constexpr const char* kSingletonName`.
#pragma once
#include <string>

#include "engine/Engine.h"
#include "engine/EngineLocal.h"
#include "engine/Object.h"

template <class T>
class GenericSingletonClass : public eng::Component {
public:
    static T* Instance() {
        if (T* live = Alive()) return live;
        if (T* found = eng::Engine::Current().FindObjectOfType<T>()) {
            instance.value() = found;
            return found;
        }
        eng::GameObject* obj = eng::Engine::Current().CreateObject(T::kSingletonName);
        T* made = obj->AddComponent<T>();  // its Awake registers it
        instance.value() = made;
        return made;
    }

    // The registered copy, or nullptr: never creates one.
    static T* Registered() { return Alive(); }

    void Awake() override {
        T* live = Alive();
        if (live && live != static_cast<T*>(this)) {
            duplicate_ = true;
            eng::Engine::Current().Destroy(gameObject());
            return;
        }
        instance.value() = static_cast<T*>(this);
        eng::Engine::Current().DontDestroyOnLoad(gameObject());
    }

protected:
    // True when this copy found another already registered; derived Awake stops then.
    bool isDuplicate() const { return duplicate_; }

private:
    static T* Alive() {
        if (!eng::Engine::CurrentOrNull()) return nullptr;
        T* t = instance.value().get();
        // An object on its way out is no survivor: a copy waking now may take over.
        if (!t || t->gameObject()->destroyPending()) return nullptr;
        return t;
    }
    // Kept in the engine: a handle names one engine's slots, and each game has its own.
    static inline eng::EngineLocal<eng::Ref<T>> instance;
    bool duplicate_ = false;
};
