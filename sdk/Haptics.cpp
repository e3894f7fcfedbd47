#include "sdk/Haptics.h"

#include <utility>

#include "engine/Engine.h"

namespace sdk {

namespace {

struct HapticState {
    std::vector<HapticEvent> recorded;
    std::size_t drained = 0;
};

HapticState& State() {
    static HapticState state;
    static const bool registered = [] {
        // Each engine is a fresh run of the game: nothing felt yet.
        eng::Engine::RegisterStaticReset([] { State() = HapticState{}; });
        return true;
    }();
    (void)registered;
    return state;
}

void Record(HapticKind kind) {
    eng::Engine* e = eng::Engine::CurrentOrNull();
    State().recorded.push_back(HapticEvent{kind, e ? e->time().frameCount : 0});
}

}  // namespace

void Haptics::MediumImpact() { Record(HapticKind::Medium); }
void Haptics::HeavyImpact() { Record(HapticKind::Heavy); }

std::vector<HapticEvent> Haptics::Drain() {
    HapticState& s = State();
    std::vector<HapticEvent> out(s.recorded.begin() + static_cast<std::ptrdiff_t>(s.drained), s.recorded.end());
    s.drained = s.recorded.size();
    return out;
}

const std::vector<HapticEvent>& Haptics::Recorded() { return State().recorded; }

const char* HapticKindName(HapticKind kind) {
    switch (kind) {
        case HapticKind::Medium: return "medium";
        case HapticKind::Heavy: return "heavy";
    }
    return "?";
}

}  // namespace sdk
