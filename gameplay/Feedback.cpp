#include "gameplay/Feedback.h"

#include "engine/Contract.h"
#include "flow/LoadLevel.h"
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
    TL_EXPECTS(LoadLevel::instance, "the level scene has its loader");
    return LoadLevel::instance->LevelPlayed;
}
bool IsTutorial() {
    TL_EXPECTS(LoadLevel::instance, "the level scene has its loader");
    return LoadLevel::instance->isTutorial;
}

}  // namespace feedback
