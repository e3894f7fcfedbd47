/*
 * Plays an order of steps through the real game and holds it against the rules model as it goes.
 * PlayThrough opens a headless session, closes first-time panels, then makes each step in both the
 * game and the model, lets the game settle and compares the two; the first difference ends the run
 * with a message naming the step. ScriptOf writes the same kind of order as driver script text.
 * RandomOrder makes such orders on the model alone, without starting the game. An order is a list
 * of strings, each a car's name, a lift of a car or the extra-spots marker.
 */
#include "tools/Bot.h"

#include <algorithm>
#include <random>
#include <regex>
#include <set>

#include "app/headless/Driver.h"
#include "core/PrefKeys.h"
#include "engine/PrefStore.h"
#include "engine/Ui.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/Unit.h"
#include "level/LevelIndex.h"
#include "level/rules/FromLevel.h"
#include "scenes/GameView.h"
#include "tools/Solver.h"

namespace tools {

// Takes the level number from the end of the name, with any folder in front: a name ending in
// Level_07.json reads as 7. Exactly two digits are needed, so Level_7.json does not match. No
// match, or a number outside the known levels, gives 0 and no error.
int IndexFromFileName(const std::string& file) {
    static const std::regex kName(R"(Level_(\d\d)\.json$)");
    std::smatch m;
    if (std::regex_search(file, m, kName)) {
        const int n = std::stoi(m[1].str());
        if (n >= levelindex::kFirstNumber && n <= levelindex::kLastNumber) return levelindex::IndexOf(n);
    }
    return 0;
}

namespace {

// One step of an order, read.
struct Step {
    enum Kind { Tap, ExtraSpots, Lift } kind = Tap;
    std::string car;  // the car tapped or lifted
};

// Text that is neither the marker nor starts with the lift prefix is taken as a car's name.
// Nothing is refused here, so a misspelt step only surfaces in PlayThrough as a car that does not
// exist.
Step ReadStep(const std::string& step) {
    if (step == kExtraSpotsStep) return {Step::ExtraSpots, {}};
    if (step.rfind(kLiftStepPrefix, 0) == 0) return {Step::Lift, step.substr(kLiftStepPrefix.size())};
    return {Step::Tap, step};
}

}  // namespace

std::string ScriptOf(const std::vector<std::string>& order) {
    std::string s = "# the solver's winning order, a step at a time, each played to rest\nsettle\n";
    for (const auto& text : order) {
        const Step step = ReadStep(text);
        switch (step.kind) {
            case Step::Tap: s += "tap " + step.car + "\n"; break;
            case Step::ExtraSpots: s += "press TileBtn\n"; break;
            // A lift takes two commands, the button and then the car, with no settle in between,
            // just as PlayThrough does it.
            case Step::Lift: s += "press HelicopterBtn\ntap " + step.car + "\n"; break;
        }
        s += "settle\n";
    }
    s += "dump\n";
    return s;
}

namespace {

// What the bot looks at after a step, read from the game as the state dump reads it,
// without writing out the whole dump.
struct Seen {
    std::vector<std::string> panels;
    // Cars the game has standing in the lot: in the scene, not moved, and out of their booth.
    std::set<std::string> carsAtRest;
    // Stays 0 when the scene has no QueueHandling.
    int queueCapacity = 0;  // TotalSpacesForCarWaiting

    bool HasPanel(const std::string& name) const { return std::find(panels.begin(), panels.end(), name) != panels.end(); }
};

Seen Look(driver::Session& session) {
    eng::EngineScope scope(session.engine());
    eng::Engine& e = session.engine();
    Seen s;
    s.panels = scenes::PanelsShown(e);
    e.ForEachObjectOfType<Unit>(
        [&](const Unit* u) {
            if (u->gameObject()->activeInHierarchy() && !u->Ismoved) s.carsAtRest.insert(u->name());
        },
        /*includeInactive=*/true);
    if (QueueHandling* q = QueueHandling::instance) s.queueCapacity = q->TotalSpacesForCarWaiting;
    return s;
}

// The cars the helicopter has lit for the pick, by name.
std::vector<std::string> LitCars(driver::Session& session) {
    eng::EngineScope scope(session.engine());
    std::vector<std::string> out;
    for (Unit* u : session.engine().FindObjectsOfType<Unit>())
        if (u->ChopperWork) out.push_back(u->name());
    return out;
}

// The set keeps the names sorted, so equal sets give equal messages, and an empty one reads as
// "none".
std::string Join(const std::set<std::string>& s) {
    std::string out;
    for (const auto& n : s) out += (out.empty() ? "" : " ") + n;
    return out.empty() ? "none" : out;
}

}  // namespace

// The result is won only when the game and the model both say so, and lost only when both say so
// and allowLoss is set. Any other end leaves its reason in failure. The taps count takes in steps
// of every kind, abilities included.
BotResult PlayThrough(const level::LevelDef& def, const std::string& file, int levelIndex,
                      const std::vector<std::string>& order, bool allowLoss) {
    BotResult r;
    driver::DriverOptions options;
    options.headless = true;
    options.levelFile = file;
    options.seed = 1;
    auto store = eng::MakeMemoryPrefStore();
    // The store has to be filled before Session::Open, which takes it over.
    store->SetInt(std::string(PrefKeys::TotalLevelPlayer), levelIndex);
    // A charge for every press the order makes; the game's own default where it makes none.
    int spotPresses = 0, lifts = 0;
    for (const auto& text : order) {
        const Step step = ReadStep(text);
        spotPresses += step.kind == Step::ExtraSpots;
        lifts += step.kind == Step::Lift;
    }
    // An order with one extra-spots step and two lifts stores 1 and 2 here, just enough for its
    // own presses.
    if (spotPresses > 0) store->SetInt(std::string(PrefKeys::TilesCount), spotPresses);
    if (lifts > 0) store->SetInt(std::string(PrefKeys::HelicopterCount), lifts);
    std::string error;
    auto session = driver::Session::Open(options, std::move(store), &error);
    if (!session) {
        r.failure = error;
        return r;
    }
    // The seconds are added even when the game does not come to rest. Only the step loop below
    // treats that as a failure; the settles before it ignore the answer.
    auto settle = [&] {
        const driver::SettleResult s = session->Settle();
        r.gameSeconds += s.seconds;
        return s.settled;
    };
    settle();
    // First-time panels (a feature unlocked, an ability's tutorial) stand over the lot at
    // some levels: closed as a player closes them, with their close button.
    for (int guard = 0; guard < 4; ++guard) {
        std::string close;
        for (const std::string& name : Look(*session).panels) {
            const auto& once = scenes::FirstTimePopups();
            // With several such panels up, the last one listed is closed, and the next pass looks
            // again for the rest.
            if (std::find(once.begin(), once.end(), name) != once.end()) close = name + "Close";
        }
        if (close.empty()) break;
        if (std::string why = session->Press(close); !why.empty()) {
            r.failure = "closing the first-time panel: " + why;
            return r;
        }
        settle();
    }

    // The model plays alongside, so the first step where the two part ways is named.
    const auto names = CarNames(def);
    rules::LevelModel model = rules::ModelOf(def);
    for (const auto& text : order) {
        const Step step = ReadStep(text);
        const std::string at = "step " + std::to_string(r.taps + 1) + " (" + text + ")";
        // An extra-spots step has no car, so the search finds nothing and the number is one past
        // the end. It must not be used for that kind of step.
        const auto it = std::find(names.begin(), names.end(), step.car);
        const int car = static_cast<int>(it - names.begin());
        if (step.kind != Step::ExtraSpots && it == names.end()) {
            r.failure = at + ": no car named " + step.car;
            return r;
        }
        if (step.kind == Step::ExtraSpots) {
            if (std::string why = session->Press("TileBtn"); !why.empty()) {
                r.failure = at + ": " + why;
                return r;
            }
            // This call both asks and opens, so the model has its spots before the game settles.
            // For a lift the model is only asked here and makes the move after the game has come
            // to rest.
            if (!model.OpenExtraSpots()) {
                r.failure = at + ": the model has no extra spots to open now";
                return r;
            }
        } else if (step.kind == Step::Lift) {
            if (std::string why = session->Press("HelicopterBtn"); !why.empty()) {
                r.failure = at + ": " + why;
                return r;
            }
            if (!model.CanLift(car)) {
                r.failure = at + ": the model cannot lift " + step.car;
                return r;
            }
            // The lit cars must be read between the button and the tap, while the pick is still
            // open.
            if (std::vector<std::string> lit = LitCars(*session); std::find(lit.begin(), lit.end(), step.car) == lit.end()) {
                r.failure = at + ": the game lights " + Join(std::set<std::string>(lit.begin(), lit.end())) + ", not " + step.car;
                return r;
            }
        }
        // Taps and lifts share this: after the helicopter button, the tap on the car picks it.
        if (step.kind != Step::ExtraSpots)
            if (std::string why = session->Tap(step.car); !why.empty()) {
                r.failure = at + ": " + why;
                return r;
            }
        ++r.taps;
        if (!settle()) {
            r.failure = at + ": the game did not come to rest";
            return r;
        }
        if (step.kind == Step::Tap) model.Tap(car);
        if (step.kind == Step::Lift) model.Lift(car);
        const Seen seen = Look(*session);
        if (step.kind == Step::ExtraSpots && seen.queueCapacity != model.queueCapacity()) {
            r.failure = at + ": the game's queue holds " + std::to_string(seen.queueCapacity) +
                        " cars, the model's " + std::to_string(model.queueCapacity());
            return r;
        }
        // The end panels are looked at before the lots are compared, and either one ends the run,
        // leaving later steps of the order unplayed.
        if (seen.HasPanel("LevelComplete")) {
            r.won = model.status() == rules::LevelStatus::Won;
            if (!r.won) r.failure = at + ": the game shows the win, the model does not";
            return r;
        }
        if (seen.HasPanel("LevelFailed")) {
            // A loss that both sides agree on is still a failure unless the caller allowed it.
            if (allowLoss && model.status() == rules::LevelStatus::Lost) {
                r.lost = true;
                return r;
            }
            r.failure = at + ": the game shows the level failed";
            return r;
        }
        // Booth cars still inside their booth are not in the scene yet; hidden mystery cars are.
        const std::set<std::string>& game = seen.carsAtRest;
        std::set<std::string> want;
        for (int c : model.CarsInLot()) want.insert(names[static_cast<std::size_t>(c)]);
        std::set<std::string> onlyGame, onlyModel;
        // set_difference needs sorted ranges, which the sets provide. With A and B in the game and
        // B and C in the model, A lands in onlyGame and C in onlyModel.
        std::set_difference(game.begin(), game.end(), want.begin(), want.end(), std::inserter(onlyGame, onlyGame.end()));
        std::set_difference(want.begin(), want.end(), game.begin(), game.end(), std::inserter(onlyModel, onlyModel.end()));
        if (!onlyGame.empty() || !onlyModel.empty()) {
            std::string covered;
            {
                eng::EngineScope scope(session->engine());
                eng::Engine& e = session->engine();
                // Looks for a likely cause: interface objects lying over the spot where the car
                // now stands would have caught the tap. Without a car in the step, or when it is
                // not found, the message goes without this.
                if (eng::GameObject* g = step.car.empty() ? nullptr : e.Find(step.car)) {
                    const glm::vec2 where = e.camera().WorldToScreen(g->transform.position());
                    for (eng::GameObject* w : e.ui().RaycastAll(where)) covered += " " + w->name;
                    if (!covered.empty()) covered = " (the tap at " + std::to_string(static_cast<int>(where.x)) + ", " + std::to_string(static_cast<int>(where.y)) + " lands on the user interface:" + covered + ")";
                }
            }
            r.failure = at + ": in the lot in the game only: " + Join(onlyGame) + "; in the model only: " + Join(onlyModel) +
                        covered;
            return r;
        }
    }
    // Reached only when no step brought up an end panel. A model that has already won falls under
    // the second message too.
    if (model.status() == rules::LevelStatus::Lost)
        r.failure = "the model has lost after step " + std::to_string(r.taps) + ", the game shows no failure";
    else
        r.failure = "the order ran out and the game shows no win";
    return r;
}

// The order stops when the model is won or lost or has no move left, so it need not be a winning
// one. The same seed repeats an order only with the same standard library, since the distributions
// are not fixed by the C++ standard.
std::vector<std::string> RandomOrder(const level::LevelDef& def, std::uint32_t seed, int levelIndex) {
    std::mt19937 rng(seed);
    const LotMap lot(def);
    const auto names = CarNames(def);
    rules::LevelModel m = rules::ModelOf(def);
    // One flag per car, brought up to date by Reveal after each tap or lift, so that hidden
    // mystery cars are not chosen for a lift before they show.
    std::vector<std::uint8_t> revealed(static_cast<std::size_t>(lot.carCount()), 0);
    Reveal(lot, m, revealed);
    const bool spots = rules::ExtraSpotsUnlocked(levelIndex), heli = rules::HelicopterUnlocked(levelIndex);
    std::vector<std::string> order;
    while (m.status() == rules::LevelStatus::Playing) {
        // Now and then an ability, where the level has it: the spots once, a lift of any
        // car the helicopter may take (a hidden mystery car is not among them).
        const unsigned ability = spots || heli ? std::uniform_int_distribution<unsigned>(0, 9)(rng) : 9;
        if (spots && ability == 0 && m.OpenExtraSpots()) {
            order.emplace_back(kExtraSpotsStep);
            continue;
        }
        if (heli && ability == 1) {
            std::vector<int> liftable;
            for (int c = 0; c < lot.carCount(); ++c)
                if (m.CanLift(c) && (!lot.mystery(c) || revealed[static_cast<std::size_t>(c)])) liftable.push_back(c);
            if (!liftable.empty()) {
                const int car = liftable[std::uniform_int_distribution<std::size_t>(0, liftable.size() - 1)(rng)];
                m.Lift(car);
                Reveal(lot, m, revealed);
                order.push_back(LiftStep(names[static_cast<std::size_t>(car)]));
                continue;
            }
        }
        const std::vector<Move> moves = MovesOf(lot, m, revealed);
        // The check must come before the draw, because size() - 1 on an empty list wraps round to
        // a huge number.
        if (moves.empty()) break;
        const int car = moves[std::uniform_int_distribution<std::size_t>(0, moves.size() - 1)(rng)].car;
        m.Tap(car);
        Reveal(lot, m, revealed);
        order.push_back(names[static_cast<std::size_t>(car)]);
    }
    return order;
}

}  // namespace tools
