// A mystery car: it hides its colour under a question mark and cannot be tapped until one
// of its sides is free. Every half second it looks left, right and forward; the first
// free side reveals it: the body takes its colour, the question mark goes, the car joins
// the level's list of cars in the lot and can be tapped. The checker then removes itself.
#pragma once
#include <array>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Effects.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "level/CarColor.h"

class RandomCarCheck : public eng::Component {
public:
    // One paint per colour, in the order of the car models' paint list (not the colour
    // order): MaterialIndexOf maps a colour to its entry.
    std::array<eng::Material, 9> ColorVarients{};
    float raycastDistance = 1.5f;  // length of each side probe, world units
    CarColor Random_carColor = CarColor::Red;
    glm::vec3 Pos{0.0f};           // where the last check looked from
    bool CheckAvalibleSpot = false;  // revealed: checks do nothing
    std::array<bool, 3> AllSideCheck{};  // left, right, forward found free
    eng::MeshRenderer* CarBody = nullptr;  // slot 2 shows the colour
    eng::GameObject* QuestionMark = nullptr;
    eng::ParticleSystem* ColorRevealEffect = nullptr;
    bool canCheckRandomCar = false;

    void Start() override;
    void Update() override;

    eng::Routine PathAvailableChecker();
    void ChangeColor();

    // The entry of ColorVarients that paints a colour; -1 for a value outside the nine.
    static int MaterialIndexOf(CarColor c);
    // Height of the probes over the car's position: through the middle of a car body,
    // so they meet other cars and booths but not the flat queue spots.
    static constexpr float kProbeHeight = 0.5f;
};
