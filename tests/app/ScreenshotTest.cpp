// A screenshot pictures its level: for each of the shipped levels, the pixel at every
// car's position in the level file has that car's paint (grey for a mystery car), every
// queue spot of the row shows free at its place, the extra spots are not drawn until
// opened, and every truck shows its paint over its footprint at its stop. Taken in-process with the
// software renderer, and once through the binary as a child process.
#ifdef TRUCKLOAD_HAS_SDL
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "app/headless/Driver.h"
#include "scenes/GameView.h"
#include "app/sdl/FrontEnd.h"
#include "app/sdl/Painter.h"
#include "app/sdl/Palette.h"
#include "app/sdl/Screenshot.h"
#include "app/sdl/TextCache.h"
#include "engine/Engine.h"
#include "engine/Physics.h"
#include "engine/Ui.h"
#include "engine/PrefStore.h"
#include "engine/Ui.h"
#include "level/LevelTemplate.h"
#include "scenes/LevelObjects.h"
#include "scenes/LevelScene.h"
#include "tests/app/PictureTestUtil.h"

namespace screenshot_test {

namespace fs = std::filesystem;

namespace {

using picture_test::Near;
using picture_test::Picture;
using picture_test::Show;

level::LevelDef ReadLevel(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "Level_%02d.json", n);
    fs::path file = fs::path(TRUCKLOAD_SOURCE_DIR) / "content" / "levels" / name;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    level::LevelParseResult r = level::ParseLevel(text.str(), file.string());
    EXPECT_TRUE(r.level) << r.Describe(file.string());
    return r.level ? *r.level : level::LevelDef{};
}

glm::ivec2 PixelOf(eng::Engine& e, glm::vec2 xz, int w, int h) {
    glm::vec2 px = app::Fit::For(w, h).ToPixels(e.camera().WorldToScreen({xz.x, 0.0f, xz.y}));
    return {static_cast<int>(std::floor(px.x)), static_cast<int>(std::floor(px.y))};
}
app::Pixel At(eng::Engine& e, SDL_Surface* s, glm::vec2 xz) {
    glm::ivec2 p = PixelOf(e, xz, s->w, s->h);
    return app::PixelAt(s, p.x, p.y);
}

// What must be true of a picture of level n taken before any car has moved.
void ExpectPicturesLevel(eng::Engine& e, SDL_Surface* pic, const level::LevelDef& L, const std::string& where) {
    for (const level::CarDef& c : L.cars) {
        app::Rgba paint = c.mystery ? app::kMysteryBody : app::BodyColor(c.color);
        app::Pixel p = At(e, pic, c.position);
        EXPECT_TRUE(Near(p, paint)) << where << ": " << c.name << " at (" << c.position.x << ", " << c.position.y
                                    << ") shows " << Show(p);
    }
    for (const level::SpotDef& s : L.queueSpots)
        EXPECT_TRUE(Near(At(e, pic, s.position), app::kSpotFree)) << where << ": queue spot " << s.number;
    for (const level::SpotDef& s : L.extraSpots)
        EXPECT_FALSE(Near(At(e, pic, s.position), app::kSpotFree)) << where << ": extra spot " << s.number << " is closed";
    // Trucks roll one stop on when the level starts: a truck set at a stop stands at the
    // stop before it in the lane (the first stays), a second after the start.
    int trucksSeen = 0;
    int upcoming = -1;
    for (std::size_t k = 0; k < L.lane.stops.size(); ++k)
        if (L.lane.stops[k].role == level::StopRole::Upcoming) upcoming = static_cast<int>(k);
    for (const level::TruckDef& t : L.trucks) {
        int i = L.IndexOfStop(t.stop);
        // Trucks queued behind the upcoming one wait in the tunnel at the edge of the view.
        if (upcoming >= 0 && std::max(0, i - 1) > upcoming) continue;
        float x = L.lane.stops[static_cast<std::size_t>(std::max(0, i - 1))].x;
        glm::vec2 half{scenes::kTruckLength * 0.5f, scenes::kTruckWidth * 0.5f};
        glm::vec2 mn = glm::vec2(x, L.lane.z) - half, mx = glm::vec2(x, L.lane.z) + half;
        glm::ivec2 a = PixelOf(e, mn, pic->w, pic->h), b = PixelOf(e, mx, pic->w, pic->h);
        app::Rgba paint = app::BodyColor(t.color);
        int inside = 0, painted = 0;
        for (int y = std::min(a.y, b.y); y < std::max(a.y, b.y); ++y)
            for (int x = std::min(a.x, b.x); x < std::max(a.x, b.x); ++x) {
                if (x < 0 || y < 0 || x >= pic->w || y >= pic->h) continue;
                if (!app::Fit::For(pic->w, pic->h).InsideCanvas({x + 0.5f, y + 0.5f})) continue;  // under a bar
                ++inside;
                app::Pixel p = app::PixelAt(pic, x, y);
                // The paint, or the darker paint of the empty bed.
                if (Near(p, paint) || Near(p, app::Mix(paint, {0, 0, 0, 255}, 0.45f))) ++painted;
            }
        if (inside == 0) continue;  // still off the picture, waiting further up the lane
        ++trucksSeen;
        EXPECT_GT(painted, inside / 2) << where << ": " << t.name << " at x " << x << ": " << painted << " of " << inside;
    }
    EXPECT_GE(trucksSeen, 2) << where << ": the loading truck and the next one are in view";

    // The stops are marked in lane paint, never in a colour a player could read as a hint.
    for (const level::StopDef& st : L.lane.stops) {
        glm::ivec2 m = PixelOf(e, {st.x, L.lane.z + 2.9f}, pic->w, pic->h);
        if (m.x < 0 || m.x >= pic->w) continue;
        app::Pixel p = app::PixelAt(pic, m.x, m.y);
        const int spread = std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b});
        EXPECT_LE(spread, 24) << where << ": the mark of " << st.name << " is coloured " << Show(p);
    }

    // Nothing is sliced by the edges of the screen: along both edges of the lane no truck
    // paint and no exit chevron shows.
    const app::Fit fit = app::Fit::For(pic->w, pic->h);
    const SDL_Rect vp = fit.Viewport();
    glm::ivec2 laneTop = PixelOf(e, {0.0f, L.lane.z + scenes::kTruckWidth * 0.5f}, pic->w, pic->h);
    glm::ivec2 laneBottom = PixelOf(e, {0.0f, L.lane.z - scenes::kTruckWidth * 0.5f}, pic->w, pic->h);
    const app::Rgba chevron = app::Mix(app::kLaneAsphalt, app::Rgba{250, 210, 60, 255}, 0.7f);
    for (int x : {vp.x, vp.x + vp.w - 1})
        for (int y = std::min(laneTop.y, laneBottom.y); y <= std::max(laneTop.y, laneBottom.y); ++y) {
            app::Pixel p = app::PixelAt(pic, x, y);
            bool sliced = Near(p, chevron, 12);
            for (const level::TruckDef& t : L.trucks) sliced = sliced || Near(p, app::BodyColor(t.color), 6);
            EXPECT_FALSE(sliced) << where << ": something is cut off at the edge, pixel (" << x << ", " << y << ") " << Show(p);
            if (sliced) return;
        }

    // No seam of ground between the lot's asphalt and its kerb, on any side.
    const scenes::LevelFrame frame = scenes::FrameOf(L);
    const glm::vec2 lotMin = frame.lotMin, lotMax = frame.lotMax;
    glm::ivec2 a = PixelOf(e, lotMin, pic->w, pic->h), b = PixelOf(e, lotMax, pic->w, pic->h);
    const int x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    int seams = 0;
    for (int y = y0 + 4; y < y1 - 4; y += 7)
        for (int x : {x0 - 1, x0, x0 + 1, x1 - 1, x1, x1 + 1}) seams += Near(app::PixelAt(pic, x, y), app::kGround, 2);
    for (int x = x0 + 4; x < x1 - 4; x += 7)
        for (int y : {y0 - 1, y0, y0 + 1, y1 - 1, y1, y1 + 1}) seams += Near(app::PixelAt(pic, x, y), app::kGround, 2);
    EXPECT_EQ(seams, 0) << where << ": ground shows between the lot and its kerb";
}

// A car's short side, in canvas pixels, that a fingertip finds: about 9 mm on a phone
// 1080 pixels across.
constexpr int kTappableCarPx = 110;

// How wide a car is drawn across its short side: the run of its paint through its middle.
int CarAcross(eng::Engine& e, SDL_Surface* pic, const level::CarDef& c, std::string* ends = nullptr) {
    const app::Rgba paint = c.mystery ? app::kMysteryBody : app::BodyColor(c.color);
    const bool turned = std::abs(std::sin(glm::radians(c.rotation))) > 0.7f;
    const glm::ivec2 mid = PixelOf(e, c.position, pic->w, pic->h);
    int run = 0;
    for (int sign : {-1, 1})
        for (int i = sign > 0 ? 1 : 0; i < 2 * pic->w; ++i) {
            glm::ivec2 q = turned ? glm::ivec2(mid.x, mid.y + sign * i) : glm::ivec2(mid.x + sign * i, mid.y);
            if (q.x < 0 || q.y < 0 || q.x >= pic->w || q.y >= pic->h || !Near(app::PixelAt(pic, q.x, q.y), paint, 6)) {
                if (ends) *ends += " ends at " + std::to_string(q.x) + "," + std::to_string(q.y);
                break;
            }
            ++run;
        }
    return run;
}

// No car within the edge margin or under an ability button (its badge included): by the
// camera, and in the picture, where no car paint shows in the strips along the sides.
void ExpectClearOfEdgesAndButtons(eng::Engine& e, SDL_Surface* pic, const level::LevelDef& L, const std::string& where) {
    std::vector<eng::Rect> buttons;
    for (const char* name : {"TileBtn", "HelicopterBtn"}) {
        eng::GameObject* b = e.Find(name);
        ASSERT_TRUE(b) << where << ": " << name;
        buttons.push_back(b->GetComponent<eng::RectTransform>()->CanvasRect());
        for (eng::Transform* child : b->transform.children())
            if (auto* rt = child->gameObject()->GetComponent<eng::RectTransform>(); rt && child->gameObject()->activeInHierarchy())
                buttons.push_back(rt->CanvasRect());
    }
    float lowest = 1e9f, highest = -1e9f;
    for (const level::CarDef& c : L.cars) {
        const bool turned = std::abs(std::sin(glm::radians(c.rotation))) > 0.7f;
        const glm::vec2 half = turned ? glm::vec2(0.95f, 0.45f) : glm::vec2(0.45f, 0.95f);
        const glm::vec2 a = e.camera().WorldToScreen({c.position.x - half.x, 0.0f, c.position.y - half.y});
        const glm::vec2 b = e.camera().WorldToScreen({c.position.x + half.x, 0.0f, c.position.y + half.y});
        const glm::vec2 mn = glm::min(a, b), mx = glm::max(a, b);
        lowest = std::min(lowest, mn.y), highest = std::max(highest, mx.y);
        EXPECT_GE(mn.x, scenes::kEdgeMargin - 0.5f) << where << ": " << c.name << " is framed against the left edge";
        EXPECT_LE(mx.x, 1080.0f - scenes::kEdgeMargin + 0.5f) << where << ": " << c.name << " is framed against the right edge";
        for (const eng::Rect& r : buttons)
            EXPECT_TRUE(mx.x <= r.x || mn.x >= r.x + r.w || mx.y <= r.y || mn.y >= r.y + r.h)
                << where << ": " << c.name << " lies under an ability button";
    }
    const app::Fit fit = app::Fit::For(pic->w, pic->h);
    std::vector<app::Rgba> paints = {app::kMysteryBody};
    for (int c = 0; c < 9; ++c) paints.push_back(app::BodyColor(c));
    int painted = 0;
    for (float y = lowest + 4.0f; y < highest - 4.0f && painted == 0; y += 3.0f)
        for (float x : {1.0f, 0.5f * scenes::kEdgeMargin, scenes::kEdgeMargin - 3.0f, 1077.0f, 1080.0f - 0.5f * scenes::kEdgeMargin, 1083.0f - scenes::kEdgeMargin}) {
            const glm::vec2 px = fit.ToPixels({x, y});
            const app::Pixel p = app::PixelAt(pic, static_cast<int>(px.x), static_cast<int>(px.y));
            for (const app::Rgba& paint : paints) painted += Near(p, paint, 4);
        }
    EXPECT_EQ(painted, 0) << where << ": car paint in the margin along a side of the screen";
}

// The framing: cars large enough to tap, and every car, queue spot (the extra ones too,
// for when they open), the truck point and the trucks at the loading and upcoming stops
// inside the picture, clear of the level's buttons and labels; the trucks still to fill
// are counted under the title.
void ExpectFramed(eng::Engine& e, SDL_Surface* pic, const level::LevelDef& L, const std::string& where) {
    const app::Fit fit = app::Fit::For(pic->w, pic->h);
    for (const level::CarDef& c : L.cars) {
        std::string ends;
        const float drawn = static_cast<float>(CarAcross(e, pic, c, &ends)) / fit.scale;
        const float framed = 0.9f * e.camera().ScaleAt(c.position);
        EXPECT_GE(framed, kTappableCarPx) << where << ": " << c.name << " is framed " << framed << " canvas px across";
        // The tutorial hand and its ring cover the cars round the first one.
        if (L.tutorial && glm::distance(c.position, L.cars.front().position) < 2.5f) continue;
        // A VIP neighbour's gold rim may cover a sliver of its side.
        EXPECT_NEAR(drawn, framed, 0.15f * e.camera().ScaleAt(c.position) + 3.0f / fit.scale) << where << ": " << c.name << " is drawn " << drawn << " canvas px across;" << ends;
    }
    auto inside = [&](glm::vec2 centre, glm::vec2 half, const std::string& what) {
        for (glm::vec2 corner : {centre - half, centre + half, centre + glm::vec2(half.x, -half.y), centre + glm::vec2(-half.x, half.y)}) {
            glm::vec2 at = e.camera().WorldToScreen({corner.x, 0.0f, corner.y});
            EXPECT_TRUE(at.x >= 0.0f && at.x <= 1080.0f && at.y >= scenes::kWorldBottomY - 1.0f && at.y <= scenes::kWorldTopY + 1.0f)
                << where << ": " << what << " reaches (" << at.x << ", " << at.y << ") on the canvas";
        }
    };
    for (const level::CarDef& c : L.cars) inside(c.position, {0.45f, 0.95f}, c.name);
    ExpectClearOfEdgesAndButtons(e, pic, L, where);
    for (const auto* spots : {&L.queueSpots, &L.extraSpots})
        for (const level::SpotDef& sp : *spots) inside(sp.position, glm::vec2(0.9f), "spot " + std::to_string(sp.number));
    for (const level::StopDef& st : L.lane.stops)
        if (st.role == level::StopRole::Main || st.role == level::StopRole::Upcoming) {
            inside({st.x, L.lane.z}, {scenes::kTruckLength * 0.5f, scenes::kTruckWidth * 0.5f}, "the truck at " + st.name);
            if (st.role == level::StopRole::Main) inside({st.x, L.lane.z - 5.0f}, glm::vec2(0.5f), "the truck point");
        }

    // The trucks waiting behind the upcoming one show their colours in the tunnel.
    int upcoming = -1;
    for (std::size_t k = 0; k < L.lane.stops.size(); ++k)
        if (L.lane.stops[k].role == level::StopRole::Upcoming) upcoming = static_cast<int>(k);
    const float tail = L.lane.stops[static_cast<std::size_t>(upcoming)].x - scenes::kTruckLength * 0.5f;
    const glm::ivec2 t0 = PixelOf(e, {-1e3f, L.lane.z - scenes::kTruckWidth}, pic->w, pic->h);
    const glm::ivec2 t1 = PixelOf(e, {tail, L.lane.z + scenes::kTruckWidth}, pic->w, pic->h);
    // The next one to come at least; past what the tunnel holds (on a wide lot, room for
    // one lamp and the count), a count stands for the rest.
    std::vector<const level::TruckDef*> waiting;
    for (const level::TruckDef& t : L.trucks)
        if (L.IndexOfStop(t.stop) - 1 > upcoming) waiting.push_back(&t);
    std::stable_sort(waiting.begin(), waiting.end(),
                     [&](const auto* a, const auto* b) { return L.IndexOfStop(a->stop) < L.IndexOfStop(b->stop); });
    if (waiting.size() > 1) waiting.resize(1);
    for (const level::TruckDef* truck : waiting) {
        const level::TruckDef& t = *truck;
        bool lit = false;
        for (int y = std::min(t0.y, t1.y); y <= std::max(t0.y, t1.y) && !lit; ++y)
            for (int x = std::max(0, t0.x); x < std::min(pic->w, t1.x) && !lit; ++x) lit = Near(app::PixelAt(pic, x, y), app::BodyColor(t.color), 4);
        EXPECT_TRUE(lit) << where << ": " << t.name << " waits in the tunnel unseen";
    }

    eng::GameObject* label = e.Find("TrucksLeft");
    ASSERT_TRUE(label) << where;
    const std::string& text = label->GetComponent<eng::Text>()->text;
    EXPECT_EQ(text, std::to_string(L.trucks.size()) + " trucks left") << where;
    // The words are drawn: light ink in the label's box.
    const eng::Rect r = label->GetComponent<eng::RectTransform>()->CanvasRect();
    int ink = 0;
    for (float y = r.y; y < r.y + r.h; y += 2.0f / fit.scale)
        for (float x = r.x; x < r.x + r.w; x += 2.0f / fit.scale) {
            glm::vec2 px = fit.ToPixels({x, y});
            app::Pixel p = app::PixelAt(pic, static_cast<int>(px.x), static_cast<int>(px.y));
            ink += p.r > 200 && p.g > 200 && p.b > 200;
        }
    EXPECT_GT(ink, 20) << where << ": \"" << text << "\" is not drawn";
}

class LevelPicture : public ::testing::TestWithParam<int> {};

TEST_P(LevelPicture, ShowsEveryCarSpotAndTruckWhereTheLevelPutsThem) {
    level::LevelDef L = ReadLevel(GetParam());
    ASSERT_FALSE(L.cars.empty());
    driver::DriverOptions o;
    o.level = GetParam();
    o.after = 1.0;  // the trucks have rolled in; no car has been tapped
    std::string error;
    auto session = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
    ASSERT_TRUE(session) << error;
    ASSERT_EQ(app::PlayToPicture(*session, o), "");
    // A level that opens a popup the first time (a feature unlocked, an ability's
    // tutorial) is looked at once it is closed.
    for (const std::string& panel : scenes::FirstTimePopups())
        if (session->engine().Find(panel)) {
            ASSERT_EQ(session->Press(panel + "Close"), "");
        }
    auto fonts = app::FindFonts("");
    ASSERT_TRUE(fonts) << fonts.error();
    for (auto [w, h] : {std::pair{1080, 2400}, std::pair{540, 1200}, std::pair{900, 1600}, std::pair{390, 844}}) {
        auto drawn = app::RenderToSurface(session->engine(), w, h, &*fonts);
        ASSERT_TRUE(drawn) << drawn.error();
        Picture pic(*drawn);
        const std::string where = "level " + std::to_string(GetParam()) + " at " + std::to_string(w) + "x" + std::to_string(h);
        ExpectPicturesLevel(session->engine(), pic.get(), L, where);
        ExpectFramed(session->engine(), pic.get(), L, where);
    }
}

// Every level that ships, as the content folder holds them.
std::vector<int> ShippedLevelNumbers() {
    std::vector<int> out;
    for (int n = 1; n <= 64; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Level_%02d.json", n);
        if (fs::exists(fs::path(TRUCKLOAD_SOURCE_DIR) / "content" / "levels" / name)) out.push_back(n);
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, LevelPicture, ::testing::ValuesIn(ShippedLevelNumbers()));
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LevelPicture);

TEST(ScriptedPicture, APictureAfterAScriptShowsWhereTheScriptLeftTheGame) {
    // Not the tutorial: its hand would cover the cars in front of the one it points at.
    level::LevelDef L = ReadLevel(4);
    ASSERT_FALSE(L.cars.empty());
    const level::CarDef& car = L.cars.front();
    fs::path script = fs::temp_directory_path() / ("tl_picture_script_" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(script);
        out << "wait 1\ntap " << car.name << "\nsettle 10\n";
    }
    driver::DriverOptions o;
    o.level = 4;
    o.script = script.string();
    std::string error;
    auto session = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
    ASSERT_TRUE(session) << error;
    ASSERT_EQ(app::PlayToPicture(*session, o), "");
    auto drawn = app::RenderToSurface(session->engine(), 540, 1200, nullptr);
    ASSERT_TRUE(drawn) << drawn.error();
    Picture pic(*drawn);
    // The tapped car has left its bay: the asphalt shows there now.
    EXPECT_TRUE(Near(At(session->engine(), pic.get(), car.position), app::kAsphalt))
        << car.name << " shows " << Show(At(session->engine(), pic.get(), car.position));
    for (std::size_t i = 1; i < L.cars.size(); ++i)
        EXPECT_TRUE(Near(At(session->engine(), pic.get(), L.cars[i].position), app::BodyColor(L.cars[i].color))) << L.cars[i].name;

    // A script that fails says where.
    {
        std::ofstream out(script);
        out << "wait 0.1\ntap Car_99\n";
    }
    auto again = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
    ASSERT_TRUE(again) << error;
    std::string e = app::PlayToPicture(*again, o);
    EXPECT_NE(e.find(script.string() + ":2:"), std::string::npos) << e;
    fs::remove(script);
}

// The charge badges on the ability buttons can be read: light digits on a dark disc, not
// white on the light face of the button.
TEST(ScriptedPicture, AbilityBadgesAreLightDigitsOnADarkDisc) {
    driver::DriverOptions o;
    o.level = 2;
    std::string error;
    auto session = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
    ASSERT_TRUE(session) << error;
    session->Run(1.0);
    auto fonts = app::FindFonts("");
    if (!fonts) GTEST_SKIP() << "no fonts: " << fonts.error();
    for (const char* name : {"AbilityHeliTiles", "AbilityHeliCircle"}) {
        eng::GameObject* badge = session->engine().FindIncludingInactive(name);
        ASSERT_TRUE(badge) << name;
        // as an unlocked ability with charges shows it: on a button that can be pressed
        for (eng::GameObject* g = badge; g; g = g->parentObject()) g->SetActive(true);
        if (auto* button = badge->parentObject()->GetComponent<eng::Button>()) button->interactable = true;
        auto drawn = app::RenderToSurface(session->engine(), 540, 1200, &*fonts);
        ASSERT_TRUE(drawn) << drawn.error();
        Picture pic(*drawn);
        const eng::Rect r = badge->GetComponent<eng::RectTransform>()->CanvasRect();
        const app::Fit fit = app::Fit::For(540, 1200);
        const glm::vec2 a = fit.ToPixels({r.x + r.w * 0.3f, r.y + r.h * 0.3f}), b = fit.ToPixels({r.x + r.w * 0.7f, r.y + r.h * 0.7f});
        int light = 0, dark = 0, total = 0;
        for (int y = static_cast<int>(std::min(a.y, b.y)); y <= static_cast<int>(std::max(a.y, b.y)); ++y)
            for (int x = static_cast<int>(std::min(a.x, b.x)); x <= static_cast<int>(std::max(a.x, b.x)); ++x) {
                app::Pixel p = app::PixelAt(pic.get(), x, y);
                const int luma = (p.r * 3 + p.g * 6 + p.b) / 10;
                light += luma > 200;
                dark += luma < 110;
                ++total;
            }
        EXPECT_GT(light, total / 12) << name << ": the digit";
        EXPECT_GT(dark, total / 3) << name << ": the disc under it, " << dark << " dark and " << light << " light of " << total;
    }
}

// ---- the binary ----

struct ChildRun {
    int code = -1;
    std::string err;
};

ChildRun RunBinary(const std::string& args, const std::string& env = "") {
    fs::path errFile = fs::temp_directory_path() / ("tl_shot_err_" + std::to_string(::getpid()));
    std::string cmd = env + " " + std::string(TRUCKLOAD_BINARY_DIR) + "/truckload " + args + " 2>" + errFile.string() + " >/dev/null";
    int status = std::system(cmd.c_str());
    ChildRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errFile);
    std::stringstream s;
    s << in.rdbuf();
    r.err = s.str();
    fs::remove(errFile);
    return r;
}

class Binary : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tl_shot_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Common() const { return "--data-dir " + (dir / "data").string(); }
};

TEST_F(Binary, WritesThePictureOfTheLevelWithNoDisplay) {
    fs::path png = dir / "shot.png";
    // No display of any kind: the program picks its own video driver.
    ChildRun r = RunBinary("--screenshot " + png.string() + " --level 2 --after 0.5 --size 540x1200 " + Common(),
                      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    ASSERT_EQ(r.code, 0) << r.err;
    Picture pic(IMG_Load(png.string().c_str()));
    ASSERT_TRUE(pic) << IMG_GetError();
    EXPECT_EQ(pic->w, 540);
    EXPECT_EQ(pic->h, 1200);
    Picture rgb(SDL_ConvertSurfaceFormat(pic.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    // The camera is the level's own: framed the way the level scene frames it.
    level::LevelDef L = ReadLevel(2);
    eng::Engine e;
    scenes::FrameCamera(e.camera(), L);
    for (const level::CarDef& c : L.cars) {
        app::Rgba paint = c.mystery ? app::kMysteryBody : app::BodyColor(c.color);
        EXPECT_TRUE(Near(At(e, rgb.get(), c.position), paint)) << c.name << " shows " << Show(At(e, rgb.get(), c.position));
    }
}

TEST_F(Binary, RefusesWhatItCannotDoWithAMessageNamingIt) {
    struct Case {
        const char* what;
        std::string args, env;
        int code;
        std::string says;
    } cases[] = {
        {"bad size", "--screenshot " + (dir / "a.png").string() + " --level 1 --size 540by1200", "", 2, "--size"},
        {"size too small", "--screenshot " + (dir / "a.png").string() + " --level 1 --size 8x8", "", 2, "--size"},
        {"missing font", "--screenshot " + (dir / "a.png").string() + " --level 1", "TRUCKLOAD_FONT_DIR=" + (dir / "nofonts").string(), 2,
         (dir / "nofonts" / "DejaVuSans.ttf").string()},
        {"unwritable picture", "--screenshot " + (dir / "no" / "such" / "dir" / "a.png").string() + " --level 1", "", 1, "cannot write"},
        {"level out of range", "--screenshot " + (dir / "a.png").string() + " --level 99", "", 2, "--level"},
        {"no display for the window", "--level 1", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", 1, "--screenshot"},
    };
    for (const Case& c : cases) {
        ChildRun r = RunBinary(c.args + " " + Common(), c.env);
        EXPECT_EQ(r.code, c.code) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": one clear line, got: " << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "a.png"));
}

}  // namespace

}  // namespace screenshot_test
#endif
