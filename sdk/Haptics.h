// The haptics layer: a short vibration of two strengths. There is no motor here; each
// request is written down with the frame it came in, so the front end can turn it into
// a camera shake and tests can see exactly what was felt and when.
#pragma once
#include <cstdint>
#include <vector>

namespace sdk {

enum class HapticKind { Medium, Heavy };

struct HapticEvent {
    HapticKind kind;
    std::int64_t frame;  // the engine's frame count at the request; 0 with no engine
};

struct Haptics {
    static void MediumImpact();
    static void HeavyImpact();

    // Everything requested since the last Drain (the front end takes them once per frame).
    static std::vector<HapticEvent> Drain();
    // Everything requested since the engine started, drained or not.
    static const std::vector<HapticEvent>& Recorded();
};

const char* HapticKindName(HapticKind kind);

}  // namespace sdk
