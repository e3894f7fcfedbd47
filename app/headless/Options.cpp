/*
 * Turns the command line into one DriverOptions value, or into an exit code and a message.
 * ParseOptions lets CLI11 fill a local copy of the options, then checks what CLI11 was not told
 * about: ranges, readable files, folders, sizes and dates. The copy reaches the caller at the very
 * end, so an outcome that carries options has passed each check here. The two small path functions
 * turn the data directory option into a real directory and the store's file in it.
 */
#include "app/headless/Options.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <CLI/CLI.hpp>

#include "engine/SqlitePrefStore.h"
#include "engine/TextFile.h"

namespace driver {

namespace fs = std::filesystem;

namespace {

// A file named on the command line must be a readable regular file, now, before a run
// depends on it. A device or FIFO would be read forever or wait forever.
std::string CheckReadable(const std::string& what, const std::string& path) {
    // An empty string means the file passed, which is why callers test for a non-empty result. A
    // failure text names the option first, then the path, then the reason.
    eng::Result<> readable = eng::CheckTextFile(path);
    return readable ? std::string() : what + " " + path + " " + readable.error();
}

}  // namespace

std::string StoreFileIn(const std::string& dataDir) { return (fs::path(dataDir) / "prefs.db").string(); }

// An empty dataDir counts as not given, so an explicit empty --data-dir also lands in the default
// directory.
std::string DataDirOf(const DriverOptions& options) {
    return options.dataDir.empty() ? eng::DefaultDataDirectory() : options.dataDir;
}

// CLI11 writes through references into `o` and the locals below, so these must outlive the parse.
// Every early return leaves `out.options` unset, and that is how the caller knows not to run.
ParseOutcome ParseOptions(int argc, const char* const* argv) {
    ParseOutcome out;
    DriverOptions o;
    CLI::App app{"Truckload: a colour-matching puzzle of cars and trucks", "truckload"};
    app.set_help_flag("-h,--help", "Show this help and exit");

    // These three are parsed into locals because their text needs a range check or a conversion
    // before it may enter the options.
    int level = 0;
    std::string size;
    std::string clock;
    app.add_flag("--headless", o.headless, "Play with no window, driven by a script");
    auto* levelOpt = app.add_option("--level", level, "Play level N (1..64); stores index N - 1 before the level starts");
    auto* fileOpt = app.add_option("--level-file", o.levelFile, "Play a level template from any path");
    levelOpt->excludes(fileOpt);
    fileOpt->excludes(levelOpt);
    app.add_option("--script", o.script, "Headless commands, one a line (see docs/scripting.md)");
    // capture_default_str copies the field's present value into the help text, so the default
    // shown there follows the one in DriverOptions.
    app.add_option("--report", o.report, "Where the JSON-lines report goes; - for standard output")
        ->capture_default_str();
    app.add_option("--data-dir", o.dataDir, "Where the saved game lives (default: $XDG_DATA_HOME/truckload)");
    app.add_option("--content", o.contentDir,
                   "A content folder (levels/, config.json, ads.json) to play instead of the shipped one");
    app.add_option("--seed", o.seed, "Seed of the game's random numbers")->capture_default_str();
    app.add_option("--dt", o.dt, "Seconds per frame")->capture_default_str();
    auto* clockOpt = app.add_option("--clock", clock,
                                    "Local date and time the game's clock starts at, YYYY-MM-DDTHH:MM:SS (default " +
                                        eng::FormatLocalDateTime(eng::DefaultClockStart()) +
                                        "; the window uses the system's clock unless given one)");
    auto* shotOpt = app.add_option("--screenshot", o.screenshot, "Write a PNG of the game after --after seconds");
    app.add_option("--after", o.after, "Seconds of game time before the screenshot")->capture_default_str();
    app.add_option("--size", size,
                   "Window or screenshot size, WxH (default: a screenshot is 1080x2400; the window is 540x1200, "
                   "or less to fit the screen)");
    app.add_flag("--fps", o.showFps, "Show the frame rate along the top of the screen");
    app.add_flag("--dev", o.development, "A development build: developer buttons (level skipping, scene chooser)");
    // get_option finds options already added and throws for an unknown name, so this must come
    // after --headless is declared.
    shotOpt->excludes(app.get_option("--headless"));

    try {
        // CallForHelp derives from ParseError, so it has to be caught first; in the other order
        // --help would end with exit code 2 and an error text.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        out.exitCode = 0;
        out.message = app.help();
        return out;
    } catch (const CLI::ParseError& e) {
        out.exitCode = 2;
        out.message = std::string("truckload: ") + e.what() + "\nRun with --help for the options.";
        return out;
    }

    // Returns a copy of `out` with the code and message filled in, so each check can refuse with a
    // single return.
    auto bad = [&](const std::string& msg) {
        out.exitCode = 2;
        out.message = "truckload: " + msg;
        return out;
    };

    // The count tells an option that was given from one left at its initial value: `--level 0` is
    // refused as out of range, while no --level leaves `o.level` unset.
    if (levelOpt->count() > 0) {
        if (level < kFirstLevel || level > kLastLevel)
            return bad("--level " + std::to_string(level) + " is out of range: levels are numbered " +
                       std::to_string(kFirstLevel) + " to " + std::to_string(kLastLevel));
        o.level = level;
    }
    if (fileOpt->count() > 0) {
        if (o.levelFile.empty()) return bad("--level-file needs a path");
        if (auto e = CheckReadable("--level-file", o.levelFile); !e.empty()) return bad(e);
    }
    // A content folder is checked now: a run that cannot find its levels must not start.
    if (app.get_option("--content")->count() > 0) {
        if (o.contentDir.empty()) return bad("--content needs a folder");
        // With an error code is_directory does not throw; a path that cannot be examined simply
        // gives false and is refused with the same message.
        std::error_code ec;
        if (!fs::is_directory(o.contentDir, ec))
            return bad("--content " + o.contentDir + " is not a folder");
        if (!fs::is_directory(fs::path(o.contentDir) / "levels", ec))
            return bad("--content " + o.contentDir + " has no levels/ folder");
    }
    if (!o.script.empty())
        if (auto e = CheckReadable("--script", o.script); !e.empty()) return bad(e);
    if (!o.script.empty() && !o.headless && o.screenshot.empty())
        return bad("--script is read only with --headless or --screenshot");
    // Below a tenth of a millisecond a wait's frame count outgrows what a run can count
    // (and a second would take ten thousand frames): a typo, not a frame time.
    if (!(o.dt >= kMinDt) || !std::isfinite(o.dt) || o.dt > 1.0) {
        // A stream keeps small values legible: 0.00000001 prints as 1e-08, where std::to_string
        // would show 0.000000.
        std::ostringstream got;
        got << o.dt;
        return bad("--dt must be from 0.0001 to 1 second, got " + got.str());
    }
    // Written as a negated comparison so that NaN, which fails every ordering test, is refused
    // too.
    if (!(o.after >= 0.0) || !std::isfinite(o.after)) return bad("--after must be 0 or more seconds");
    if (!size.empty()) {
        std::smatch m;
        // At most five digits a side keeps std::stoi below from overflowing: the largest number it
        // can meet is 99999, which the range check then refuses. regex_match needs the whole text
        // to fit, so `540x1200px` fails.
        static const std::regex kSize(R"((\d{1,5})x(\d{1,5}))");
        if (!std::regex_match(size, m, kSize)) return bad("--size must look like WIDTHxHEIGHT, e.g. 540x1200, got " + size);
        o.width = std::stoi(m[1]);
        o.height = std::stoi(m[2]);
        if (o.width < 16 || o.height < 16 || o.width > 8192 || o.height > 8192)
            return bad("--size " + size + " is out of range (16 to 8192 pixels a side)");
    }
    // Without --clock the start stays unset, which leaves the choice of clock to whoever runs the
    // game.
    if (clockOpt->count() > 0) {
        o.clockStart = eng::ParseLocalDateTime(clock);
        if (!o.clockStart)
            return bad("--clock must be a local date and time YYYY-MM-DDTHH:MM:SS (years 1970 to 9999), e.g. "
                       "2025-03-01T08:30:00, got '" + clock + "'");
    }
    if (o.report.empty()) return bad("--report needs a file, or - for standard output");
    out.options = o;
    return out;
}

}  // namespace driver
