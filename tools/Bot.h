// The bot: plays a solver's tap order through the real level scene in the headless
// driver, a tap (or an ability) and then a settle at a time, the way a player waits for
// the lot to come to rest, and checks after every step that the game agrees with the
// rules model about which cars are still in the lot. It wins only when the game shows
// its win panel.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "level/LevelTemplate.h"

namespace tools {

struct BotResult {
    bool won = false;
    bool lost = false;         // game and model both ended the level as lost (allowLoss)
    std::string failure;       // what went wrong, naming the tap; empty when won
    int taps = 0;
    double gameSeconds = 0.0;  // frame time the run took
};

// An order is a list of steps, each played to rest before the next: a car's name is a
// tap on that car; the two ability steps press the ability's button, and the lift then
// taps the car named, which the helicopter takes to the truck. The save the bot plays on
// holds a charge for every press the order makes.
inline constexpr std::string_view kExtraSpotsStep = "+spots";
inline constexpr std::string_view kLiftStepPrefix = "+lift:";
inline std::string LiftStep(const std::string& car) { return std::string(kLiftStepPrefix) + car; }

// `levelIndex` is the stored level index the game plays the file under (0..63): the
// abilities and their first-time panels depend on it.
// With `allowLoss` an order may end in a loss, as long as the game and the model lose at
// the same tap (random orders, to find where the two part ways).
BotResult PlayThrough(const level::LevelDef& def, const std::string& file, int levelIndex,
                      const std::vector<std::string>& order, bool allowLoss = false);

// A random order over the rules model: each tap on a car picked at random among those
// that can move, until the level is won, lost or nothing can move. Where `levelIndex`
// unlocks them, the extra spots are opened and the helicopter lifts a car now and then.
std::vector<std::string> RandomOrder(const level::LevelDef& def, std::uint32_t seed, int levelIndex = 0);

// The level index a file's name stands for (Level_07.json: 6), or 0.
int IndexFromFileName(const std::string& file);

// The script the bot plays, for the headless driver's --script.
std::string ScriptOf(const std::vector<std::string>& order);

}  // namespace tools
