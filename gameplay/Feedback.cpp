/*
 * Passes each sound, haptic and level query on to the object or SDK that handles it, looking up
 * the scene instance afresh on each call.
 */
#include "gameplay/Feedback.h"

#include "flow/LoadLevel.h"
#include "sdk/Haptics.h"
#include "ui/sound_controller.h"

namespace feedback {

void PlaySound(int index) {
    if (sound_controller::instance) sound_controller::instance->playsound(index);
}

void MediumHaptic() { sdk::Haptics::MediumImpact(); }
void HeavyHaptic() { sdk::Haptics::HeavyImpact(); }

int LevelPlayed() { return LoadLevel::instance ? LoadLevel::instance->LevelPlayed : 0; }
bool IsTutorial() { return LoadLevel::instance && LoadLevel::instance->isTutorial; }

}  // namespace feedback
