// The command line of the game binary, shared by the headless driver and the window
// front end: which level to play, the script and report of a headless run, where the
// saved game lives, the seed and frame time, and what a screenshot should show.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/LocalClock.h"
#include "level/LevelIndex.h"

namespace driver {

// The shortest frame time --dt takes, in seconds.
inline constexpr double kMinDt = 1e-4;

struct DriverOptions {
    bool headless = false;
    std::optional<int> level;  // 1..64: plays Level_NN, storing index N - 1 first
    std::string levelFile;     // a level template anywhere on disk
    std::string script;        // headless commands; empty: none
    std::string report = "-";  // JSON lines; "-" is standard output
    std::string dataDir;       // empty: the default data directory
    // --content: a content folder (levels/, config.json, ads.json) played instead of the
    // shipped one; empty: the shipped one.
    std::string contentDir;
    std::uint32_t seed = 1;
    double dt = 1.0 / 60.0;    // seconds per frame
    // --clock: where the game's local clock starts (it then runs with the frames). Unset:
    // a fixed date in a headless run or a picture, the system's clock in the window.
    std::optional<eng::LocalSeconds> clockStart;

    std::string screenshot;  // PNG to write; empty: no screenshot
    double after = 0.0;      // seconds of game time before the screenshot
    bool showFps = false;     // the frame-rate label (--fps)
    bool development = false; // a development build (--dev)
    int width = 1080;        // window or screenshot size in pixels (--size WxH)
    int height = 2400;

    // Warnings and errors of the game's log also go to standard error (the binary sets
    // it; in-process runs read the log instead).
    bool echoWarnings = false;
};

struct ParseOutcome {
    std::optional<DriverOptions> options;  // set when the command line is good and asks to run
    int exitCode = 0;                      // when options is empty: 0 after --help, 2 for a bad line
    std::string message;                   // help text, or what is wrong
};

// Parses argv. Mutually exclusive choices, ranges and readable files are checked here, so
// a bad command line never starts the game.
ParseOutcome ParseOptions(int argc, const char* const* argv);

// The preference store's file in a data directory.
std::string StoreFileIn(const std::string& dataDir);
// The data directory the options name, or the default one.
std::string DataDirOf(const DriverOptions& options);

constexpr int kFirstLevel = levelindex::kFirstNumber;
constexpr int kLastLevel = levelindex::kLastNumber;

}  // namespace driver
