// Objects and handles. Every scene object and every component is an `Object` with a slot
// in the engine's object table; a `Ref<T>` names that slot and its generation, so a
// reference to something destroyed reads empty instead of dangling. Lists that outlive
// their entries (waiting cars, cars in the lot) hold `Ref`s.
#pragma once
#include <cstdint>
#include <string>

#include "engine/Contract.h"

namespace eng {

class Engine;

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    std::uint32_t slot() const { return slot_; }
    std::uint32_t generation() const { return generation_; }
    // True once Destroy has been called; the object still answers until the end of the frame.
    bool destroyPending() const { return destroyPending_; }

private:
    friend class Engine;
    friend class SceneObjects;
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
    bool destroyPending_ = false;
};

// Resolves a slot and generation to the live object, or nullptr.
Object* ResolveObject(std::uint32_t slot, std::uint32_t generation);

// A non-owning reference that reads empty once its object is gone.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* obj) {  // NOLINT: implicit on purpose, as a plain pointer would be
        if (obj) {
            slot_ = obj->slot();
            generation_ = obj->generation();
        }
    }
    T* get() const {
        if (generation_ == 0) return nullptr;
        return static_cast<T*>(ResolveObject(slot_, generation_));
    }
    // Reaching through a reference promises that its object lives: test it (or get())
    // first where it may have died.
    T* operator->() const { return Live(); }
    T& operator*() const { return *Live(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return slot_ == o.slot_ && generation_ == o.generation_; }
    bool operator==(const T* o) const { return get() == o; }
    // True when the reference was set to something that has since died.
    bool stale() const { return generation_ != 0 && get() == nullptr; }
    void reset() { slot_ = 0; generation_ = 0; }

private:
    T* Live() const {
        T* t = get();
        TL_EXPECTS(t, "the object behind this reference is alive");
        return t;
    }

    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

}  // namespace eng
