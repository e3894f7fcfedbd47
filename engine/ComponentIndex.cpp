/*
 * Builds a bucket on the first request for its type, then lets Add and Remove update it through
 * matches cached per class. Both go through MatchesOf, which relies on live_ only ever growing at
 * its end. Until a bucket exists, they do nothing.
 */
#include "engine/ComponentIndex.h"

#include <algorithm>
#include <atomic>
#include <typeinfo>

#include "engine/Component.h"

namespace eng {

std::size_t ComponentIndex::NewKey() {
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

const std::vector<ComponentIndex::Entry>& ComponentIndex::BucketFor(std::size_t key, Caster cast,
                                                                     const std::vector<Component*>& all) {
    if (key < buckets_.size() && buckets_[key]) return buckets_[key]->entries;
    // Growth moves only the owning pointers, so Bucket addresses held in live_ stay valid.
    if (key >= buckets_.size()) buckets_.resize(key + 1);
    buckets_[key] = std::make_unique<Bucket>();
    Bucket& b = *buckets_[key];
    b.cast = cast;
    for (Component* c : all)
        if (c)
            if (void* t = cast(c)) b.entries.push_back({c, t});
    // Classes seen before learn of this bucket when their next component comes or goes.
    live_.push_back(&b);
    return b.entries;
}

const ComponentIndex::ClassMatches& ComponentIndex::MatchesOf(Component* c) {
    // Needs a whole object: inside a base destructor, typeid would name the base class.
    ClassMatches& m = classes_[std::type_index(typeid(*c))];
    // With checked at 2 and three live buckets, only the third is cast.
    for (; m.checked < live_.size(); ++m.checked)
        if (live_[m.checked]->cast(c)) m.buckets.push_back(live_[m.checked]);
    return m;
}

void ComponentIndex::Add(Component* c) {
    if (live_.empty()) return;
    for (Bucket* b : MatchesOf(c).buckets) b->entries.push_back({c, b->cast(c)});
}

void ComponentIndex::Remove(Component* c) {
    if (live_.empty()) return;
    // Blanking keeps the other entries in place and in order.
    for (Bucket* b : MatchesOf(c).buckets)
        for (Entry& e : b->entries)
            if (e.component == c) e.component = nullptr;
}

}  // namespace eng
