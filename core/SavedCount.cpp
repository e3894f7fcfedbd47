/*
 * Looks a key up in the current engine's preferences and sorts the result by its stored type.
 * Nothing is written back, so a bad value warns again at the next read.
 */
#include "core/SavedCount.h"

#include <string>
#include <variant>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace savedcount {

int Read(std::string_view key, int def) {
    const std::string k(key);
    std::optional<eng::PrefValue> v = eng::Engine::Current().prefs().Get(k);
    // The default answers for a missing key alone: with def 5, a stored -3 still gives 0.
    if (!v) return def;
    if (const int* n = std::get_if<int>(&*v)) {
        if (*n >= 0) return *n;
        eng::Debug::LogWarning("saved " + k + " is " + std::to_string(*n) + ", below zero: read as 0");
        return 0;
    }
    if (const std::string* s = std::get_if<std::string>(&*v))
        eng::Debug::LogWarning("saved " + k + " is the text \"" + s->substr(0, 40) + "\", not a count: read as 0");
    else
        eng::Debug::LogWarning("saved " + k + " is the fraction " + std::to_string(std::get<float>(*v)) + ", not a count: read as 0");
    return 0;
}

}  // namespace savedcount
