/*
 * Reads and changes whole-number counts in the current engine's saved preferences. Every path goes
 * through Of, which turns whatever is stored into a usable int. Update and Add read and write
 * inside a single Change call, so the new count is worked out from the value that call sees.
 */
#include "core/SavedCount.h"

#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace savedcount {

int Of(std::string_view key, const std::optional<eng::PrefValue>& v, int def) {
    // Only a missing key gives `def`, and it is returned as passed, even when negative.
    if (!v) return def;
    const std::string k(key);
    if (const int* n = std::get_if<int>(&*v)) {
        if (*n >= 0) return *n;
        eng::Debug::LogWarning("saved " + k + " is " + std::to_string(*n) + ", below zero: read as 0");
        return 0;
    }
    // Text is cut to 40 bytes for the log. What remains must be a float: std::get throws for
    // another type, so a new kind of PrefValue needs its own branch.
    if (const std::string* s = std::get_if<std::string>(&*v))
        eng::Debug::LogWarning("saved " + k + " is the text \"" + s->substr(0, 40) + "\", not a count: read as 0");
    else
        eng::Debug::LogWarning("saved " + k + " is the fraction " + std::to_string(std::get<float>(*v)) + ", not a count: read as 0");
    return 0;
}

int Read(std::string_view key, int def) { return Of(key, eng::Engine::Current().prefs().Get(std::string(key)), def); }

std::optional<int> Update(std::string_view key, int def, const std::function<std::optional<int>(int)>& step) {
    const std::string k(key);
    std::optional<int> stored;
    eng::Engine::Current().prefs().Change([&](eng::PrefEdit& e) {
        stored = step(Of(key, e.Get(k), def));
        if (stored) e.SetInt(k, *stored);
    });
    return stored;
}

namespace {
int Sum(int count, int delta) {
    // Added in 64 bits because the int sum could overflow: 2147483647 + 1 comes back as
    // 2147483647, and 3 - 5 as 0.
    const std::int64_t s = static_cast<std::int64_t>(count) + delta;
    if (s > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return s < 0 ? 0 : static_cast<int>(s);
}
}  // namespace

int Add(eng::PrefEdit& edit, std::string_view key, int delta, int def) {
    const std::string k(key);
    const int n = Sum(Of(key, edit.Get(k), def), delta);
    edit.SetInt(k, n);
    return n;
}

int Add(std::string_view key, int delta, int def) {
    int n = 0;
    eng::Engine::Current().prefs().Change([&](eng::PrefEdit& e) { n = Add(e, key, delta, def); });
    return n;
}

}  // namespace savedcount
