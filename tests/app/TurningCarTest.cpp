// A car on the move is drawn at the nearest of a few hundred headings, so that its kept
// pictures serve every turn: mid-turn it differs from the exact heading's picture only
// along its edges, and at the headings things rest at it is the exact picture.
#ifdef TRUCKLOAD_HAS_SDL
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include <SDL.h>

#include "app/sdl/Painter.h"
#include "app/sdl/Palette.h"
#include "app/sdl/SpriteCache.h"
#include "app/sdl/WorldRenderer.h"
#include "engine/Camera.h"
#include "engine/Transform.h"
#include "tests/app/PictureTestUtil.h"

namespace turning_car_test {

namespace {

using picture_test::Picture;
constexpr float kPi = std::numbers::pi_v<float>;

// The headings things stand at: along the lot's rows and the lane, as the view reads them
// from a turn about the vertical axis.
std::vector<float> RestHeadings() {
    std::vector<float> out = {0.0f, kPi / 2, kPi, -kPi / 2, -kPi, 3 * kPi / 2};
    for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f, -90.0f}) {
        const glm::vec3 ahead = eng::EulerDegrees({0.0f, yaw, 0.0f}) * glm::vec3(0.0f, 0.0f, 1.0f);
        out.push_back(std::atan2(ahead.z, ahead.x));
    }
    return out;
}

TEST(DrawnHeading, HeadingsAtRestAreDrawnExactlyAndTurningOnesAtTheNearestStep) {
    for (float a : RestHeadings()) EXPECT_EQ(app::DrawnHeading(a), a) << a;
    for (float a : {0.3f, 0.74121f, 1.03885f, 2.5f, -1.2345f, 0.00754f}) {
        const float drawn = app::DrawnHeading(a);
        EXPECT_LE(std::abs(drawn - a), app::kHeadingStep * 0.5f + 1e-6f) << a;
        EXPECT_NE(drawn, a) << a << " is drawn at a step, not as it is";
        // a little either way of the step: the same picture
        EXPECT_EQ(app::DrawnHeading(drawn + app::kHeadingStep * 0.3f), drawn) << a;
        EXPECT_EQ(app::DrawnHeading(drawn - app::kHeadingStep * 0.3f), drawn) << a;
    }
}

// One car alone on a 1080 x 2400 picture, 100 canvas pixels to the world unit, its place at
// the middle of a pixel (where a thing on the move is drawn anyway).
Picture DrawCar(float heading, bool moving) {
    Picture s(SDL_CreateRGBSurfaceWithFormat(0, 1080, 2400, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s.get());
    {
        eng::Camera cam;
        cam.worldHeight = 24.0f;
        app::Painter p(r, app::Fit::For(1080, 2400));
        p.BeginFrame(app::kAsphalt);
        app::WorldRenderer world(p, cam);
        scenes::WorldView w;
        scenes::CarView car;
        car.pos = {0.005f, -0.005f};
        car.half = {0.95f, 0.45f};
        car.angle = heading;
        car.color = 3;
        car.moving = moving;
        w.cars.push_back(car);
        world.Draw(w);
    }
    SDL_RenderPresent(r);
    SDL_DestroyRenderer(r);
    return s;
}

bool Same(app::Pixel p, app::Pixel q) { return p.r == q.r && p.g == q.g && p.b == q.b; }

// Pixels of the car's square that differ between the two; `farther` counts those whose
// colour in `a` is not found within a pixel of them in `b`: an edge that moved by more.
int PixelsApart(SDL_Surface* a, SDL_Surface* b, int* farther = nullptr) {
    int off = 0, far = 0;
    for (int y = 1000; y < 1400; ++y)
        for (int x = 340; x < 740; ++x) {
            const app::Pixel p = app::PixelAt(a, x, y);
            if (Same(p, app::PixelAt(b, x, y))) continue;
            ++off;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) near = Same(p, app::PixelAt(b, x + dx, y + dy));
            far += !near;
        }
    if (farther) *farther = far;
    return off;
}

TEST(TurningCar, MidTurnItDiffersFromTheExactHeadingOnlyAlongItsEdges) {
    for (float a : {0.3f, 0.74121f, 1.03885f, 2.5f, -1.2345f}) {
        Picture moving = DrawCar(a, true), exact = DrawCar(a, false);
        // The car's edges (its body, wheels, windows, lamps and shadow) run some 1,500
        // pixels: a turn of under half a step moves a share of them by a pixel at most.
        int farther = 0;
        const int apart = PixelsApart(moving.get(), exact.get(), &farther);
        EXPECT_GT(apart, 0) << "heading " << a << " is drawn at a step";
        EXPECT_LT(apart, 600) << "heading " << a;
        EXPECT_EQ(farther, 0) << "heading " << a;
    }
    for (float a : RestHeadings()) {
        Picture moving = DrawCar(a, true), exact = DrawCar(a, false);
        EXPECT_EQ(PixelsApart(moving.get(), exact.get()), 0) << "heading " << a;
    }
}

// The pictures of things on the move outlast the frames that ask for them, so the next
// turn finds them; those asked for least lately go once they hold more than the bound.
TEST(TurningCar, PicturesOfThingsOnTheMoveAreKeptAWhileWithinABound) {
    Picture target(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target.get());
    {
        app::SpriteCache cache(r);
        auto make = [&](std::uint64_t key, bool lasting) {
            cache.Want(key, lasting);
            cache.Put(key, SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 256, 256));
        };
        const std::uint64_t kStill = 1, kMoving = 2;
        cache.NewFrame();
        make(kStill, false);
        make(kMoving, true);
        for (int i = 0; i < 3; ++i) cache.NewFrame();
        EXPECT_EQ(cache.Find(kStill), nullptr) << "a still thing's picture goes with its last frame";
        EXPECT_NE(cache.Find(kMoving), nullptr) << "a moving thing's picture waits for the next turn";
        // Far more headings than the bound holds, one new one a frame.
        for (std::uint64_t k = 100; k < 400; ++k) {
            cache.NewFrame();
            make(k, true);
            ASSERT_LE(cache.idleBytes(), app::SpriteCache::kIdleBytes + 2 * 4 * 256 * 256 + 256) << "after " << k - 100 << " frames";
        }
        EXPECT_EQ(cache.Find(kMoving), nullptr) << "the one asked for least lately has gone";
        EXPECT_NE(cache.Find(399), nullptr);
        EXPECT_NE(cache.Find(390), nullptr);
    }
    SDL_DestroyRenderer(r);
}

}  // namespace

}  // namespace turning_car_test
#endif
