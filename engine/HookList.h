// The components a frame calls Update (or LateUpdate) on: only the started, enabled ones
// on active objects whose class may have the hook of its own, kept in creation order. The
// engine tells the list whenever one of those facts changes for a component (Place), so a
// frame visits exactly what it calls and no component that sleeps on an inactive object.
// A change during a pass keeps the rule of a walk in creation order that checks each
// component as it comes to it: one that joins behind the running one is called in this
// pass, one that joins ahead of it is not, and one that leaves is not called.
#pragma once
#include <cstddef>
#include <vector>

namespace eng {

class Component;

class HookList {
public:
    // `which` names the component's flag that records its membership (0 Update, 1 LateUpdate).
    explicit HookList(int which) : which_(which) {}

    // Puts the component in (wanted) or takes it out; nothing when it already stands so.
    void Place(Component* c, bool wanted);
    // Calls `call` on each member in creation order, members changing on the way.
    template <class Call>
    void Run(Call call) {
        for (cursor_ = 0; cursor_ < static_cast<long>(list_.size()); ++cursor_) call(list_[static_cast<std::size_t>(cursor_)]);
        cursor_ = -1;
    }
    const std::vector<Component*>& members() const { return list_; }
    std::size_t size() const { return list_.size(); }

private:
    std::size_t PositionOf(const Component* c) const;

    int which_;
    std::vector<Component*> list_;  // creation order
    long cursor_ = -1;              // the member being called, -1 outside a pass
};

}  // namespace eng
