// The components of a type, found without looking at every component. For each type the
// game asks about (FindObjectsOfType<T>, FindObjectOfType<T>), a bucket lists the
// components that are a T, in creation order, each with its T pointer already cast. A
// bucket is filled by one walk over the components the first time its type is asked for,
// then kept exact: a new component joins every bucket its class matches (found once per
// class, by one cast per bucket), a removed one leaves at once or at the sweep at the end
// of its frame. Entries of destroyed components may linger until that sweep; callers
// filter by liveness as they would over the full list.
#pragma once
#include <cstddef>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace eng {

class Component;

class ComponentIndex {
public:
    struct Entry {
        Component* component;  // null once removed, until the sweep
        void* cast;            // the same object as the asked-for type
    };
    using Caster = void* (*)(Component*);

    // A small number for each asked-for type, the same in every engine of the process.
    template <class T>
    static std::size_t KeyOf() {
        static const std::size_t key = NewKey();
        return key;
    }
    template <class T>
    static void* CastTo(Component* c) {
        return dynamic_cast<T*>(c);
    }

    // The bucket of T; the first call fills it from `all` (creation order, nulls skipped).
    template <class T>
    const std::vector<Entry>& Of(const std::vector<Component*>& all) {
        return BucketFor(KeyOf<T>(), &CastTo<T>, all);
    }

    // A component made now (it is the last made: buckets stay in creation order).
    void Add(Component* c);
    // A component about to be freed before the sweep: it leaves its buckets now.
    void Remove(Component* c);
    // Drops the entries for which `dead` answers true, and the removed ones.
    template <class Dead>
    void Sweep(Dead dead) {
        for (Bucket* b : live_) {
            std::erase_if(b->entries, [&](const Entry& e) { return !e.component || dead(e.component); });
        }
    }
    std::size_t bucketCount() const { return live_.size(); }

private:
    struct Bucket {
        Caster cast = nullptr;
        std::vector<Entry> entries;
    };
    // The buckets a class belongs to, decided for the buckets made so far.
    struct ClassMatches {
        std::vector<Bucket*> buckets;
        std::size_t checked = 0;  // live_ entries looked at
    };

    static std::size_t NewKey();
    const std::vector<Entry>& BucketFor(std::size_t key, Caster cast, const std::vector<Component*>& all);
    const ClassMatches& MatchesOf(Component* c);

    std::vector<std::unique_ptr<Bucket>> buckets_;  // by key; null until asked for
    std::vector<Bucket*> live_;                     // the asked-for ones, in the order made
    std::unordered_map<std::type_index, ClassMatches> classes_;
};

}  // namespace eng
