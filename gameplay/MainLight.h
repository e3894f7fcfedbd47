// The scene's main light, as the game switches it: directional over the whole lot while
// playing, an area light while the player picks a car for the helicopter, so that the lot
// goes dim around the lit cars. The front end draws the lot by it.
#pragma once
#include "engine/Component.h"

enum class LightType { Directional, Area };

class MainLight : public eng::Component {
public:
    LightType type = LightType::Directional;
};
