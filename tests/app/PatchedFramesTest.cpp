// A target that keeps its pixels gets only the parts of a frame that changed: whatever
// came, went, moved or changed order, the patched picture is the picture drawn whole,
// the shapes that stayed are not drawn again, and each kept picture is made once.
#ifdef TRUCKLOAD_HAS_SDL
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/sdl/Painter.h"
#include "app/sdl/Screenshot.h"
#include "app/sdl/SpriteCache.h"
#include "tests/CaseName.h"
#include "tests/app/PictureTestUtil.h"

namespace patched_frames_test {

namespace {

using picture_test::Picture;

// A flat shape on the canvas; `picture`: drawn as a kept picture of its own.
struct Piece {
    glm::vec2 min, max;
    app::Rgba c;
    bool picture = false;
};
using Frame = std::vector<Piece>;

constexpr int kW = 108, kH = 240;  // a tenth of the canvas
constexpr app::Rgba kBackground{20, 20, 20, 255};

// A software surface drawn on frame after frame, as a window's is.
class Target {
public:
    Target() : surface_(SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888)) {
        renderer_ = SDL_CreateSoftwareRenderer(surface_.get());
        cache_ = std::make_unique<app::SpriteCache>(renderer_);
    }
    ~Target() {
        cache_.reset();
        SDL_DestroyRenderer(renderer_);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    void Whole(const Frame& f) { Draw(f, false); }
    // Only what differs from the frame before.
    void Patched(const Frame& f) { Draw(f, true); }

    SDL_Surface* surface() const { return surface_.get(); }
    const app::SpriteCache& cache() const { return *cache_; }

private:
    void Draw(const Frame& f, bool patched) {
        cache_->NewFrame();
        app::Painter p(renderer_, app::Fit::For(kW, kH));
        p.setSprites(cache_.get());
        p.setSurface(surface_.get());
        p.BeginFrame(kBackground);
        for (const Piece& piece : f) {
            if (piece.picture) p.BeginSprite();
            p.Rect(piece.min, piece.max, piece.c);
            if (piece.picture) p.EndSprite();
        }
        std::vector<app::Painter::Item> items = p.TakeItems();
        if (patched)
            p.FlushChanged(shown_);
        else
            p.Flush();
        SDL_RenderPresent(renderer_);
        shown_ = std::move(items);
    }
    Picture surface_;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<app::SpriteCache> cache_;
    std::vector<app::Painter::Item> shown_;
};

glm::ivec2 PixelOf(glm::vec2 canvas) {
    const glm::vec2 px = app::Fit::For(kW, kH).ToPixels(canvas);
    return {static_cast<int>(px.x), static_cast<int>(px.y)};
}

void SetPixel(SDL_Surface* s, glm::ivec2 at, std::uint32_t argb) {
    reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + at.y * s->pitch)[at.x] = argb;
}
std::uint32_t GetPixel(SDL_Surface* s, glm::ivec2 at) {
    return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + at.y * s->pitch)[at.x];
}

// Ten squares down the left of the canvas, every other one a kept picture.
Frame Column() {
    Frame f;
    for (int i = 0; i < 10; ++i) {
        const float y = 100.0f + 220.0f * static_cast<float>(i);
        f.push_back({{100.0f, y}, {260.0f, y + 160.0f}, app::Rgba{static_cast<std::uint8_t>(60 + 15 * i), 140, 200, 255}, i % 2 == 0});
    }
    return f;
}
Frame With(Frame f, std::size_t at, const Piece& p) {
    f.insert(f.begin() + static_cast<std::ptrdiff_t>(at), p);
    return f;
}
Frame Without(Frame f, std::size_t at) {
    f.erase(f.begin() + static_cast<std::ptrdiff_t>(at));
    return f;
}
Frame Repainted(Frame f, std::size_t at, app::Rgba c) {
    f[at].c = c;
    return f;
}
Piece Repainted(Piece p, app::Rgba c) {
    p.c = c;
    return p;
}

constexpr app::Rgba kNewPaint{255, 255, 255, 255};
const Piece kShadowTopRight{{700.0f, 2100.0f}, {900.0f, 2300.0f}, app::Rgba{200, 60, 60, 255}};
const Piece kOverA{{400.0f, 1000.0f}, {800.0f, 1400.0f}, app::Rgba{250, 200, 40, 255}, true};
const Piece kOverB{{600.0f, 1200.0f}, {1000.0f, 1600.0f}, app::Rgba{40, 220, 90, 255}};

struct Edit {
    std::string what;
    Frame before, after;
    int untouched;  // a piece of `before` that no change meets, whose pixels are not drawn again; -1: none
};

class PatchedFrames : public ::testing::TestWithParam<Edit> {};

TEST_P(PatchedFrames, ShowWhatAWholeFrameShowsAndLeaveAloneWhatStayed) {
    const Edit& e = GetParam();
    Target target;
    target.Whole(e.before);
    target.Patched(e.before);  // seen again: its pictures are made
    const std::uint32_t mark = 0xffff00ffu;
    glm::ivec2 at{0, 0};
    if (e.untouched >= 0) {
        const Piece& p = e.before[static_cast<std::size_t>(e.untouched)];
        at = PixelOf((p.min + p.max) * 0.5f);
        SetPixel(target.surface(), at, mark);
    }
    target.Patched(e.after);

    Target fresh;
    fresh.Whole(e.after);
    int off = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (e.untouched >= 0 && x == at.x && y == at.y) continue;
            off += GetPixel(target.surface(), {x, y}) != GetPixel(fresh.surface(), {x, y});
        }
    EXPECT_EQ(off, 0) << "pixels that differ from the whole frame";
    if (e.untouched >= 0) {
        EXPECT_EQ(GetPixel(target.surface(), at), mark) << "the piece that stayed was drawn again";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, PatchedFrames,
    ::testing::Values(
        Edit{"a shape drawn apart at the start and the last one repainted", Column(), Repainted(With(Column(), 0, kShadowTopRight), 9, kNewPaint), 4},
        Edit{"a shape gone from the middle and the last one repainted", Column(), Repainted(Without(Column(), 2), 8, kNewPaint), 6},
        Edit{"a shape gone at the start and one added at the end", With(Column(), 0, kShadowTopRight), With(Column(), 10, kShadowTopRight), -1},
        Edit{"two overlapping shapes change places", With(With(Column(), 10, kOverA), 11, kOverB), With(With(Column(), 10, kOverB), 11, kOverA), 0},
        Edit{"the first shape repainted and a kept picture moved", Column(),
             [] {
                 Frame f = Repainted(Column(), 0, kNewPaint);
                 f[6].min.x += 300.0f, f[6].max.x += 300.0f;
                 return f;
             }(),
             3}),
    test_names::ByWhat{});

// A picture due to be made that meets two patches of a frame is made once.
TEST(PicturesMade, APictureMeetingSeveralPatchesIsMadeOnce) {
    const Piece big{{0.0f, 0.0f}, {1080.0f, 2400.0f}, app::Rgba{90, 90, 90, 255}, true};
    const Piece low{{100.0f, 100.0f}, {200.0f, 200.0f}, app::Rgba{200, 0, 0, 255}};
    const Piece high{{800.0f, 2100.0f}, {900.0f, 2200.0f}, app::Rgba{0, 200, 0, 255}};
    Target target;
    target.Whole({big, low, high});
    target.Patched({big, Repainted(low, kNewPaint), Repainted(high, kNewPaint)});
    EXPECT_EQ(target.cache().built(), 1);
}

// Seen again, a picture is made even where no patch of the frame meets it, so that the
// frames after copy it.
TEST(PicturesMade, APictureSeenAgainIsMadeWhereNothingChanged) {
    const Piece left{{0.0f, 0.0f}, {400.0f, 2400.0f}, app::Rgba{90, 90, 90, 255}, true};
    const Piece right{{700.0f, 100.0f}, {900.0f, 300.0f}, app::Rgba{200, 0, 0, 255}};
    Target target;
    target.Whole({left, right});
    target.Patched({left, Repainted(right, kNewPaint)});
    EXPECT_EQ(target.cache().built(), 1);
}

// A thing that lies wholly off the canvas (a truck waiting beyond its edge) is known by
// its look the next frame: its shapes are not worked out again, and nothing is drawn.
TEST(PicturesMade, AThingWhollyOffTheCanvasIsKnownByItsLookToShowNothing) {
    Picture surface(SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface.get());
    {
        app::SpriteCache cache(r);
        constexpr std::uint64_t kLook = 0x5151;
        std::vector<bool> reused;
        for (int frame = 0; frame < 3; ++frame) {
            cache.NewFrame();
            app::Painter p(r, app::Fit::For(kW, kH));
            p.setSprites(&cache);
            p.BeginFrame(kBackground);
            const bool found = p.Reuse(kLook);
            reused.push_back(found);
            if (!found) {
                p.BeginSprite();
                p.Rect({-900.0f, 100.0f}, {-300.0f, 400.0f}, app::Rgba{200, 0, 0, 255});
                p.EndSprite(kLook);
            }
            EXPECT_EQ(p.TakeItems().size(), 1u) << "frame " << frame << ": only the clearing";
            p.Discard();
        }
        EXPECT_EQ(reused, (std::vector<bool>{false, true, true}));
    }
    SDL_DestroyRenderer(r);
}

}  // namespace

}  // namespace patched_frames_test
#endif
