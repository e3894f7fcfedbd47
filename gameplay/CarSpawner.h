// A booth at the edge of the lot that holds a further row of cars. Whenever the place in
// front of its exit is clear, the next car grows out of the booth and slides to the exit
// point, where it can be tapped like any other car; a counter on the booth shows how many
// cars it still holds.
#pragma once
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace eng {
class Text;
}

// Which way the booth faces, and so where its exit ray starts and points.
enum class BoothType : int { Right = 0, Left = 1, Top = 2 };

class CarSpawner : public eng::Component {
public:
    // A car template: makes the car under `parent` with its tap component (Unit) switched
    // off, so that it cannot be tapped before it has arrived at the exit.
    using CarTemplate = std::function<eng::GameObject*(eng::GameObject* parent)>;

    BoothType boothType = BoothType::Right;
    float raycastDistance = 1.0f;
    std::vector<CarTemplate> AllSpwaningCar;
    eng::GameObject* CarHolder = nullptr;
    eng::GameObject* SpwaningPoint = nullptr;
    int TotalCar = 0;
    int TotalCarSpawned = 0;
    int ScoreVisual = 0;
    eng::Text* TotalCarLeft = nullptr;
    glm::vec3 Pos{0.0f};
    glm::vec3 direction{0.0f};
    bool CheckRayCastNull = false;  // a release is under way, or every car is out

    void Start() override;
    void Update() override;

    // Where the exit ray starts, from the booth's centre, for our booth model: just inside
    // the face the booth faces, at the height of a car's body. The booth's own collider,
    // which the ray starts inside, never blocks it.
    static glm::vec3 RayOffset(BoothType type);
    static glm::vec3 RayAxis(BoothType type);
    // Degrees about the vertical the released car faces while it slides out.
    static float SlideAngle(BoothType type);
    // How long a car takes to come out, seconds.
    static constexpr float kReleaseTime = 0.3f;

private:
    void Release(int index);
    eng::Routine Arrive(eng::Ref<eng::GameObject> car);
};
