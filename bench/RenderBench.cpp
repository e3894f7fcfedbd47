// What one frame of the largest shipped level costs to draw with the software renderer
// (the slowest path the game has: headless screenshots and machines with no GPU), as a
// share of the 16.7 ms a frame may take at 60 frames a second. Peers in the same run:
// reading the scene into a WorldView alone, and the same frame at full canvas size.
#ifdef TRUCKLOAD_HAS_SDL
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "app/headless/Driver.h"
#include "app/sdl/FrameRenderer.h"
#include "app/sdl/Screenshot.h"
#include "app/sdl/TextCache.h"
#include "engine/ChangeWatch.h"
#include "scenes/WorldView.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "level/LevelTemplate.h"

namespace {

namespace fs = std::filesystem;

constexpr double kFrameBudget = 1.0 / 60.0;

// The shipped level with the most cars: the most to draw.
int LargestLevel() {
    int best = 1;
    std::size_t most = 0;
    for (int n = 1; n <= 64; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Level_%02d.json", n);
        fs::path file = fs::path(TRUCKLOAD_SOURCE_DIR) / "content" / "levels" / name;
        std::ifstream in(file);
        if (!in) continue;
        std::stringstream text;
        text << in.rdbuf();
        level::LevelParseResult r = level::ParseLevel(text.str(), file.string());
        if (r.level && r.level->cars.size() > most) {
            most = r.level->cars.size();
            best = n;
        }
    }
    return best;
}

struct Scene {
    std::unique_ptr<driver::Session> session;
    int level = 0;
    Scene() {
        driver::DriverOptions o;
        level = LargestLevel();
        o.level = level;
        std::string error;
        session = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
        if (!session) return;
        session->Run(1.0);  // trucks in place, every car still in the lot
        // The level as it is played: a first-time popup (level 5 has one) is closed.
        if (session->engine().Find("UnlockPopUp_1")) session->Press("UnlockPopUp_1Close");
    }
};

Scene& TheScene() {
    static Scene s;
    return s;
}

// The time an iteration took, of the `seconds` all of them took, as a share of a frame.
void CountShareOfFrame(benchmark::State& state, double seconds) {
    if (state.iterations() > 0)
        state.counters["share_of_16.7ms"] = seconds / static_cast<double>(state.iterations()) / kFrameBudget;
}

// A software surface of `w` by `h` pixels with its renderer, and a frame renderer drawing
// on it, with the fonts when they are found.
class SoftwareTarget {
public:
    SoftwareTarget(int w, int h)
        : surface_(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)),
          renderer_(SDL_CreateSoftwareRenderer(surface_)) {
        TTF_Init();
        std::unique_ptr<app::TextCache> text;
        if (auto found = app::FindFonts("")) text = std::make_unique<app::TextCache>(renderer_, *found);
        frame_ = std::make_unique<app::FrameRenderer>(renderer_, std::move(text));
        frame_->setSurface(surface_);
    }
    ~SoftwareTarget() {
        frame_.reset();  // its textures go while their renderer is still there
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
        TTF_Quit();
    }
    SoftwareTarget(const SoftwareTarget&) = delete;
    SoftwareTarget& operator=(const SoftwareTarget&) = delete;

    SDL_Renderer* renderer() const { return renderer_; }
    app::FrameRenderer& frame() { return *frame_; }

private:
    SDL_Surface* surface_;
    SDL_Renderer* renderer_;
    std::unique_ptr<app::FrameRenderer> frame_;
};

void RenderFrame(benchmark::State& state, int w, int h) {
    Scene& scene = TheScene();
    if (!scene.session) {
        state.SkipWithError("the level did not open");
        return;
    }
    SoftwareTarget target(w, h);
    SDL_Renderer* r = target.renderer();
    app::FrameRenderer& frame = target.frame();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        frame.Render(scene.session->engine(), w, h);
        SDL_RenderPresent(r);  // flushes the queued drawing
        benchmark::ClobberMemory();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    CountShareOfFrame(state, seconds);
    state.counters["level"] = scene.level;
    state.counters["sprites"] = static_cast<double>(frame.sprites().size());
    state.counters["sprites_built"] = static_cast<double>(frame.sprites().built());
}

// What the window pays per pass while the level sits untouched: a step of the game, then
// the engine asked what changed (nothing), so nothing is drawn, nor even summed but every
// so many frames. `engineTells` false: the peer that sums what the picture is drawn from
// on every pass and finds it equal, as the window did before the engine told it.
void WindowPassAtRest(benchmark::State& state, bool engineTells) {
    Scene& scene = TheScene();
    if (!scene.session) {
        state.SkipWithError("the level did not open");
        return;
    }
    SoftwareTarget target(540, 1200);
    app::FrameRenderer& frame = target.frame();
    scene.session->Run(3.0);  // whatever was still settling has settled
    frame.Render(scene.session->engine(), 540, 1200);
    eng::ChangeWatch watch;
    watch.Changed(scene.session->engine());
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        scene.session->Step();
        if (engineTells)
            benchmark::DoNotOptimize(frame.RenderIfChanged(scene.session->engine(), 540, 1200, false, watch.Changed(scene.session->engine())));
        else
            benchmark::DoNotOptimize(frame.RenderIfChanged(scene.session->engine(), 540, 1200, false));
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["drawn"] = static_cast<double>(frame.framesDrawn() - 1);
    CountShareOfFrame(state, seconds);
}

// Ten seconds of play on the largest level, frame by frame, as the window draws them on
// a software surface that keeps its pixels: the popup closed, then a car tapped every
// half second (some drive off, some are boxed in and shake). `patched` draws only what
// changed since the last frame; without it every frame is drawn whole, as before the
// window kept its pixels. Each iteration is one frame of the game and its drawing.
void RenderPlaying(benchmark::State& state, int w, int h, bool patched) {
    driver::DriverOptions o;
    o.level = LargestLevel();
    std::string error;
    auto session = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
    if (!session) {
        state.SkipWithError(error.c_str());
        return;
    }
    SoftwareTarget target(w, h);
    SDL_Renderer* r = target.renderer();
    app::FrameRenderer& frame = target.frame();
    frame.setKeepsPixels(patched);
    session->Run(1.0);
    session->Press("UnlockPopUp_1Close");
    frame.Render(session->engine(), w, h);
    long n = 0;
    int car = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (++n % 30 == 0) {
            char name[16];
            std::snprintf(name, sizeof name, "Car_%02d", car % 24 + 1);
            ++car;
            session->Tap(name);  // a car already gone is refused, which is fine
        }
        session->Step();
        if (frame.RenderIfChanged(session->engine(), w, h, false)) SDL_RenderPresent(r);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    CountShareOfFrame(state, seconds);
    state.counters["drawn"] = static_cast<double>(frame.framesDrawn());
    // the same time over the frames that had something new to show
    if (frame.framesDrawn() > 0)
        state.counters["drawn_share_of_16.7ms"] = seconds / static_cast<double>(frame.framesDrawn()) / kFrameBudget;
}

void BM_WindowPassAtRest_540x1200(benchmark::State& state) { WindowPassAtRest(state, true); }
void BM_WindowPassAtRest_540x1200_SumEveryPass(benchmark::State& state) { WindowPassAtRest(state, false); }

void BM_Playing_1080x2400_WholeFrames(benchmark::State& state) { RenderPlaying(state, 1080, 2400, false); }
void BM_Playing_1080x2400_ChangedPartsOnly(benchmark::State& state) { RenderPlaying(state, 1080, 2400, true); }

void BM_SoftwareFrame_540x1200(benchmark::State& state) { RenderFrame(state, 540, 1200); }
void BM_SoftwareFrame_1080x2400(benchmark::State& state) { RenderFrame(state, 1080, 2400); }

// The peer of the frame above: the same scene through a plain camera that shows the whole
// grid and the lane, the way levels were framed before the lot was fitted to the screen
// (small cars, less to fill).
void BM_SoftwareFrame_1080x2400_WholeGridCamera(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.session) {
        state.SkipWithError("the level did not open");
        return;
    }
    eng::Camera& cam = scene.session->engine().camera();
    const eng::Camera framed = cam;
    cam.bands.clear();
    cam.center = {0.0f, 0.0f};
    cam.worldHeight = 25.0f * cam.canvas.y / cam.canvas.x;  // a 24-unit grid and a margin across
    RenderFrame(state, 1080, 2400);
    cam = framed;
}

// A screenshot of the largest level at full canvas size, from the call to the PNG file on
// disk: the surface, the one frame drawn on it and the file written. The peer writes the
// same picture with the image library's own PNG writer, as screenshots were written before.
void Screenshot(benchmark::State& state, bool libraryWriter) {
    Scene& scene = TheScene();
    if (!scene.session) {
        state.SkipWithError("the level did not open");
        return;
    }
    TTF_Init();
    auto fonts = app::FindFonts("");
    const std::string file = (fs::temp_directory_path() / ("tl_bench_shot_" + std::to_string(::getpid()) + ".png")).string();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (libraryWriter) {
            auto drawn = app::RenderToSurface(scene.session->engine(), 1080, 2400, fonts ? &*fonts : nullptr);
            if (!drawn) {
                state.SkipWithError(drawn.error().c_str());
                break;
            }
            IMG_SavePNG(*drawn, file.c_str());
            SDL_FreeSurface(*drawn);
        } else if (auto saved = app::SaveScreenshot(scene.session->engine(), 1080, 2400, file, fonts ? &*fonts : nullptr); !saved) {
            state.SkipWithError(saved.error().c_str());
            break;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) state.counters["ms"] = seconds * 1000.0 / static_cast<double>(state.iterations());
    std::error_code ec;
    state.counters["file_KiB"] = static_cast<double>(fs::file_size(file, ec)) / 1024.0;
    fs::remove(file, ec);
    TTF_Quit();
}

void BM_Screenshot_1080x2400(benchmark::State& state) { Screenshot(state, false); }
void BM_Screenshot_1080x2400_LibraryPngWriter(benchmark::State& state) { Screenshot(state, true); }

void BM_ReadSceneOnly(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.session) {
        state.SkipWithError("the level did not open");
        return;
    }
    std::size_t cars = 0;
    for (auto _ : state) {
        scenes::WorldView v = scenes::CaptureWorld(scene.session->engine());
        cars = v.cars.size();
        benchmark::DoNotOptimize(v);
    }
    state.counters["cars"] = static_cast<double>(cars);
}

// Peak resident memory of this process once the scene is loaded and drawn (the figure
// for the game itself comes from a whole-process run of a screenshot).
void BM_PeakResidentMiB(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(TheScene().session.get());
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_rss_MiB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}

}  // namespace

BENCHMARK(BM_WindowPassAtRest_540x1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowPassAtRest_540x1200_SumEveryPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoftwareFrame_540x1200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Playing_1080x2400_WholeFrames)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_Playing_1080x2400_ChangedPartsOnly)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_SoftwareFrame_1080x2400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoftwareFrame_1080x2400_WholeGridCamera)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screenshot_1080x2400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screenshot_1080x2400_LibraryPngWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSceneOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeakResidentMiB)->Iterations(1);
#endif
