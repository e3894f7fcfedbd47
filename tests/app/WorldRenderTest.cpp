// The top-down picture, checked on scenes built here: every car shows its paint at its
// centre wherever it stands and however it is turned, the nine symbols differ, trucks
// show their loaded slots, queue spots show booked or free, height makes things larger,
// and the canvas fits any window with bars.
#ifdef TRUCKLOAD_HAS_SDL
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "app/sdl/Painter.h"
#include "app/sdl/Palette.h"
#include "app/sdl/Screenshot.h"
#include "app/sdl/Window.h"
#include "app/sdl/WorldRenderer.h"
#include "scenes/WorldView.h"
#include "engine/Engine.h"
#include "engine/Physics.h"
#include "engine/Effects.h"
#include "gameplay/CarSpawner.h"
#include "gameplay/ChopperScript.h"
#include "gameplay/MainTruck.h"
#include "gameplay/QueueSpotChecker.h"
#include "gameplay/RandomWrongParti.h"
#include "gameplay/TutorialController.h"
#include "gameplay/Unit.h"
#include "gameplay/VipTruckScript.h"
#include "tests/app/PictureTestUtil.h"

namespace world_render_test {

namespace {

using picture_test::Near;
using picture_test::Picture;
using picture_test::Show;

class WorldPicture : public ::testing::Test {
protected:
    eng::Engine engine;

    eng::GameObject* Car(const std::string& name, CarColor color, glm::vec2 xz, float yawDeg, float y = 0.0f) {
        eng::GameObject* g = engine.CreateObject(name);
        g->transform.setLocalPosition({xz.x, y, xz.y});
        g->transform.setLocalRotation(eng::EulerDegrees({0.0f, yawDeg, 0.0f}));
        auto* box = g->AddComponent<eng::BoxCollider>();
        box->setSize({0.9f, 1.0f, 1.9f});
        box->setCenter({0.0f, 0.5f, 0.0f});
        g->AddComponent<Unit>()->carColor = color;
        return g;
    }
    eng::GameObject* Truck(const std::string& name, CarColor color, glm::vec2 xz) {
        eng::GameObject* g = engine.CreateObject(name);
        g->transform.setLocalPosition({xz.x, 0.0f, xz.y});
        auto* box = g->AddComponent<eng::BoxCollider>();
        box->setSize({5.6f, 2.0f, 2.4f});
        auto* mt = g->AddComponent<MainTruck>();
        mt->BusColor = color;
        for (int i = 0; i < 3; ++i) {
            eng::GameObject* slot = engine.CreateObject(name + "_slot" + std::to_string(i), g);
            slot->SetActive(false);
            mt->AllSmallCars[static_cast<std::size_t>(i)] = slot;
        }
        return g;
    }
    eng::GameObject* Spot(const std::string& name, glm::vec2 xz, bool booked) {
        eng::GameObject* g = engine.CreateObject(name);
        g->transform.setLocalPosition({xz.x, 0.0f, xz.y});
        auto* box = g->AddComponent<eng::BoxCollider>();
        box->setSize({1.9f, 0.1f, 1.9f});
        g->AddComponent<QueueSpotChecker>()->SpotState = booked ? CurrentState::Filled : CurrentState::Available;
        return g;
    }

    Picture Render(int w, int h) {
        auto drawn = app::RenderToSurface(engine, w, h, nullptr);
        EXPECT_TRUE(drawn) << drawn.error();
        Picture p(drawn.value_or(nullptr));
        return p;
    }
    // The pixel under a world point in a picture of w x h.
    static glm::ivec2 PixelOf(eng::Engine& e, glm::vec2 xz, int w, int h) {
        glm::vec2 canvas = e.camera().WorldToScreen({xz.x, 0.0f, xz.y});
        glm::vec2 px = app::Fit::For(w, h).ToPixels(canvas);
        return {static_cast<int>(std::floor(px.x)), static_cast<int>(std::floor(px.y))};
    }
    app::Pixel At(SDL_Surface* s, glm::vec2 xz) {
        glm::ivec2 p = PixelOf(engine, xz, s->w, s->h);
        return app::PixelAt(s, p.x, p.y);
    }
    // Pixels of one paint inside a world box.
    int CountNear(SDL_Surface* s, glm::vec2 mn, glm::vec2 mx, app::Rgba c) {
        glm::ivec2 a = PixelOf(engine, mn, s->w, s->h), b = PixelOf(engine, mx, s->w, s->h);
        int n = 0;
        for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y)
            for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x)
                if (Near(app::PixelAt(s, x, y), c)) ++n;
        return n;
    }
};

TEST_F(WorldPicture, EveryCarShowsItsPaintAtItsCentreAtAnyHeadingAndSize) {
    const float yaws[] = {0.0f, 90.0f, 45.0f, 180.0f, -30.0f, 270.0f, 10.0f, 135.0f, 60.0f};
    std::vector<glm::vec2> where;
    for (int c = 0; c < app::kColorCount; ++c) {
        glm::vec2 xz{-8.0f + 4.0f * static_cast<float>(c % 5), -6.0f + 5.0f * static_cast<float>(c / 5)};
        Car("Car_" + std::to_string(c), static_cast<CarColor>(c), xz, yaws[c]);
        where.push_back(xz);
    }
    for (auto [w, h] : {std::pair{1080, 2400}, std::pair{540, 1200}, std::pair{1000, 1000}, std::pair{720, 2000}}) {
        Picture pic = Render(w, h);
        ASSERT_TRUE(pic);
        for (int c = 0; c < app::kColorCount; ++c) {
            app::Pixel p = At(pic.get(), where[static_cast<std::size_t>(c)]);
            EXPECT_TRUE(Near(p, app::BodyColor(c))) << "colour " << c << " at " << w << "x" << h << " shows " << Show(p);
        }
    }
}

TEST_F(WorldPicture, MysteryCarsAreGreyAndVipCarsKeepTheirPaintInsideAGoldRim) {
    eng::GameObject* mystery = Car("Mystery", CarColor::Red, {-3.0f, 0.0f}, 0.0f);
    mystery->GetComponent<Unit>()->isRandomCar = true;
    eng::GameObject* vip = Car("Vip", CarColor::Blue, {3.0f, 0.0f}, 0.0f);
    vip->GetComponent<Unit>()->VipCar = true;
    Picture pic = Render(1080, 2400);
    ASSERT_TRUE(pic);
    EXPECT_TRUE(Near(At(pic.get(), {-3.0f, 0.0f}), app::kMysteryBody)) << Show(At(pic.get(), {-3.0f, 0.0f}));
    EXPECT_EQ(CountNear(pic.get(), {-3.5f, -1.0f}, {-2.5f, 1.0f}, app::BodyColor(0)), 0) << "a mystery car shows no red";
    EXPECT_TRUE(Near(At(pic.get(), {3.0f, 0.0f}), app::BodyColor(1)));
    EXPECT_GT(CountNear(pic.get(), {2.3f, -1.3f}, {3.7f, 1.3f}, app::kGold), 40);
}

// A mystery car that has just shown its colour turns from grey into it while its reveal
// effect plays.
TEST_F(WorldPicture, ARevealedCarTurnsFromGreyIntoItsPaint) {
    eng::GameObject* car = Car("Revealed", CarColor::Green, {0.0f, 0.0f}, 0.0f);
    auto* reveal = engine.CreateObject("ColorRevealEffect", car)->AddComponent<eng::ParticleSystem>();
    reveal->kind = "reveal";
    reveal->duration = 0.4f;
    reveal->Play();
    Picture start = Render(1080, 2400);
    ASSERT_TRUE(start);
    EXPECT_TRUE(Near(At(start.get(), {0.0f, 0.0f}), app::kMysteryBody)) << Show(At(start.get(), {0.0f, 0.0f}));
    for (int i = 0; i < 22; ++i) engine.Step(1.0 / 60.0);  // past the turn, the effect still playing
    ASSERT_TRUE(reveal->isPlaying());
    Picture end = Render(1080, 2400);
    EXPECT_TRUE(Near(At(end.get(), {0.0f, 0.0f}), app::BodyColor(2))) << Show(At(end.get(), {0.0f, 0.0f}));
}

// A booth shows how many cars it still holds; an empty one shows a grey 0.
TEST_F(WorldPicture, ABoothShowsItsCounter) {
    eng::GameObject* booth = engine.CreateObject("Booth");
    auto* box = booth->AddComponent<eng::BoxCollider>();
    box->setSize({1.9f, 1.5f, 1.9f});
    auto* spawner = booth->AddComponent<CarSpawner>();
    const app::Rgba lit{255, 226, 90, 255};
    spawner->ScoreVisual = 8;
    Picture full = Render(1080, 2400);
    ASSERT_TRUE(full);
    int eight = CountNear(full.get(), {-0.9f, -0.9f}, {0.9f, 0.9f}, lit);
    spawner->ScoreVisual = 1;
    int one = CountNear(Render(1080, 2400).get(), {-0.9f, -0.9f}, {0.9f, 0.9f}, lit);
    EXPECT_GT(one, 20);
    EXPECT_GT(eight, 2 * one) << "an 8 lights more bars than a 1";
    spawner->ScoreVisual = 0;
    EXPECT_EQ(CountNear(Render(1080, 2400).get(), {-0.9f, -0.9f}, {0.9f, 0.9f}, lit), 0);
}

// The tutorial hand floats over the car it points at, and is gone while it is hidden.
TEST_F(WorldPicture, TheTutorialHandPointsAtItsCar) {
    Car("Pointed", CarColor::Blue, {0.0f, 0.0f}, 0.0f);
    auto* tutorial = engine.CreateObject("TutorialController")->AddComponent<TutorialController>();
    tutorial->HandIndicator = engine.CreateObject("HandIndicator");
    tutorial->HandIndicator->transform.setLocalPosition({0.0f, 3.29f, 0.0f});
    const app::Rgba skin{255, 214, 170, 255};
    Picture shown = Render(1080, 2400);
    ASSERT_TRUE(shown);
    EXPECT_GT(CountNear(shown.get(), {-1.0f, 0.0f}, {2.0f, 4.0f}, skin), 200);
    tutorial->HandIndicator->SetActive(false);
    EXPECT_EQ(CountNear(Render(1080, 2400).get(), {-1.0f, 0.0f}, {2.0f, 4.0f}, skin), 0);
}

// Each colour's symbol, cut out of a close-up of its car, as a set of ink pixels.
TEST_F(WorldPicture, TheNineSymbolsCanBeToldApartByShape) {
    engine.camera().worldHeight = 6.0f;  // close up: one car fills the view
    eng::GameObject* car = Car("Car", CarColor::Red, {0.0f, 0.0f}, 90.0f);
    std::vector<std::set<std::pair<int, int>>> masks;
    for (int c = 0; c < app::kColorCount; ++c) {
        car->GetComponent<Unit>()->carColor = static_cast<CarColor>(c);
        Picture pic = Render(540, 1200);
        ASSERT_TRUE(pic);
        std::set<std::pair<int, int>> ink;
        for (int y = 0; y < pic->h; ++y)
            for (int x = 0; x < pic->w; ++x)
                if (Near(app::PixelAt(pic.get(), x, y), app::SymbolInk(c), 2)) ink.insert({x, y});
        // Glass and lamps are not ink; only a symbol-sized blob remains.
        EXPECT_GT(ink.size(), 150u) << "colour " << c << " shows no symbol";
        masks.push_back(ink);
    }
    for (int a = 0; a < app::kColorCount; ++a)
        for (int b = a + 1; b < app::kColorCount; ++b) {
            std::size_t both = 0;
            for (auto& p : masks[static_cast<std::size_t>(a)]) both += masks[static_cast<std::size_t>(b)].count(p);
            std::size_t either = masks[static_cast<std::size_t>(a)].size() + masks[static_cast<std::size_t>(b)].size() - both;
            EXPECT_LT(static_cast<double>(both) / static_cast<double>(either), 0.8) << "colours " << a << " and " << b << " look alike";
        }
}

TEST_F(WorldPicture, ATruckShowsItsPaintAndFillsOneSlotPerLoadedCar) {
    eng::GameObject* truck = Truck("Truck", CarColor::Green, {0.0f, 10.0f});
    auto* mt = truck->GetComponent<MainTruck>();
    const app::Rgba green = app::BodyColor(2);
    std::vector<int> painted;
    for (int loaded = 0; loaded <= 3; ++loaded) {
        for (int i = 0; i < 3; ++i) mt->AllSmallCars[static_cast<std::size_t>(i)]->SetActive(i < loaded);
        Picture pic = Render(1080, 2400);
        ASSERT_TRUE(pic);
        painted.push_back(CountNear(pic.get(), {-2.8f, 8.8f}, {2.8f, 11.2f}, green));
        // The cab leads towards +X, where trucks drive off.
        EXPECT_TRUE(Near(At(pic.get(), {2.4f, 11.0f}), green)) << Show(At(pic.get(), {2.4f, 11.0f}));
    }
    EXPECT_GT(painted[0], 1500) << "an empty truck still shows its paint";
    for (int i = 1; i <= 3; ++i) EXPECT_GT(painted[static_cast<std::size_t>(i)], painted[static_cast<std::size_t>(i - 1)] + 100) << "slot " << i;
}

// A VIP truck with one VIP place and two ordinary ones shows gold on one free place
// only, the one nearest the cab, and none once its VIP car has come.
TEST_F(WorldPicture, AVipTruckShowsWhichOfItsPlacesAreForVipCars) {
    eng::GameObject* truck = Truck("Truck", CarColor::Blue, {0.0f, 10.0f});
    auto* mt = truck->GetComponent<MainTruck>();
    for (int i = 0; i < 3; ++i) {
        eng::GameObject* slot = engine.CreateObject("Truck_vip" + std::to_string(i), truck);
        slot->SetActive(false);
        mt->VipSmallCars[static_cast<std::size_t>(i)] = slot;
    }
    auto* vip = truck->AddComponent<VipTruckScript>();
    vip->TotalVipCar = 1;
    vip->TotalNormalCar = 2;
    // The bed runs from the tail (-X) towards the cab; its three places in order.
    auto goldIn = [&](SDL_Surface* pic, int place) {
        const float x = -1.92f + 1.36f * static_cast<float>(place);
        return CountNear(pic, {x - 0.4f, 9.6f}, {x + 0.4f, 10.4f}, app::kGold);
    };
    struct Stage {
        const char* what;
        int ordinaryIn, vipIn;
        std::array<bool, 3> goldWanted;
    };
    const Stage stages[] = {{"empty", 0, 0, {false, false, true}},
                            {"one ordinary car in", 1, 0, {false, false, true}},
                            {"the VIP car in", 1, 1, {false, false, false}}};
    for (const Stage& st : stages) {
        for (int i = 0; i < 3; ++i) {
            mt->AllSmallCars[static_cast<std::size_t>(i)]->SetActive(i < st.ordinaryIn);
            mt->VipSmallCars[static_cast<std::size_t>(i)]->SetActive(i >= st.ordinaryIn && i < st.ordinaryIn + st.vipIn);
        }
        rules::TruckFill fill = mt->Fill();
        fill.vipReceived = st.vipIn;
        fill.normalReceived = st.ordinaryIn;
        mt->SetFill(fill);
        Picture pic = Render(1080, 2400);
        ASSERT_TRUE(pic);
        for (int place = 0; place < 3; ++place) {
            // a loaded VIP car wears gold of its own; only free places are asked about
            if (place < st.ordinaryIn + st.vipIn) continue;
            const int gold = goldIn(pic.get(), place);
            if (st.goldWanted[static_cast<std::size_t>(place)])
                EXPECT_GT(gold, 150) << st.what << ": place " << place << " is kept for a VIP car";
            else
                EXPECT_LT(gold, 20) << st.what << ": place " << place << " is an ordinary one";
        }
    }
}

// A car that cannot move is unmistakable while its wrong-move clip plays: a red outline
// and a no-entry sign over it, drawn above its neighbours, and the wrong-move effect
// plays at the car, not wherever its holder stands; all gone once the clip is over.
TEST_F(WorldPicture, ABlockedCarIsMarkedRedWithTheWrongMoveEffectOnIt) {
    for (int i = -1; i <= 1; ++i) Car("Side" + std::to_string(i), CarColor::Blue, {static_cast<float>(i) * 1.1f, 0.0f}, 0.0f);
    eng::GameObject* stuck = Car("Stuck", CarColor::Green, {0.0f, -2.1f}, 0.0f);
    auto* clip = stuck->AddComponent<eng::Animation>();
    clip->clips = {"CarWrongAni"};
    eng::GameObject* holder = engine.CreateObject("RandomWrongParti");
    holder->transform.setLocalPosition({12.0f, 0.0f, 12.0f});
    holder->AddComponent<RandomWrongParti>();
    eng::GameObject* fxObject = engine.CreateObject("WrongParti_1", holder);
    auto* fx = fxObject->AddComponent<eng::ParticleSystem>();
    fx->kind = "oops";
    fx->duration = 1.0f;
    const app::Rgba red{230, 40, 40, 255};
    Picture before = Render(540, 1200);
    ASSERT_TRUE(before);
    const int redBefore = CountNear(before.get(), {-1.6f, -4.0f}, {1.6f, 0.5f}, red);
    clip->Play("CarWrongAni");
    fx->Play();
    engine.Step(0.05);
    Picture during = Render(540, 1200);
    ASSERT_TRUE(during);
    EXPECT_GT(CountNear(during.get(), {-1.6f, -4.0f}, {1.6f, 0.5f}, red), redBefore + 150) << "red outline and sign";
    scenes::WorldView view = scenes::CaptureWorld(engine);
    bool effectAtCar = false;
    for (const scenes::EffectView& e : view.effects) effectAtCar = effectAtCar || glm::length(e.pos - glm::vec2(0.0f, -2.1f)) < 0.01f;
    EXPECT_TRUE(effectAtCar) << "the wrong-move effect plays at the car";
    engine.Step(1.0);
    Picture after = Render(540, 1200);
    EXPECT_EQ(CountNear(after.get(), {-1.6f, -4.0f}, {1.6f, 0.5f}, red), redBefore);
}

// A car waiting on a queue spot stands inside the spot's painted outline: no paint of it
// beyond the outline, on any side.
TEST_F(WorldPicture, AWaitingCarStaysInsideItsSpotOutline) {
    Spot("Spot", {0.0f, 5.0f}, true);
    Car("Waiting", CarColor::Red, {0.0f, 5.0f}, 0.0f);
    Picture pic = Render(1080, 2400);
    ASSERT_TRUE(pic);
    const app::Rgba red = app::BodyColor(0);
    ASSERT_GT(CountNear(pic.get(), {-1.0f, 4.0f}, {1.0f, 6.0f}, red), 500);
    // Walking in from outside along columns through the body and the wheels, and rows
    // through the body: the spot's outline comes before any of the car.
    auto isCar = [&](app::Pixel p) {
        return Near(p, red, 40) || (p.r < 40 && p.g < 40 && p.b < 45) || (p.r > 240 && p.g > 230 && p.b < 210);
    };
    auto outlineFirst = [&](glm::vec2 from, glm::vec2 to) {
        glm::ivec2 a = PixelOf(engine, from, pic->w, pic->h), b = PixelOf(engine, to, pic->w, pic->h);
        const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
        for (int i = 0; i <= steps; ++i) {
            const int x = a.x + (b.x - a.x) * i / std::max(1, steps), y = a.y + (b.y - a.y) * i / std::max(1, steps);
            app::Pixel p = app::PixelAt(pic.get(), x, y);
            if (Near(p, app::kPaint, 12)) return true;
            if (isCar(p)) return false;
        }
        return false;
    };
    for (float x : {-0.42f, 0.0f, 0.42f}) {
        EXPECT_TRUE(outlineFirst({x, 8.0f}, {x, 5.0f})) << "from above at x " << x;
        EXPECT_TRUE(outlineFirst({x, 2.0f}, {x, 5.0f})) << "from below at x " << x;
    }
    for (float z : {4.3f, 5.0f, 5.7f}) {
        EXPECT_TRUE(outlineFirst({-3.0f, z}, {0.0f, z})) << "from the left at z " << z;
        EXPECT_TRUE(outlineFirst({3.0f, z}, {0.0f, z})) << "from the right at z " << z;
    }
}

TEST_F(WorldPicture, QueueSpotsShowWhetherTheyAreBooked) {
    Spot("Free", {-2.0f, 5.0f}, false);
    Spot("Booked", {2.0f, 5.0f}, true);
    eng::GameObject* closed = Spot("Closed", {6.0f, 5.0f}, false);
    closed->SetActive(false);
    Picture pic = Render(1080, 2400);
    ASSERT_TRUE(pic);
    EXPECT_TRUE(Near(At(pic.get(), {-2.0f, 5.0f}), app::kSpotFree)) << Show(At(pic.get(), {-2.0f, 5.0f}));
    EXPECT_TRUE(Near(At(pic.get(), {2.0f, 5.0f}), app::kSpotBooked)) << Show(At(pic.get(), {2.0f, 5.0f}));
    EXPECT_FALSE(Near(At(pic.get(), {6.0f, 5.0f}), app::kSpotFree)) << "an extra spot not yet open is not drawn";
}

TEST_F(WorldPicture, ALiftedCarLooksLargerThanOneOnTheGround) {
    eng::GameObject* car = Car("Car", CarColor::Purple, {0.0f, 0.0f}, 0.0f);
    const app::Rgba purple = app::BodyColor(6);
    Picture ground = Render(1080, 2400);
    car->transform.setLocalPosition(car->transform.localPosition() + glm::vec3(0.0f, 6.0f, 0.0f));
    Picture lifted = Render(1080, 2400);
    ASSERT_TRUE(ground && lifted);
    int a = CountNear(ground.get(), {-2, -2}, {2, 2}, purple), b = CountNear(lifted.get(), {-2, -2}, {2, 2}, purple);
    EXPECT_GT(b, a * 1.5) << a << " vs " << b;
}

TEST_F(WorldPicture, TheHelicopterFliesOverTheLotWithTheCarItCarries) {
    eng::GameObject* heli = engine.CreateObject("Chopper");
    heli->transform.setLocalPosition({0.0f, 7.0f, 0.0f});
    auto* chopper = heli->AddComponent<ChopperScript>();
    for (int c = 0; c < 8; ++c) {
        // The helicopter's models are named by colour, in an order of their own.
        static const char* kNames[8] = {"Blue", "Green", "Orange", "Red", "White", "Yellow", "Purple", "Pink"};
        eng::GameObject* m = engine.CreateObject(std::string("CarriedCar_") + kNames[c], heli);
        m->SetActive(false);
        chopper->All_Cars[static_cast<std::size_t>(c)] = m;
    }
    scenes::WorldView empty = scenes::CaptureWorld(engine);
    ASSERT_EQ(empty.helicopters.size(), 1u);
    EXPECT_EQ(empty.helicopters[0].carried, -1);
    chopper->All_Cars[4]->SetActive(true);  // the white one
    scenes::WorldView carrying = scenes::CaptureWorld(engine);
    EXPECT_EQ(carrying.helicopters[0].carried, static_cast<int>(CarColor::White));
    EXPECT_TRUE(carrying.others.empty()) << "the helicopter's models are not drawn as boxes of their own";
    Picture pic = Render(1080, 2400);
    ASSERT_TRUE(pic);
    // The carried car shows under the body, not hidden by it.
    EXPECT_GT(CountNear(pic.get(), {-2.5f, -3.5f}, {2.5f, 1.5f}, app::BodyColor(static_cast<int>(CarColor::White))), 100);
    EXPECT_GT(CountNear(pic.get(), {-2.5f, -1.5f}, {2.5f, 1.5f}, {58, 128, 210, 255}), 200) << "the body";
}

TEST(CanvasFit, TheCanvasIsCentredAndScaledToFitWithBars) {
    struct Case {
        int w, h;
        float scale, offX, offY;
    } cases[] = {
        {1080, 2400, 1.0f, 0.0f, 0.0f},   {540, 1200, 0.5f, 0.0f, 0.0f},
        {1200, 1200, 0.5f, 330.0f, 0.0f}, {540, 2400, 0.5f, 0.0f, 600.0f},
        {2160, 2400, 1.0f, 540.0f, 0.0f},
    };
    for (const Case& c : cases) {
        app::Fit f = app::Fit::For(c.w, c.h);
        EXPECT_FLOAT_EQ(f.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(f.offsetX, c.offX) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(f.offsetY, c.offY) << c.w << "x" << c.h;
        // Canvas bottom-left is the picture's bottom-left corner of the canvas area.
        glm::vec2 bl = f.ToPixels({0, 0});
        EXPECT_FLOAT_EQ(bl.x, c.offX);
        EXPECT_FLOAT_EQ(bl.y, c.offY + 2400.0f * c.scale);
        glm::vec2 back = f.ToCanvas(f.ToPixels({314.0f, 2321.0f}));
        EXPECT_NEAR(back.x, 314.0f, 1e-3);
        EXPECT_NEAR(back.y, 2321.0f, 1e-3);
    }
}

// A phone with a notch and a home bar (the page's safe areas): the canvas fits in what is
// left, centred there; edges that leave no room at all are not kept clear.
TEST(CanvasFit, TheCanvasKeepsClearOfTheScreensSafeAreas) {
    struct Case {
        const char* name;
        int w, h;
        SDL_Rect clear;  // left, top, right, bottom
        float scale, offX, offY;
    } cases[] = {
        {"none", 540, 1200, {0, 0, 0, 0}, 0.5f, 0.0f, 0.0f},
        {"notch and home bar", 540, 1300, {0, 60, 0, 40}, 0.5f, 0.0f, 60.0f},
        {"tighter than the canvas", 540, 1200, {0, 100, 0, 20}, 1080.0f / 2400.0f, 27.0f, 100.0f},
        {"landscape side notch", 1200, 1200, {100, 0, 0, 0}, 0.5f, 380.0f, 0.0f},
        {"no room left", 540, 1200, {0, 700, 0, 600}, 0.5f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::Fit f = app::Fit::Within(c.w, c.h, c.clear);
        EXPECT_FLOAT_EQ(f.scale, c.scale);
        EXPECT_FLOAT_EQ(f.offsetX, c.offX);
        EXPECT_FLOAT_EQ(f.offsetY, c.offY);
        EXPECT_EQ(f.targetW, c.w);
        EXPECT_EQ(f.targetH, c.h);
        glm::vec2 canvas;
        ASSERT_TRUE(app::PixelsToCanvas(f, f.ToPixels({540.0f, 2300.0f}), &canvas));
        EXPECT_NEAR(canvas.y, 2300.0f, 1e-2);
    }
    // Under the notch is no canvas: a tap there is no tap.
    glm::vec2 canvas;
    EXPECT_FALSE(app::PixelsToCanvas(app::Fit::Within(540, 1300, {0, 60, 0, 40}), {270.0f, 30.0f}, &canvas));
}

TEST(CanvasFit, TapsOnTheBarsAreNotTaps) {
    app::Fit f = app::Fit::For(1200, 1200);  // bars 330 px wide left and right
    glm::vec2 canvas;
    EXPECT_FALSE(app::PixelsToCanvas(f, {100.0f, 600.0f}, &canvas));
    EXPECT_FALSE(app::PixelsToCanvas(f, {1100.0f, 600.0f}, &canvas));
    ASSERT_TRUE(app::PixelsToCanvas(f, {600.0f, 600.0f}, &canvas));
    EXPECT_NEAR(canvas.x, 540.0f, 1e-3);
    EXPECT_NEAR(canvas.y, 1200.0f, 1e-3);
    // The top of the window is the top of the canvas (canvas Y grows upwards).
    ASSERT_TRUE(app::PixelsToCanvas(f, {600.0f, 0.0f}, &canvas));
    EXPECT_NEAR(canvas.y, 2400.0f, 1e-3);
}

TEST_F(WorldPicture, BarsStayBlackWhereTheWindowIsWiderThanTheCanvas) {
    Car("Car", CarColor::Red, {0.0f, 0.0f}, 0.0f);
    Picture pic = Render(1200, 1200);
    ASSERT_TRUE(pic);
    for (glm::ivec2 p : {glm::ivec2{5, 5}, glm::ivec2{1194, 600}, glm::ivec2{200, 1190}})
        EXPECT_TRUE(Near(app::PixelAt(pic.get(), p.x, p.y), {0, 0, 0, 255})) << p.x << "," << p.y;
    EXPECT_TRUE(Near(app::PixelAt(pic.get(), 340, 5), app::kGround));
}

}  // namespace

}  // namespace world_render_test
#endif
