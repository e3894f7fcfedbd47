/*
 * Plays one randomly chosen effect and ignores further requests for the next second, using
 * PartiPlayWait as the gate between RandomParti and PlayOne.
 */
#include "gameplay/RandomWrongParti.h"

#include "engine/Effects.h"
#include "engine/Statics.h"

void RandomWrongParti::Start() { PartiPlayWait = false; }

void RandomWrongParti::Update() {
    if (eng::Input::GetKeyDown('m')) RandomParti();
}

void RandomWrongParti::RandomParti() {
    if (PartiPlayWait) return;  // one effect at a time: a second failure in the same breath adds nothing
    StartCoroutine(PlayOne());
}

void RandomWrongParti::StopParti() {
    for (eng::ParticleSystem* p : AllParti)
        if (p) p->Stop();
}

eng::Routine RandomWrongParti::PlayOne() {
    RandomNumber = eng::Random::Range(0, 5);
    StopParti();
    // A short list or an empty slot plays nothing, yet the one-second wait still runs.
    if (static_cast<std::size_t>(RandomNumber) < AllParti.size() && AllParti[static_cast<std::size_t>(RandomNumber)])
        AllParti[static_cast<std::size_t>(RandomNumber)]->Play();
    PartiPlayWait = true;
    co_await eng::WaitForSeconds{1.0};
    PartiPlayWait = false;
}
