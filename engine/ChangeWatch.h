// Whether anything a player can see may have changed since the last look, told by the
// engine without a picture being built: the engine's happenings (Engine::activity: taps,
// spawns, panels opening, routines, timed calls, tweens, scene loads, posted work), the
// transforms' pose generation (an object moved, turned, scaled or re-parented), and what
// a per-frame handler can change with no happening the engine sees, compared value by
// value with the last look: each widget's place, colour, text, picture, fill and pressed
// look, each slider's value, each effect and clip started, and the camera. A window at
// rest asks after its steps and draws nothing while the answer is no.
//
// What it cannot see is the game's own fields that its components read when the picture
// is made (a truck's loaded places, a car's highlight): those change in its handlers,
// routines and timed calls, almost always with one of the happenings above; a host that
// must never miss one also compares its picture now and then.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

class Engine;

class ChangeWatch {
public:
    // True when something may have changed since the last call; the first call says yes.
    bool Changed(Engine& e);

private:
    std::uint64_t activity_ = 0;
    bool looked_ = false;
    std::vector<std::byte> last_, now_;  // the values compared, packed one after the other
};

}  // namespace eng
