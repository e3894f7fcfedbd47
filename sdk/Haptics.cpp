/*
 * Logs vibration requests per engine with their frame and lets a reader take the new part of the
 * log without shortening it.
 */
#include "sdk/Haptics.h"

#include <utility>

#include "engine/Engine.h"
#include "engine/EngineLocal.h"

namespace sdk {

namespace {

struct HapticState {
    std::vector<HapticEvent> recorded;
    // Index into recorded of the first event not yet handed out; the list only grows, so it stays
    // in range.
    std::size_t drained = 0;
};

// What one game has felt: each engine starts with nothing.
eng::EngineLocal<HapticState> g_state;
HapticState& State() { return g_state.value(); }

void Record(HapticKind kind) {
    eng::Engine* e = eng::Engine::CurrentOrNull();
    if (!e) return;  // no game is running: nobody holds the phone
    State().recorded.push_back(HapticEvent{kind, e->time().frameCount});
}

}  // namespace

void Haptics::MediumImpact() { Record(HapticKind::Medium); }
void Haptics::HeavyImpact() { Record(HapticKind::Heavy); }

// With five events and drained at 3, this returns the last two and sets drained to 5; calling
// again at once gives an empty list.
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
