// Draws the lot from above: lane and exit, lot and bays, queue spots, stops, trucks with
// their loaded slots, cars with heading and colour symbol, height as scale and shadow,
// and the effects that are playing. Input is a WorldView; output goes through a Painter.
#pragma once
#include <string>

#include "app/sdl/Painter.h"
#include "app/sdl/Palette.h"
#include "engine/Engine.h"
#include "scenes/GameView.h"

namespace app {

// What the view reads from the scene, drawn here.
using scenes::BoothView;
using scenes::BoxView;
using scenes::CarView;
using scenes::EffectView;
using scenes::Footprint;
using scenes::HandView;
using scenes::HeliView;
using scenes::LotView;
using scenes::SpotView;
using scenes::StopView;
using scenes::TruckView;
using scenes::WorldView;

class WorldRenderer {
public:
    WorldRenderer(Painter& p, const eng::Camera& cam);
    void Draw(const WorldView& w);

    // Parts, public for the legend and the checks.
    // `withShadow`: its shadow is drawn with it, as one picture (a car on the ground).
    void Car(const CarView& c, bool withShadow = false);
    void Truck(const TruckView& t);
    void Spot(const SpotView& s);
    void Stop(const StopView& s);
    void Helicopter(const HeliView& h, double time);
    void Effect(const EffectView& fx);
    void SymbolAt(Symbol s, glm::vec2 centre, float radius, Rgba ink);
    void QuestionMark(glm::vec2 centre, float radius, Rgba ink);
    void Crown(glm::vec2 centre, float halfWidth, Rgba ink);
    void Blocked(const CarView& c);
    void Booth(const BoothView& b);
    void Hand(const HandView& h, double time);
    // Whole numbers in bars, `height` canvas pixels tall, centred.
    void Digits(glm::vec2 centre, float height, const std::string& text, Rgba ink);
    // How long a mystery car takes to turn from grey into its colour, seconds.
    static constexpr float kRevealTime = 0.35f;

    glm::vec2 ToCanvas(glm::vec2 worldXZ) const;
    // A finger (or the mouse) went down at this world point: the car under it lights up,
    // `strength` 1 at the press fading to 0.
    void SetPress(glm::vec2 worldXZ, float strength) {
        press_ = worldXZ;
        pressStrength_ = strength;
    }
    float Scale() const { return k_; }  // canvas pixels per world unit, where the last thing was drawn

private:
    void Lane(const WorldView& w);
    void LaneGate(const WorldView& w);
    // The lane's middle Z, half width and the X span of its stops; false with no lane.
    bool LaneBand(const WorldView& w, float* z, float* halfWidth, float* minX, float* maxX) const;
    glm::vec2 ViewX(float z) const;
    // Takes the camera's scale where the next thing is drawn: a banded camera draws the
    // lot nearer than the lane.
    void At(glm::vec2 worldXZ) { k_ = cam_.ScaleAt(worldXZ); }
    void Road(const WorldView& w);
    void TrucksInTunnel(const WorldView& w, float left, float mouth, float z, float halfW);
    void Lot(const WorldView& w);
    // `moving`: its picture is found again by its look wherever it goes.
    void Shadow(const Footprint& f, float grow, Rgba ground, bool moving = false);
    struct ShadowShape {
        glm::vec2 at{0.0f}, half{0.0f}, off{0.0f};
        Rgba shade;
        std::uint64_t look = 0;  // every input of it, bit for bit
    };
    ShadowShape ShadowOf(const Footprint& f, float grow, Rgba ground);
    void CarBody(glm::vec2 centre, glm::vec2 half, float angle, Rgba body, bool vip);
    Painter& p_;
    eng::Camera cam_;
    float k_;
    double realTime_ = 0.0;  // of the view being drawn
    glm::vec2 press_{0.0f};
    float pressStrength_ = 0.0f;
};

// How far a queue spot's painted bay reaches past its collider, in world units.
constexpr float kSpotMargin = 0.22f;

// Height shows as size: an object this many units up is drawn this much larger.
float HeightScale(float y);

}  // namespace app
