/*
 * Starts the win confetti on request, if one is assigned.
 */
#include "gameplay/GameManager.h"

#include "engine/Effects.h"

void GameManager::PlayWinParticle() {
    if (winConfetti) winConfetti->Play();
}
