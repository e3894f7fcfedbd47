// The headless driver: plays the real scenes with no window, from a script of
// commands, with a fixed seed and frame time, and reports the game's state as JSON
// lines. Scenario tests run it in-process through Session; the binary runs it through
// RunHeadless. The commands and the report are described in docs/scripting.md.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "app/headless/Options.h"
#include "app/headless/Script.h"
#include "engine/Engine.h"
#include "scenes/GameView.h"

namespace driver {

// How long nothing may happen before `settle` calls the game settled, in seconds of
// frames run (real time): longer than every pause the rules make between two moves (the
// 0.8 s before the second queue pass, the 0.7 s queue-full check), and short enough that
// a paused game (time scale 0) ends a settle soon.
constexpr double kQuietSeconds = 2.0;

struct SettleResult {
    bool settled = false;   // false: MAX ran out while something still moved
    double seconds = 0.0;   // real time the settle ran
};

class Session {
public:
    // Opens the store in the data directory, checks the services' settings, prepares the
    // level the options name and builds the level scene, or, with no level named, the
    // first scene. Returns null with *error set (and nothing stored) when the settings or
    // the level cannot be read or are refused.
    // The game's local clock is `hostClock` when one is given and the options ask for no
    // start of their own (the window passes the system's); otherwise it starts at the
    // options' --clock, or the fixed default, and runs with the frames.
    static std::unique_ptr<Session> Open(const DriverOptions& options, std::string* error,
                                         eng::LocalClock hostClock = {});
    // The same over a store given by the caller (tests use an in-memory one).
    static std::unique_ptr<Session> Open(const DriverOptions& options, std::unique_ptr<eng::PrefStore> store,
                                         std::string* error, eng::LocalClock hostClock = {});
    ~Session();

    eng::Engine& engine() { return *engine_; }

    // One frame of the options' frame time.
    void Step();
    // Frames until `seconds` of frame time have run (at least one when seconds > 0).
    void Run(double seconds);
    SettleResult Settle(double maxSeconds = kDefaultSettleSeconds);

    // Input through the same paths a player's finger takes. Empty on success, else why not.
    std::string Tap(const std::string& objectName);
    std::string Press(const std::string& objectName);
    void Key(int key);

    // Runs one script command; empty on success, else the error (without the line number).
    std::string Execute(const Command& command, std::ostream* report);

    // The state snapshot; takes the log lines, analytics events and sounds since the
    // previous snapshot.
    nlohmann::json Snapshot();

    const SettleResult& lastSettle() const { return lastSettle_; }
    // A short line for the player when the saved game is not used or kept as it is
    // (set aside, read-only, or no store at all this run); empty when all is well.
    const std::string& storeNotice() const { return storeNotice_; }

private:
    Session() = default;
    bool Busy();

    DriverOptions options_;
    std::unique_ptr<eng::Engine> engine_;
    scenes::RestWatch rest_;
    std::uint64_t soundsTaken_ = 0;
    std::uint64_t eventsTaken_ = 0;
    SettleResult lastSettle_;
    bool settledOnce_ = false;
    std::string storeNotice_;
};

// One line of the report: the snapshot as JSON, whatever bytes its texts hold.
std::string ReportLine(const nlohmann::json& snapshot);

// The whole headless run of the binary: exit code 0 when the script ran to its end,
// 1 when a command failed while playing, 2 for a script or level that was refused.
int RunHeadless(const DriverOptions& options, std::ostream& out, std::ostream& err);

}  // namespace driver
