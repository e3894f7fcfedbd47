// dynamic_cast<T*> of a component, remembering what each class of component gave: whether
// a class is a T, and where in an object of it the T lies, is the same for every object of
// that class. GetComponent asks this of every component of an object it looks through, and
// a failing dynamic_cast walks the class's bases each time; here that walk happens once
// per class, after which a look is a compare of type identities.
#pragma once
#include <cstddef>
#include <limits>
#include <typeinfo>
#include <vector>

namespace eng {

template <class T, class Base>
T* ComponentCast(Base* c) {
    if (!c) return nullptr;
    struct Seen {
        const std::type_info* type;
        std::ptrdiff_t offset;  // from the Base to its T; kNotA when the class is no T
    };
    constexpr std::ptrdiff_t kNotA = std::numeric_limits<std::ptrdiff_t>::min();
    // A type has one type_info object, or several when shared libraries each hold one;
    // each is remembered on its own, so a look never mixes two types.
    thread_local std::vector<Seen> seen;
    const std::type_info* type = &typeid(*c);
    for (const Seen& s : seen)
        if (s.type == type)
            return s.offset == kNotA ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + s.offset);
    T* t = dynamic_cast<T*>(c);
    seen.push_back({type, t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : kNotA});
    return t;
}

}  // namespace eng
