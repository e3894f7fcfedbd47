// Ends a level that can no longer move. Booked queue spots and the cars left in the lot
// can close every way out: cars remain and spots are free, yet no tap does anything, and
// without this the player would stare at a lot that never ends. Once the level has been
// at rest for a while (no car drives, no truck change is under way, no path request
// waits, no panel is up) the watch asks the path search, car by car, whether the car
// could reach where a tap would send it; when none can, it brings up the level-failed
// panel as a full queue does, with its retry. A car the tutorial hand holds back takes no
// tap, so it cannot move either. A lot where no tap moves a car is not stuck while the
// helicopter can still lift one: unlocked, a car of the truck's colour with a place left,
// and a charge saved or a rewarded ad ready to grant one. That hope is looked at again
// whenever it changes (a charge spent or granted, an ad loaded or gone).
//
// It looks once per state of rest, on a grid of its own, so the cars' grid and the log
// stay as they were.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/EngineLocal.h"

class SoftlockWatch : public eng::Component {
public:
    static eng::SceneInstance<SoftlockWatch> instance;

    // How long the lot must have been still before it is judged: longer than the rules'
    // own pauses between moves (0.8 s between queue passes, 0.7 s queue-full check).
    static constexpr float kQuietSeconds = 2.0f;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    // Whether any car still in the lot could find its way where a tap would send it.
    bool AnyCarCanMove();
    // Whether the helicopter could still lift a car now: 0 no; else what makes it
    // possible (1 a saved charge, 2 a rewarded ad ready for one), so a change is seen.
    int LiftHope() const;

private:
    bool AtRest();
    // Whether the cars stand elsewhere than at the last look, or are more or fewer; the
    // positions are written down for the next look.
    bool CarsMoved();

    struct CarAt {
        std::uint64_t key;  // slot and generation of the car's Unit
        glm::vec3 position;
    };
    std::vector<CarAt> last_;  // creation order, as the engine lists the cars
    std::uint64_t lookedAt_ = 0;  // the pose generation at the last look
    float quiet_ = 0.0f;
    bool judged_ = false;  // this state of rest has been looked at
    int hopeJudged_ = 0;   // the helicopter's hope it was left to, when it was
};
