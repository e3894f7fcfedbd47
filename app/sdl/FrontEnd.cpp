#include "app/sdl/FrontEnd.h"

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>

#include "app/headless/Script.h"
#include "app/sdl/Screenshot.h"
#include "app/sdl/TextCache.h"
#include "app/sdl/Window.h"
#include "engine/Engine.h"
#include "engine/TextFile.h"
#include "scenes/GameView.h"

namespace app {

namespace {

constexpr const char* kNoDisplayHint =
    "Use --headless --level N to play by script, or --screenshot FILE.png --level N to draw a level without a display.";

// The level object appears a moment after the scene starts; a picture before that
// would show an empty lot.
void RunUntilLevelBuilt(driver::Session& s) {
    for (int i = 0; i < 120; ++i) {
        // Only a level scene about to build its level is waited for: the first scene, the
        // menu, the loading screens and a level the lives gate held back are drawn as they are.
        if (!scenes::LevelPending(s.engine())) return;
        s.Step();
    }
}

}  // namespace

std::string PlayToPicture(driver::Session& session, const driver::DriverOptions& o) {
    if (!o.script.empty()) {
        auto text = eng::ReadTextFile(o.script);
        if (!text) return "--script " + o.script + " " + text.error();
        driver::Script script = driver::ParseScript(*text);
        if (!script.errors.empty()) return script.Describe(o.script);
        // A picture run keeps no report: the picture is the report.
        std::ostringstream discard;
        for (const driver::Command& c : script.commands)
            if (std::string e = session.Execute(c, &discard); !e.empty())
                return o.script + ":" + std::to_string(c.line) + ": " + driver::CommandName(c.kind) + ": " + e;
    }
    session.Run(o.after);
    RunUntilLevelBuilt(session);
    return {};
}

int RunScreenshotCommand(const driver::DriverOptions& o, std::ostream& err) {
    // Nothing here opens a window or a sound device, and SDL must never go looking for one.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    eng::Result<FontFiles> fonts = FindFonts("");
    if (!fonts) {
        err << "truckload: " << fonts.error() << "\n";
        return 2;
    }
    std::string error;
    auto session = driver::Session::Open(o, &error);
    if (!session) {
        err << "truckload: " << error << "\n";
        return 2;
    }
    if (std::string e = PlayToPicture(*session, o); !e.empty()) {
        err << "truckload: " << e << "\n";
        return 1;
    }
    if (eng::Result<> saved = SaveScreenshot(session->engine(), o.width, o.height, o.screenshot, &*fonts); !saved) {
        err << "truckload: " << saved.error() << "\n";
        return 1;
    }
    return 0;
}

int RunPlayCommand(const driver::DriverOptions& o, std::ostream& err) {
    if (std::string why = NoDisplayReason(); !why.empty()) {
        err << "truckload: cannot open the game window: " << why << ". " << kNoDisplayHint << "\n";
        return 1;
    }
    std::string error;
    // The window is the one host that plays on the player's own clock (unless --clock
    // asks for another start); pictures and headless runs never read it.
    auto session = driver::Session::Open(o, &error, SystemLocalTime);
    if (!session) {
        err << "truckload: " << error << "\n";
        return 2;
    }
    WindowOptions w;
    // The command line's default size is the canvas's, which fits few screens: a window
    // sized by hand is taken as asked, else it fits the screen.
    bool sized = o.width != 1080 || o.height != 2400;
    w.width = sized ? o.width : 0;
    w.height = sized ? o.height : 0;
    w.dt = o.dt;
    w.notice = session->storeNotice();
    return RunWindow(session->engine(), w);
}

int RunFrontEnd(const driver::DriverOptions& o, std::ostream& err) {
    if (!o.screenshot.empty()) return RunScreenshotCommand(o, err);
    return RunPlayCommand(o, err);
}

}  // namespace app
