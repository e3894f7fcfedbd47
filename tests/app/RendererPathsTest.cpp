// The same picture whichever way it is made: shapes drawn straight or copied from the
// pictures kept of them, on the software renderer or a GPU's, and written to a PNG file
// that reads back pixel for pixel. And the sum that lets a window at rest skip a frame
// changes with everything the picture is drawn from.
#ifdef TRUCKLOAD_HAS_SDL
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "app/headless/Driver.h"
#include "app/sdl/FrameRenderer.h"
#include "app/sdl/PngWriter.h"
#include "app/sdl/SceneKey.h"
#include "app/sdl/Screenshot.h"
#include "app/sdl/TextCache.h"
#include "app/sdl/UiRenderer.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "engine/Ui.h"
#include "scenes/WorldView.h"
#include "tests/app/PictureTestUtil.h"

namespace renderer_paths_test {

namespace {

namespace fs = std::filesystem;
using picture_test::Picture;

std::unique_ptr<driver::Session> OpenLevel(int level, double after) {
    driver::DriverOptions o;
    o.level = level;
    std::string error;
    auto s = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
    EXPECT_TRUE(s) << error;
    if (!s) return s;
    s->Run(after);
    for (const char* panel : {"UnlockPopUp_1", "UnlockPopUp_2", "UnlockPopUp_3"})
        if (s->engine().Find(panel)) s->Press(std::string(panel) + "Close");
    s->Run(1.0);
    return s;
}

// How far apart two pictures of one size are: the share of pixels off by more than
// `tol` in any channel.
double ShareOff(SDL_Surface* a, SDL_Surface* b, int tol) {
    long off = 0;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) {
            const app::Pixel p = app::PixelAt(a, x, y), q = app::PixelAt(b, x, y);
            off += std::abs(p.r - q.r) > tol || std::abs(p.g - q.g) > tol || std::abs(p.b - q.b) > tol;
        }
    return static_cast<double>(off) / (static_cast<double>(a->w) * a->h);
}

// A software surface that a frame renderer keeps drawing on, as a window's would.
struct SoftwareFrames {
    Picture surface;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<app::FrameRenderer> frame;
    // `straight`: kept pictures are copied onto the surface past the renderer.
    SoftwareFrames(int w, int h, bool straight) : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)) {
        renderer = SDL_CreateSoftwareRenderer(surface.get());
        frame = std::make_unique<app::FrameRenderer>(renderer, nullptr);
        if (straight) frame->setSurface(surface.get());
    }
    ~SoftwareFrames() {
        frame.reset();
        SDL_DestroyRenderer(renderer);
    }
    void Draw(eng::Engine& e) {
        frame->Render(e, surface->w, surface->h);
        SDL_RenderPresent(renderer);
    }
};

class KeptPictures : public ::testing::TestWithParam<int> {};

// Kept pictures are copied to whole pixels where their shapes were, through the renderer
// or straight onto its surface: a frame made of them is, pixel for pixel, the frame drawn
// shape by shape.
TEST_P(KeptPictures, AFrameOfKeptPicturesIsTheFrameDrawnShapeByShape) {
    auto session = OpenLevel(GetParam(), 1.0);
    ASSERT_TRUE(session);
    for (auto [w, h] : {std::pair{540, 1200}, std::pair{900, 1600}}) {
        auto straight = app::RenderToSurface(session->engine(), w, h, nullptr);
        ASSERT_TRUE(straight) << straight.error();
        Picture once(*straight);
        for (bool copiedStraight : {false, true}) {
            SoftwareFrames frames(w, h, copiedStraight);
            for (int i = 0; i < 3; ++i) frames.Draw(session->engine());  // seen, made, copied
            EXPECT_GT(frames.frame->sprites().built(), 10) << "pictures were kept";
            EXPECT_EQ(ShareOff(frames.surface.get(), once.get(), 0), 0.0)
                << "level " << GetParam() << " at " << w << "x" << h << (copiedStraight ? ", copied straight" : "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, KeptPictures, ::testing::Values(2, 5, 25, 40));

// The desktop asks for a GPU's renderer first: where one opens (here Mesa's, in
// software, behind the offscreen video driver), its frames show what the software
// renderer's show, give or take the edges of shapes and letters.
TEST(AcceleratedRenderer, DrawsThePictureTheSoftwareRendererDraws) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no offscreen video: " << SDL_GetError();
    constexpr int kW = 540, kH = 1200;
    SDL_Window* window = SDL_CreateWindow("paths", 0, 0, kW, kH, SDL_WINDOW_HIDDEN);
    SDL_Renderer* gpu = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!gpu) {
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        unsetenv("SDL_VIDEODRIVER");
        GTEST_SKIP() << "no accelerated renderer here: " << SDL_GetError();
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(gpu, &info);
    auto session = OpenLevel(25, 1.0);
    ASSERT_TRUE(session);
    Picture read(SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888));
    {
        app::FrameRenderer frame(gpu, nullptr);
        // The third frame is made of kept pictures.
        for (int i = 0; i < 3; ++i) {
            frame.Render(session->engine(), kW, kH);
            ASSERT_EQ(SDL_RenderReadPixels(gpu, nullptr, SDL_PIXELFORMAT_ARGB8888, read->pixels, read->pitch), 0) << SDL_GetError();
            SDL_RenderPresent(gpu);
        }
        EXPECT_GT(frame.sprites().built(), 10) << info.name;
    }
    auto soft = app::RenderToSurface(session->engine(), kW, kH, nullptr);
    ASSERT_TRUE(soft) << soft.error();
    Picture software(*soft);
    // The two rasterise edges by rules of their own: a pixel's width along the edges of
    // shapes may differ, nothing else.
    EXPECT_LT(ShareOff(read.get(), software.get(), 0), 0.1) << info.name;
    EXPECT_LT(ShareOff(read.get(), software.get(), 40), 0.05) << info.name;
    const app::Fit fit = app::Fit::For(kW, kH);
    int cars = 0;
    for (int n = 1; n <= 40; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "Car_%02d", n);
        eng::GameObject* car = session->engine().Find(name);
        if (!car || !car->activeInHierarchy()) continue;
        const glm::vec2 px = fit.ToPixels(session->engine().camera().WorldToScreen(car->transform.position()));
        const app::Pixel gpuPaint = app::PixelAt(read.get(), static_cast<int>(px.x), static_cast<int>(px.y));
        const app::Pixel softPaint = app::PixelAt(software.get(), static_cast<int>(px.x), static_cast<int>(px.y));
        EXPECT_TRUE(picture_test::Near(gpuPaint, app::Rgba{static_cast<std::uint8_t>(softPaint.r), static_cast<std::uint8_t>(softPaint.g),
                                                           static_cast<std::uint8_t>(softPaint.b), 255}, 6))
            << name << ": " << picture_test::Show(gpuPaint) << " on the GPU, " << picture_test::Show(softPaint) << " in software";
        ++cars;
    }
    EXPECT_GT(cars, 10);
    SDL_DestroyRenderer(gpu);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("SDL_VIDEODRIVER");
}

// What the window at rest compares: the sum stays while nothing changes and moves with
// each thing the picture is drawn from.
TEST(SceneKey, ChangesWithEachThingThePictureIsDrawnFrom) {
    auto session = OpenLevel(5, 3.0);
    ASSERT_TRUE(session);
    eng::Engine& e = session->engine();
    auto key = [&] { return app::KeyOf(scenes::CaptureWorld(e), e, app::UiRenderer::kPressedFrames); };
    const app::SceneKey rest = key();
    ASSERT_FALSE(rest.animating) << "the level is at rest";
    session->Step();
    EXPECT_TRUE(key() == rest) << "a frame in which nothing happened";

    eng::GameObject* car = e.Find("Car_01");
    ASSERT_TRUE(car);
    eng::Text* label = nullptr;
    eng::Image* panel = nullptr;
    for (eng::GameObject* g : e.ui().DrawOrder()) {
        if (!g->activeInHierarchy()) continue;
        if (auto* t = g->GetComponent<eng::Text>(); t && !label && !t->text.empty()) label = t;
        if (auto* i = g->GetComponent<eng::Image>(); i && !panel) panel = i;
    }
    ASSERT_TRUE(label && panel);
    struct Change {
        const char* what;
        std::function<void()> make, undo;
    };
    const glm::vec3 at = car->transform.localPosition();
    const std::string text = label->text;
    const eng::Color colour = panel->color;
    const eng::Camera camera = e.camera();
    const std::vector<Change> changes = {
        {"a car moved", [&] { car->transform.setLocalPosition(at + glm::vec3(0.05f, 0.0f, 0.0f)); }, [&] { car->transform.setLocalPosition(at); }},
        {"a car went", [&] { car->SetActive(false); }, [&] { car->SetActive(true); }},
        {"a label's text", [&] { label->text += "1"; }, [&] { label->text = text; }},
        {"a panel's colour", [&] { panel->color.r = colour.r > 0.5f ? 0.1f : 0.9f; }, [&] { panel->color = colour; }},
        {"a panel's picture", [&] { panel->sprite += "x"; }, [&] { panel->sprite.pop_back(); }},
        {"the camera", [&] { e.camera().worldHeight *= 1.01f; }, [&] { e.camera() = camera; }},
    };
    for (const Change& c : changes) {
        c.make();
        EXPECT_FALSE(key() == rest) << c.what;
        c.undo();
        EXPECT_TRUE(key() == rest) << c.what << ", undone";
    }
}

// A picture written and read back: the same pixels, at sizes that split unevenly into
// the writer's strips, and a clear refusal of what it cannot write.
TEST(PngWriter, WritesPixelsThatReadBackTheSame) {
    const fs::path dir = fs::temp_directory_path() / ("tl_png_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{7, 5}, std::pair{270, 601}}) {
        Picture s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // flat runs, steps and noise, so every kind of difference is packed
                const std::uint32_t noise = static_cast<std::uint32_t>(x * 2654435761u ^ y * 40503u);
                const std::uint32_t rgb = x < w / 3 ? 0x3a5f7cu : (x < 2 * w / 3 ? static_cast<std::uint32_t>(y * 3) : noise);
                reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch)[x] = 0xff000000u | (rgb & 0xffffffu);
            }
        const std::string file = (dir / (std::to_string(w) + "x" + std::to_string(h) + ".png")).string();
        ASSERT_TRUE(app::WritePng(s.get(), file)) << file;
        Picture back(IMG_Load(file.c_str()));
        ASSERT_TRUE(back) << IMG_GetError();
        ASSERT_EQ(back->w, w);
        ASSERT_EQ(back->h, h);
        Picture argb(SDL_ConvertSurfaceFormat(back.get(), SDL_PIXELFORMAT_ARGB8888, 0));
        EXPECT_EQ(ShareOff(argb.get(), s.get(), 0), 0.0) << w << "x" << h;
    }
    Picture narrow(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 24, SDL_PIXELFORMAT_RGB24));
    auto refused = app::WritePng(narrow.get(), (dir / "narrow.png").string());
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("narrow.png"), std::string::npos) << refused.error();
    Picture fine(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888));
    auto nowhere = app::WritePng(fine.get(), (dir / "no" / "such" / "folder.png").string());
    ASSERT_FALSE(nowhere);
    EXPECT_NE(nowhere.error().find("folder.png"), std::string::npos) << nowhere.error();
    fs::remove_all(dir);
}

}  // namespace

}  // namespace renderer_paths_test
#endif
