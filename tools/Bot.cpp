#include "tools/Bot.h"

#include <algorithm>
#include <random>
#include <regex>
#include <set>

#include "app/headless/Driver.h"
#include "core/PrefKeys.h"
#include "engine/PrefStore.h"
#include "engine/Ui.h"
#include "gameplay/rules/FromLevel.h"
#include "tools/Solver.h"

namespace tools {

int IndexFromFileName(const std::string& file) {
    static const std::regex kName(R"(Level_(\d\d)\.json$)");
    std::smatch m;
    if (std::regex_search(file, m, kName)) {
        const int n = std::stoi(m[1].str());
        if (n >= 1 && n <= 64) return n - 1;
    }
    return 0;
}

std::string ScriptOf(const std::vector<std::string>& order) {
    std::string s = "# the solver's winning order, a tap at a time, each played to rest\nsettle\n";
    for (const auto& name : order) s += "tap " + name + "\nsettle\n";
    s += "dump\n";
    return s;
}

namespace {

bool HasPanel(const nlohmann::json& snap, const std::string& name) {
    if (!snap.contains("panels")) return false;
    for (const auto& p : snap["panels"])
        if (p.is_string() && p.get<std::string>() == name) return true;
    return false;
}

// Cars the game has standing in the lot: in the scene, not moved, and out of their booth.
std::set<std::string> CarsAtRest(const nlohmann::json& snap) {
    std::set<std::string> out;
    if (!snap.contains("cars")) return out;
    for (const auto& c : snap["cars"])
        if (!c.value("Ismoved", false)) out.insert(c.value("name", std::string()));
    return out;
}

std::string Join(const std::set<std::string>& s) {
    std::string out;
    for (const auto& n : s) out += (out.empty() ? "" : " ") + n;
    return out.empty() ? "none" : out;
}

}  // namespace

BotResult PlayThrough(const level::LevelDef& def, const std::string& file, int levelIndex,
                      const std::vector<std::string>& order, bool allowLoss) {
    BotResult r;
    driver::DriverOptions options;
    options.headless = true;
    options.levelFile = file;
    options.seed = 1;
    auto store = eng::MakeMemoryPrefStore();
    store->SetInt(std::string(PrefKeys::TotalLevelPlayer), levelIndex);
    std::string error;
    auto session = driver::Session::Open(options, std::move(store), &error);
    if (!session) {
        r.failure = error;
        return r;
    }
    auto settle = [&] {
        const driver::SettleResult s = session->Settle();
        r.gameSeconds += s.seconds;
        return s.settled;
    };
    settle();
    // First-time panels (a feature unlocked, an ability's tutorial) stand over the lot at
    // some levels: closed as a player closes them, with their close button.
    for (int guard = 0; guard < 4; ++guard) {
        const nlohmann::json snap = session->Snapshot();
        std::string close;
        for (const auto& p : snap.value("panels", nlohmann::json::array()))
            if (p.is_string()) {
                const std::string name = p.get<std::string>();
                if (name.rfind("UnlockPopUp_", 0) == 0 || name == "TilesTutorial" || name == "HelicopterTutorial")
                    close = name + "Close";
            }
        if (close.empty()) break;
        if (std::string why = session->Press(close); !why.empty()) {
            r.failure = "closing the first-time panel: " + why;
            return r;
        }
        settle();
    }

    // The model plays alongside, so the first tap where the two part ways is named.
    const auto names = CarNames(def);
    rules::LevelModel model = rules::ModelOf(def);
    for (const auto& name : order) {
        const auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end()) {
            r.failure = "tap " + std::to_string(r.taps + 1) + ": no car named " + name;
            return r;
        }
        if (std::string why = session->Tap(name); !why.empty()) {
            r.failure = "tap " + std::to_string(r.taps + 1) + " (" + name + "): " + why;
            return r;
        }
        ++r.taps;
        if (!settle()) {
            r.failure = "tap " + std::to_string(r.taps) + " (" + name + "): the game did not come to rest";
            return r;
        }
        model.Tap(static_cast<int>(it - names.begin()));
        const nlohmann::json snap = session->Snapshot();
        if (HasPanel(snap, "LevelComplete")) {
            r.won = model.status() == rules::LevelStatus::Won;
            if (!r.won) r.failure = "tap " + std::to_string(r.taps) + " (" + name + "): the game shows the win, the model does not";
            return r;
        }
        if (HasPanel(snap, "LevelFailed")) {
            if (allowLoss && model.status() == rules::LevelStatus::Lost) {
                r.lost = true;
                return r;
            }
            r.failure = "tap " + std::to_string(r.taps) + " (" + name + "): the game shows the level failed";
            return r;
        }
        // Booth cars still inside their booth are not in the scene yet; hidden mystery cars are.
        std::set<std::string> game = CarsAtRest(snap), want;
        for (int c : model.CarsInLot()) want.insert(names[static_cast<std::size_t>(c)]);
        std::set<std::string> onlyGame, onlyModel;
        std::set_difference(game.begin(), game.end(), want.begin(), want.end(), std::inserter(onlyGame, onlyGame.end()));
        std::set_difference(want.begin(), want.end(), game.begin(), game.end(), std::inserter(onlyModel, onlyModel.end()));
        if (!onlyGame.empty() || !onlyModel.empty()) {
            std::string covered;
            {
                eng::EngineScope scope(session->engine());
                eng::Engine& e = session->engine();
                if (eng::GameObject* g = e.Find(name)) {
                    const glm::vec2 at = e.camera().WorldToScreen(g->transform.position());
                    for (eng::GameObject* w : e.ui().RaycastAll(at)) covered += " " + w->name;
                    if (!covered.empty()) covered = " (the tap at " + std::to_string(static_cast<int>(at.x)) + ", " + std::to_string(static_cast<int>(at.y)) + " lands on the user interface:" + covered + ")";
                }
            }
            r.failure = "tap " + std::to_string(r.taps) + " (" + name + "): in the lot in the game only: " + Join(onlyGame) +
                        "; in the model only: " + Join(onlyModel) + covered;
            return r;
        }
    }
    if (model.status() == rules::LevelStatus::Lost)
        r.failure = "the model has lost after tap " + std::to_string(r.taps) + ", the game shows no failure";
    else
        r.failure = "the order ran out and the game shows no win";
    return r;
}

std::vector<std::string> RandomOrder(const level::LevelDef& def, std::uint32_t seed) {
    std::mt19937 rng(seed);
    const LotMap lot(def);
    const auto names = CarNames(def);
    rules::LevelModel m = rules::ModelOf(def);
    std::vector<std::uint8_t> revealed(static_cast<std::size_t>(lot.carCount()), 0);
    Reveal(lot, m, revealed);
    std::vector<std::string> order;
    while (m.status() == rules::LevelStatus::Playing) {
        const std::vector<Move> moves = MovesOf(lot, m, revealed);
        if (moves.empty()) break;
        const int car = moves[std::uniform_int_distribution<std::size_t>(0, moves.size() - 1)(rng)].car;
        m.Tap(car);
        Reveal(lot, m, revealed);
        order.push_back(names[static_cast<std::size_t>(car)]);
    }
    return order;
}

}  // namespace tools
