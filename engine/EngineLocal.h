// State that belongs to one game, declared where the game declares it (a static field,
// a file-scope value) but kept in the engine that runs the game. Every engine has its
// own copy, made on first use and ended with the engine, so a new engine starts clean
// and two engines in one process never see each other's.
//
// SceneInstance<T> is the one component of a kind in the running scene, read as the
// plain pointer it stands for: `X::instance = this`, `X::instance->field`,
// `if (X::instance)`. EngineLocal<T> is any other value of one game.
//
// Both resolve through Engine::Current(): the engine in a frame, or the one a host made
// current (EngineScope). Reading with no engine alive gives nothing (null, or asserts
// for EngineLocal); writing needs an engine.
#pragma once
#include <atomic>
#include <cstddef>

#include "engine/Contract.h"
#include "engine/Engine.h"

namespace eng {

namespace detail {
std::size_t NewEngineSlot();

// Slots are handed out on first use, so a declaration needs no dynamic initialisation
// and can be used from any other static's initialiser. Stored plus one: 0 is "not yet".
class EngineSlot {
public:
    constexpr EngineSlot() = default;
    std::size_t get() const {
        std::size_t v = id_.load(std::memory_order_acquire);
        if (v) return v - 1;
        std::size_t expected = 0;
        std::size_t fresh = NewEngineSlot() + 1;
        if (id_.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return fresh - 1;
        return expected - 1;  // another thread won; the fresh number stays unused
    }

private:
    mutable std::atomic<std::size_t> id_{0};
};
}  // namespace detail

template <class T>
class SceneInstance {
public:
    constexpr SceneInstance() = default;
    SceneInstance(const SceneInstance&) = delete;
    SceneInstance& operator=(const SceneInstance&) = delete;

    T* get() const {
        Engine* e = Engine::CurrentOrNull();
        return e ? static_cast<T*>(e->InstanceAt(slot_.get())) : nullptr;
    }
    operator T*() const { return get(); }
    T* operator->() const {
        T* t = get();
        TL_EXPECTS(t, "the running scene has this component (test it first where it may be missing)");
        return t;
    }
    SceneInstance& operator=(T* t) {
        Engine::Current().InstanceSlot(slot_.get()) = t;
        return *this;
    }

private:
    detail::EngineSlot slot_;
};

template <class T>
class EngineLocal {
public:
    constexpr EngineLocal() = default;
    // Each engine's value starts as `initial()` makes it: `EngineLocal<int> v{[] { return 1; }};`.
    constexpr explicit EngineLocal(T (*initial)()) : initial_(initial) {}
    EngineLocal(const EngineLocal&) = delete;
    EngineLocal& operator=(const EngineLocal&) = delete;

    T& value() const { return Engine::Current().template Local<T>(slot_.get(), initial_); }
    T* operator->() const { return &value(); }
    operator T&() const { return value(); }
    EngineLocal& operator=(const T& v) {
        value() = v;
        return *this;
    }

private:
    detail::EngineSlot slot_;
    T (*initial_)() = nullptr;
};

}  // namespace eng
