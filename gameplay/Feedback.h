// The small things every rule does on the side: a sound by number, a haptic when the
// player has vibration on, and the level count that unlocks the helicopter's switches.
// The sound and the level facts stop with a contract when the scene lacks what they read.
#pragma once

namespace feedback {

void PlaySound(int index);
void MediumHaptic();
void HeavyHaptic();
// The level index being played and whether it is the tutorial, as the running level's
// record holds them; a level scene always has its loader, which opens the record.
int LevelPlayed();
bool IsTutorial();

}  // namespace feedback
