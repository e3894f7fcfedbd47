// The game in a browser page. The page (app/web/shell.html, pre.js) has mounted the
// saved game's folder and filled it from the browser's storage before main() runs; main
// opens the store there, builds the level scene as the desktop does, opens the window
// on the page's canvas and hands the window's one-frame function to the browser, which
// calls it once per display frame. main() returns while the game goes on.
//
// A few functions are exported for the page: the state the page's test hook reads, and
// the notice of a save that could not be copied to the browser's storage.
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/headless/Driver.h"
#include "app/headless/Options.h"
#include "app/sdl/Window.h"
#include "app/web/SyncedPrefStore.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SqlitePrefStore.h"
#include "flow/CurrentLevelManager.h"
#include "flow/LoadLevel.h"
#include "gameplay/MainTruck.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/Unit.h"

namespace {

// The page lives as long as its tab: these are never torn down.
driver::Session* gSession = nullptr;
app::WindowLoop* gLoop = nullptr;
double gFirstFrameMs = -1;
std::string gStateText;

void OneFrame(void*) {
    if (!gLoop) return;
    if (!app::WindowFrame(*gLoop)) {
        emscripten_cancel_main_loop();
        app::CloseWindowLoop(gLoop);
        gLoop = nullptr;
        return;
    }
    if (gFirstFrameMs < 0) gFirstFrameMs = emscripten_get_now();
}

}  // namespace

extern "C" {

// The page's view of the game, as JSON: what its test hook and notices need.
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
    }
    json cars = json::array();
    if (gSession) {
        eng::Engine& e = gSession->engine();
        LoadLevel* l = LoadLevel::instance;
        s["levelIndex"] = l ? l->LevelPlayed : -1;
        s["levelBuilt"] = l && l->levelObject();
        s["levelComplete"] = l && l->LevelComplete && l->LevelComplete->activeInHierarchy();
        s["levelFailed"] = l && l->LevelFailed && l->LevelFailed->activeInHierarchy();
        if (CurrentLevelManager* m = CurrentLevelManager::instance) {
            for (const auto& ref : m->AllCars) {
                if (!ref) continue;
                const Unit* u = ref->GetComponent<Unit>();
                glm::vec2 canvas = e.camera().WorldToScreen(ref->transform.position());
                glm::vec2 px = gLoop ? app::CanvasToDrawable(*gLoop, canvas) : canvas;
                cars.push_back({{"name", ref->name},
                                {"color", u ? static_cast<int>(u->carColor) : -1},
                                {"moved", u && u->Ismoved},
                                {"x", px.x},
                                {"y", px.y}});
            }
        }
        QueueHandling* q = QueueHandling::instance;
        const MainTruck* truck = q && q->MainTruck ? q->MainTruck->GetComponent<MainTruck>() : nullptr;
        s["truckColor"] = truck ? static_cast<int>(truck->BusColor) : -1;
        json prefs = json::object();
        for (const auto& [k, v] : e.prefs().All()) {
            if (auto* i = std::get_if<int>(&v)) prefs[k] = *i;
            else if (auto* t = std::get_if<std::string>(&v)) prefs[k] = *t;
            else prefs[k] = std::get<float>(v);
        }
        s["prefs"] = prefs;
    }
    s["cars"] = cars;
    gStateText = s.dump();
    return gStateText.c_str();
}

// The page could not copy the save to the browser's storage (or read it back at start).
EMSCRIPTEN_KEEPALIVE void truckload_storage_failed(const char* why) {
    eng::Debug::LogWarning(std::string("Saved game: the browser's storage refused it (") + (why ? why : "no reason given") +
                           "); playing on, progress is kept only while this page is open");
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
        std::fprintf(stderr, "truckload: the level is refused:\n%s\n", error.c_str());
        return 2;
    }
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
