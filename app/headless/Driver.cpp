#include "app/headless/Driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/Log.h"
#include "engine/SqlitePrefStore.h"
#include "engine/TextFile.h"
#include "engine/Ui.h"
#include "scenes/GameView.h"

namespace driver {

std::unique_ptr<Session> Session::Open(const DriverOptions& options, std::string* error, eng::LocalClock hostClock) {
    std::string dir = DataDirOf(options);
    eng::SqliteOpenReport report;
    auto store = eng::OpenSqlitePrefStore(StoreFileIn(dir), &report);
    // The data directory may hold its own ads.json: the session reads it from there.
    DriverOptions withDir = options;
    withDir.dataDir = dir;
    auto session = Open(withDir, std::move(store), error, std::move(hostClock));
    if (!session) {
        // The level was refused; what the store had to say must not be lost with it.
        if (options.echoWarnings && !report.warning.empty())
            std::fprintf(stderr, "truckload: warning: %s\n", report.warning.c_str());
        return session;
    }
    if (!report.warning.empty()) eng::Debug::LogWarning(report.warning);
    for (const std::string& w : report.valueWarnings) eng::Debug::LogWarning(w);
    session->storeNotice_ = report.notice;
    // Events go beside the saved game; the engine's start cleared any earlier file.
    scenes::SetEventFile(dir + "/analytics.jsonl");
    return session;
}

std::unique_ptr<Session> Session::Open(const DriverOptions& options, std::unique_ptr<eng::PrefStore> store,
                                       std::string* error, eng::LocalClock hostClock) {
    std::unique_ptr<Session> s(new Session());
    s->options_ = options;
    eng::EngineConfig config;
    config.seed = options.seed;
    config.prefs = std::move(store);
    config.developmentBuild = options.development;
    config.contentDir = options.contentDir;
    scenes::SetShowFps(options.showFps);
    if (options.clockStart) config.clockStart = *options.clockStart;
    else config.localClock = std::move(hostClock);
    s->engine_ = std::make_unique<eng::Engine>(std::move(config));
    eng::Engine& e = *s->engine_;
    e.log().echoWarnings = options.echoWarnings;

    // The services' settings are checked before anything runs or is stored.
    if (std::string why = scenes::ConfigureServices(e, options.dataDir); !why.empty()) {
        if (error) *error = "the configuration is refused:\n" + why;
        return nullptr;
    }
    // Without a level named, the game starts as a player's does: from the first scene,
    // with the stored state.
    if (!options.level && options.levelFile.empty()) {
        scenes::StartFirstScene(e);
        return s;
    }
    // Nothing is stored for a level that is refused.
    if (std::string why = scenes::PrepareLevel(e, options.level, options.levelFile); !why.empty()) {
        if (error) *error = "the level is refused:\n" + why;
        return nullptr;
    }
    scenes::StartLevelScene(e);
    return s;
}

Session::~Session() = default;

// The engine makes itself current for the frame; the other entry points make it current
// around what they read and feed, so several sessions can live side by side.
void Session::Step() { engine_->Step(options_.dt); }

void Session::Run(double seconds) {
    eng::EngineScope scope(*engine_);
    if (seconds <= 0) return;
    // Whole frames: a wait of 0.5 s at 1/60 s runs 30 frames, not 31.
    auto frames = static_cast<long long>(std::ceil(seconds / options_.dt - 1e-9));
    for (long long i = 0; i < std::max(1LL, frames); ++i) Step();
}

bool Session::Busy() { return rest_.Busy(*engine_); }

SettleResult Session::Settle(double maxSeconds) {
    eng::EngineScope scope(*engine_);
    SettleResult r;
    double quiet = 0.0;
    Busy();  // takes the positions to compare the first frame against
    while (r.seconds < maxSeconds - 1e-9) {
        Step();
        r.seconds += options_.dt;
        if (Busy()) quiet = 0.0;
        else quiet += options_.dt;
        if (quiet >= kQuietSeconds - 1e-9) {
            r.settled = true;
            break;
        }
    }
    lastSettle_ = r;
    settledOnce_ = true;
    return r;
}

std::string Session::Tap(const std::string& name) {
    eng::EngineScope scope(*engine_);
    eng::Engine& e = *engine_;
    eng::GameObject* g = e.Find(name);
    if (!g) {
        if (e.FindIncludingInactive(name)) return "object '" + name + "' is not active";
        return "no object named '" + name + "'";
    }
    glm::vec2 point;
    if (auto* rt = g->GetComponent<eng::RectTransform>()) {
        eng::Rect r = rt->CanvasRect();
        point = {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    } else {
        point = e.camera().WorldToScreen(g->transform.position());
    }
    e.SetPointer(point);
    e.QueueTap(point);
    Step();
    return {};
}

std::string Session::Press(const std::string& name) {
    eng::EngineScope scope(*engine_);
    eng::Engine& e = *engine_;
    eng::Button* b = e.ui().FindButton(name);
    if (!b) {
        if (eng::GameObject* g = e.FindIncludingInactive(name)) {
            if (!g->activeInHierarchy()) return "object '" + name + "' is not active";
            return "object '" + name + "' is not a button";
        }
        return "no object named '" + name + "'";
    }
    if (!b->Click()) eng::Debug::LogWarning("driver: press " + name + ": the button cannot be pressed now");
    Step();
    return {};
}

void Session::Key(int key) {
    eng::EngineScope scope(*engine_);
    engine_->QueueKey(key);
    Step();
}

std::string Session::Execute(const Command& c, std::ostream* report) {
    eng::EngineScope scope(*engine_);
    switch (c.kind) {
        case CommandKind::Wait: Run(c.seconds); return {};
        case CommandKind::Tap: return Tap(c.name);
        case CommandKind::Press: return Press(c.name);
        case CommandKind::Key: Key(c.key); return {};
        case CommandKind::Settle: Settle(c.seconds); return {};
        case CommandKind::Load:
            // A scene that is not in the build is refused by the engine, with a logged error.
            engine_->LoadScene(c.scene);
            Step();
            return {};
        case CommandKind::Dump:
            if (report) *report << ReportLine(Snapshot()) << "\n" << std::flush;
            return {};
    }
    return {};
}

std::string ReportLine(const nlohmann::json& snapshot) {
    // Text in a snapshot comes from the saved game, level files and paths; a byte that is
    // not UTF-8 is replaced, never thrown on.
    return snapshot.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json Session::Snapshot() {
    eng::EngineScope scope(*engine_);
    nlohmann::json j = scenes::TakeSnapshot(*engine_, soundsTaken_, eventsTaken_);
    if (settledOnce_) j["lastSettle"] = {{"settled", lastSettle_.settled}, {"seconds", lastSettle_.seconds}};
    else j["lastSettle"] = nullptr;
    return j;
}

int RunHeadless(const DriverOptions& options, std::ostream& out, std::ostream& err) {
    Script script;
    if (!options.script.empty()) {
        auto text = eng::ReadTextFile(options.script);
        if (!text) {
            err << "truckload: --script " << options.script << " " << text.error() << "\n";
            return 2;
        }
        script = ParseScript(*text);
        if (!script.errors.empty()) {
            err << script.Describe(options.script) << "\n";
            return 2;
        }
    }

    // The report file is only tried here (appending changes nothing); it is emptied once
    // the level has been accepted, so a refused run leaves an old report as it was.
    if (options.report != "-" && !std::ofstream(options.report, std::ios::binary | std::ios::app)) {
        err << "truckload: --report " << options.report << " cannot be written\n";
        return 2;
    }

    std::string error;
    auto session = Session::Open(options, &error);
    if (!session) {
        err << "truckload: " << error << "\n";
        return 2;
    }

    std::ofstream file;
    std::ostream* report = &out;
    if (options.report != "-") {
        file.open(options.report, std::ios::binary | std::ios::trunc);
        if (!file) {
            err << "truckload: --report " << options.report << " cannot be written\n";
            return 2;
        }
        report = &file;
    }
    for (const Command& c : script.commands) {
        std::string e = session->Execute(c, report);
        if (!e.empty()) {
            err << (options.script.empty() ? "script" : options.script) << ":" << c.line << ": " << CommandName(c.kind)
                << ": " << e << "\n";
            *report << ReportLine(session->Snapshot()) << "\n" << std::flush;
            return 1;
        }
    }
    // A script without a dump still leaves one snapshot, of the end of the run.
    if (!script.HasDump()) *report << ReportLine(session->Snapshot()) << "\n";
    report->flush();
    if (!*report) {
        err << "truckload: writing the report failed\n";
        return 1;
    }
    return 0;
}

}  // namespace driver
