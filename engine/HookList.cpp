/*
 * Keeps the list sorted by `order_` through binary search, and shifts the cursor of a running pass
 * so that Run stays on the same member.
 */
#include "engine/HookList.h"

#include <algorithm>

#include "engine/Component.h"

namespace eng {

std::size_t HookList::PositionOf(const Component* c) const {
    auto it = std::lower_bound(list_.begin(), list_.end(), c->order_,
                               [](const Component* m, std::uint64_t order) { return m->order_ < order; });
    return static_cast<std::size_t>(it - list_.begin());
}

void HookList::Place(Component* c, bool wanted) {
    bool& member = c->hooked_[which_];
    if (member == wanted) return;
    member = wanted;
    const std::size_t at = PositionOf(c);
    const long pos = static_cast<long>(at);
    if (wanted) {
        list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(at), c);
        // With the cursor at 2, an insert at 2 pushes the running member to 3; an unmoved cursor
        // would call it twice.
        if (cursor_ >= 0 && pos <= cursor_) ++cursor_;
    } else {
        list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(at));
        if (cursor_ >= 0 && pos <= cursor_) --cursor_;
    }
}

}  // namespace eng
