/*
 * Forwards sounds, haptics and level facts to the objects that own them, so gameplay code needs no
 * access to those.
 */
#include "gameplay/Feedback.h"

#include "engine/Contract.h"
#include "core/RunningLevel.h"
#include "sdk/Haptics.h"
#include "ui/sound_controller.h"

namespace feedback {

void PlaySound(int index) {
    TL_EXPECTS(sound_controller::instance, "the scene has its sounds");
    sound_controller::instance->playsound(index);
}

void MediumHaptic() { sdk::Haptics::MediumImpact(); }
void HeavyHaptic() { sdk::Haptics::HeavyImpact(); }

int LevelPlayed() {
    // Checked first, so a level number is never read from a record that is not open.
    TL_EXPECTS(RunningLevel::Get().open(), "the level scene has its loader");
    return RunningLevel::Get().levelPlayed();
}
bool IsTutorial() {
    TL_EXPECTS(RunningLevel::Get().open(), "the level scene has its loader");
    return RunningLevel::Get().tutorial();
}

}  // namespace feedback
