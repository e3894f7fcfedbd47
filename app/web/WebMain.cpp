// The game in a browser page. The page (app/web/shell.html, pre.js) has mounted the
// saved game's folder and filled it from the browser's storage before main() runs; main
// opens the store there, builds the level scene as the desktop does, opens the window
// on the page's canvas and hands the window's one-frame function to the browser, which
// calls it once per display frame. main() returns while the game goes on.
//
// A few functions are exported for the page: the state the page's test hook reads, the
// notice of a save that could not be copied to the browser's storage, and the browser's
// word that the network went away or came back. Each frame the page's phone side
// (app/web/native.js) gets the vibrations the game asked for, and the window fits the game
// inside the screen's safe areas.
#include <emscripten.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/headless/Driver.h"
#include "app/headless/Options.h"
#include "app/sdl/Window.h"
#include "app/web/SyncedPrefStore.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SqlitePrefStore.h"
#include "engine/Ui.h"
#include "scenes/GameView.h"

namespace {

// The page lives as long as its tab: these are never torn down.
driver::Session* gSession = nullptr;
app::WindowLoop* gLoop = nullptr;
double gFirstFrameMs = -1;
std::string gStateText;
std::uint64_t gSoundsTaken = 0, gEventsTaken = 0;

// --- the phone side -------------------------------------------------------------------------
std::size_t gHapticsSent = 0;
int gSafeAreaVersion = -1;
double gSafeAreaRatio = 0;
int gSafeArea[4] = {0, 0, 0, 0};  // drawable pixels: left, top, right, bottom

eng::Reachability ReachabilityOf(int online) {
    return online ? eng::Reachability::ViaLocalAreaNetwork : eng::Reachability::NotReachable;
}

// Each vibration the game asked for (only while its vibration switch is on) reaches the
// browser's motor, medium or heavy. (The window takes them too, for its shake.)
void SendHaptics(eng::Engine& e) {
    eng::EngineScope scope(e);
    for (const scenes::Bump& b : scenes::BumpsSince(gHapticsSent))
        EM_ASM({ if (Module["truckloadVibrate"]) Module["truckloadVibrate"]($0); }, b.heavy ? 1 : 0);
}

// The screen's safe areas, CSS pixels in from each edge, in drawable pixels for the window,
// which fits the game's canvas inside them. The whole canvas moves in, the lane and the lot
// with the top bar and the ability buttons, so nothing the game lays out over the world
// lands on anything else; the bars around it still fill the screen.
void FollowSafeArea() {
    const int version = EM_ASM_INT({ return Module["truckloadSafeAreaVersion"] ? Module["truckloadSafeAreaVersion"]() : 0; });
    const double ratio = EM_ASM_DOUBLE({ return window.devicePixelRatio || 1; });
    if (version == gSafeAreaVersion && ratio == gSafeAreaRatio) return;
    gSafeAreaVersion = version;
    gSafeAreaRatio = ratio;
    for (int i = 0; i < 4; ++i)
        gSafeArea[i] = static_cast<int>(std::lround(
            EM_ASM_DOUBLE({ return Module["truckloadSafeArea"] ? Module["truckloadSafeArea"]($0) : 0; }, i) * ratio));
    app::SetSafeArea(*gLoop, gSafeArea[0], gSafeArea[1], gSafeArea[2], gSafeArea[3]);
}

void OneFrame(void*) {
    if (!gLoop) return;
    FollowSafeArea();
    if (!app::WindowFrame(*gLoop)) {
        emscripten_cancel_main_loop();
        app::CloseWindowLoop(gLoop);
        gLoop = nullptr;
        return;
    }
    if (gFirstFrameMs < 0) gFirstFrameMs = emscripten_get_now();
    if (gSession) SendHaptics(gSession->engine());
}

}  // namespace

extern "C" {

// The page's view of the game, as JSON: the driver's snapshot of the game, what the
// window has counted, and where each car still in the lot is on the canvas element
// (drawable pixels), which is what a test's finger needs.
EMSCRIPTEN_KEEPALIVE const char* truckload_state() {
    using nlohmann::json;
    json s;
    s["running"] = gLoop != nullptr;
    s["firstFrameMs"] = gFirstFrameMs;
    if (gLoop) {
        const app::WindowStats& st = app::StatsOf(*gLoop);
        s["frames"] = st.framesDrawn;
        s["touches"] = st.touches;
        s["clicks"] = st.clicks;
        s["drawable"] = {st.drawableW, st.drawableH};
        // Where the canvas lies in the drawable: its top-left and bottom-right corners.
        const glm::vec2 a = app::CanvasToDrawable(*gLoop, {0, eng::kCanvasSize.y}), b = app::CanvasToDrawable(*gLoop, {eng::kCanvasSize.x, 0});
        s["canvasBox"] = {a.x, a.y, b.x, b.y};
    }
    if (gSession) {
        const eng::Engine& e = gSession->engine();
        s["online"] = e.internetReachability != eng::Reachability::NotReachable;
        s["safeArea"] = {gSafeArea[0], gSafeArea[1], gSafeArea[2], gSafeArea[3]};
        s["haptics"] = gHapticsSent;
    }
    json lot = json::array();
    if (gSession) {
        eng::Engine& e = gSession->engine();
        json snap = scenes::TakeSnapshot(e, gSoundsTaken, gEventsTaken);
        std::set<std::string> inLot;
        for (const json& name : snap.value("AllCars", json::array()))
            if (name.is_string()) inLot.insert(name.get<std::string>());
        for (const json& car : snap.value("cars", json::array())) {
            if (!inLot.count(car.value("name", ""))) continue;
            const json& p = car["position"];
            glm::vec2 canvas = e.camera().WorldToScreen(glm::vec3(p[0].get<float>(), p[1].get<float>(), p[2].get<float>()));
            glm::vec2 px = gLoop ? app::CanvasToDrawable(*gLoop, canvas) : canvas;
            lot.push_back({{"name", car["name"]}, {"color", car["color"]}, {"moved", car.value("Ismoved", false)},
                           {"x", px.x}, {"y", px.y}});
        }
        s["snapshot"] = std::move(snap);
        // The buttons a finger could press now, topmost first, at their centres.
        json buttons = json::array();
        std::vector<eng::GameObject*> order = e.ui().DrawOrder();
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            eng::GameObject* g = *it;
            const auto* b = g->GetComponent<eng::Button>();
            const auto* rt = g->GetComponent<eng::RectTransform>();
            if (!b || !rt || !g->activeInHierarchy() || !b->CanPress()) continue;
            eng::Rect r = rt->CanvasRect();
            if (r.w <= 0 || r.h <= 0) continue;
            glm::vec2 px = gLoop ? app::CanvasToDrawable(*gLoop, glm::vec2(r.x + r.w / 2, r.y + r.h / 2)) : glm::vec2(0);
            buttons.push_back({{"name", g->name}, {"x", px.x}, {"y", px.y}});
        }
        s["buttons"] = std::move(buttons);
    }
    s["carsInLot"] = std::move(lot);
    gStateText = s.dump();
    return gStateText.c_str();
}

// The page could not copy the save to the browser's storage (or read it back at start).
EMSCRIPTEN_KEEPALIVE void truckload_storage_failed(const char* why) {
    eng::Debug::LogWarning(std::string("Saved game: the browser's storage refused it (") + (why ? why : "no reason given") +
                           "); playing on, progress is kept only while this page is open");
}

// The browser's online and offline events: the engine's internet reachability follows.
EMSCRIPTEN_KEEPALIVE void truckload_set_online(int online) {
    if (!gSession) return;
    eng::Engine& e = gSession->engine();
    const eng::Reachability now = ReachabilityOf(online);
    if (e.internetReachability == now) return;
    e.internetReachability = now;
    eng::Debug::Log(online ? "The browser is online again" : "The browser is offline");
}

}  // extern "C"

int main() {
    driver::DriverOptions options;
    options.dataDir = web::kSaveDir;
    // Warnings and errors reach the browser's console.
    options.echoWarnings = true;
    eng::SqliteOpenReport report;
    auto file = eng::OpenSqlitePrefStore(driver::StoreFileIn(options.dataDir), &report);
    auto store = std::make_unique<web::SyncedPrefStore>(std::move(file), web::RequestSaveSync);
    std::string error;
    // The page plays on the player's own clock, as the desktop window does.
    std::unique_ptr<driver::Session> session =
        driver::Session::Open(options, std::move(store), &error, app::SystemLocalTime);
    if (!session) {
        std::fprintf(stderr, "truckload: %s\n", error.c_str());
        return 2;
    }
    // Offline from the start (an installed page opened with no network): the first scene
    // and the ad layer see it before their first frame.
    session->engine().internetReachability = ReachabilityOf(EM_ASM_INT({ return Module["truckloadOnline"] ? Module["truckloadOnline"]() : 1; }));
    if (!report.warning.empty()) eng::Debug::LogWarning(report.warning);
    for (const std::string& line : report.valueWarnings) eng::Debug::LogWarning(line);
    // A store that was started afresh wrote its first values while it was being opened.
    web::RequestSaveSync();

    app::WindowOptions w;
    w.fontDir = "/fonts";
    w.hostPaced = true;
    w.notice = report.notice;
    int code = 0;
    app::WindowLoop* loop = app::OpenWindowLoop(session->engine(), w, &code);
    if (!loop) return code;
    gSession = session.release();
    gLoop = loop;
    emscripten_set_main_loop_arg(OneFrame, nullptr, 0, 0);
    return 0;
}
