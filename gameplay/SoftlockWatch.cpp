/*
 * Ends a level in which nothing can move any more. Each unpaused frame, Update compares the cars'
 * positions with those it remembers and asks whether the queue, trucks and path requests are idle;
 * either kind of activity restarts a quiet timer. Once the timer runs out it judges the lot a
 * single time: first by searching a path for each car that takes a tap, then by asking whether the
 * helicopter could still lift one. Only when both say no does the queue bring up the failure.
 */
#include "gameplay/SoftlockWatch.h"

#include "ads/VarnelSDK.h"
#include "core/PrefKeys.h"
#include "core/RunningLevel.h"
#include "core/SavedCount.h"
#include "engine/Contract.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Statics.h"
#include "gameplay/ChopperScript.h"
#include "gameplay/CurrentLevelManager.h"
#include "gameplay/Feedback.h"
#include "gameplay/MainTruck.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/TutorialController.h"
#include "gameplay/Unit.h"
#include "level/rules/Rules.h"
#include "pathfinding/Grid.h"
#include "pathfinding/PathRequestManager.h"
#include "pathfinding/Pathfinding.h"

eng::SceneInstance<SoftlockWatch> SoftlockWatch::instance;

namespace {
// Where a car bound for the truck drives: below the truck, as the car itself aims.
constexpr glm::vec3 kTruckApproach{0.0f, 0.0f, -5.0f};
}  // namespace

void SoftlockWatch::Awake() { instance = this; }

void SoftlockWatch::OnDestroy() {
    if (instance == this) instance = nullptr;
}

// Compares the cars, in the order the engine visits them, with the entries of last_, and rewrites
// an entry as soon as it differs. A true result means some car moved, appeared or went since the
// last call.
bool SoftlockWatch::CarsMoved() {
    bool moved = false;
    std::size_t i = 0;
    eng::Engine::Current().ForEachObjectOfType<Unit>([&](const Unit* u) {
        // Slot in the upper 32 bits, generation in the lower: slot 3, generation 2 becomes (3 <<
        // 32) | 2, so a car that reuses a slot under a new generation is not taken for the old
        // one.
        const std::uint64_t key = (static_cast<std::uint64_t>(u->slot()) << 32) | u->generation();
        const eng::Transform& t = u->transform();
        if (i < last_.size()) {
            CarAt& was = last_[i++];
            // The same car, not stamped since: it stands where it stood (a NaN never does).
            if (was.key == key && !t.MovedSince(lookedAt_) && was.position == was.position) return;
            // A new stamp alone is no move: the position must differ too. A NaN position differs
            // from itself and so counts as moving every time.
            const glm::vec3 p = t.position();
            moved = moved || was.position != p;
            was = {key, p};
            return;
        }
        last_.push_back({key, t.position()});
        ++i;
        moved = true;
    });
    // Fewer cars than remembered, say 4 visited against 5 entries: the stale tail goes, and the
    // departure counts as movement.
    if (i != last_.size()) {
        last_.resize(i);
        moved = true;
    }
    lookedAt_ = eng::Transform::PoseGeneration();
    return moved;
}

bool SoftlockWatch::AtRest() {
    QueueHandling* qh = QueueHandling::instance;
    const RunningLevel& running = RunningLevel::Get();
    TL_EXPECTS(qh, "the level scene has its queue");
    TL_EXPECTS(running.open(), "the level scene has its loader");
    if (qh->isTruckMoving() || qh->HelicopterMode || running.popupUp()) return false;
    if (running.outcome() == LevelOutcome::Won) return false;
    PathRequestManager* pm = PathRequestManager::instance;
    TL_EXPECTS(pm, "the level has its path requests");
    // A path still being searched or queued may set a car driving, so the lot is not at rest yet.
    if (pm->isProcessingPath || !pm->pathRequestQueue.empty()) return false;
    const MainTruck* truck = qh->MainTruck ? qh->MainTruck->GetComponent<MainTruck>() : nullptr;
    // No truck at the stop, or a full one: a truck change is on its way.
    if (!truck || truck->Fill().booked >= rules::kTruckPlaces) return false;
    return true;
}

void SoftlockWatch::Update() {
    if (eng::Time::timeScale() <= 0.0f) return;
    // CarsMoved stands first so that it runs on every unpaused frame; behind AtRest it would be
    // skipped during truck changes and its positions would go stale.
    if (CarsMoved() || !AtRest()) {
        quiet_ = 0.0f;
        judged_ = false;
        return;
    }
    quiet_ += eng::Time::deltaTime();
    // A verdict that rested on the helicopter is reopened when that hope changes, for example from
    // 2 to 0 when the loaded ad is gone. quiet_ has already run out by then, so the new verdict
    // falls in this same frame. A verdict without such hope stands until something moves, which
    // keeps the failure from being raised again each frame.
    if (judged_ && hopeJudged_ != 0 && LiftHope() != hopeJudged_) judged_ = false;
    if (judged_ || quiet_ < kQuietSeconds) return;
    judged_ = true;
    hopeJudged_ = 0;
    CurrentLevelManager* lm = CurrentLevelManager::instance;
    TL_EXPECTS(lm, "the level has its list of cars");
    if (lm->AllCars().empty()) return;
    if (AnyCarCanMove()) return;
    if ((hopeJudged_ = LiftHope()) != 0) return;
    eng::Debug::Log("No car can move");
    TL_EXPECTS(QueueHandling::instance, "the level scene has its queue");
    QueueHandling::instance->BringUpFailure();
}

// Returns 1 when a charge is in hand, 2 when only a loaded rewarded ad could bring one, and 0 for
// no hope. Either source still needs at least one car the helicopter may pick.
int SoftlockWatch::LiftHope() const {
    QueueHandling* qh = QueueHandling::instance;
    CurrentLevelManager* lm = CurrentLevelManager::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    TL_EXPECTS(lm, "the level has its list of cars");
    if (!qh->ChopperBtn || !rules::HelicopterUnlocked(feedback::LevelPlayed())) return 0;
    int hope = 0;
    // Without the ad layer (a level scene started on its own) no video can bring a charge.
    if (savedcount::Read(PrefKeys::HelicopterCount, PrefKeys::kDefaultCharges) > 0) hope = 1;
    else if (VarnelSDK* ads = VarnelSDK::Registered(); ads && ads->isRewardAdLoaded()) hope = 2;
    if (!hope) return 0;
    const std::optional<rules::TruckFill> room = ChopperScript::RoomLeft();
    for (const auto& ref : lm->AllCars())
        if (const Unit* u = ref.get() ? ref.get()->GetComponent<Unit>() : nullptr; u && ChopperScript::Pickable(*u, room))
            return hope;
    return 0;
}

// Plays through a tap on each car without moving it, and stops at the first that finds a path.
// Where it cannot tell, it answers true, so that doubt never fails a level.
bool SoftlockWatch::AnyCarCanMove() {
    QueueHandling* qh = QueueHandling::instance;
    CurrentLevelManager* lm = CurrentLevelManager::instance;
    Grid* grid = Grid::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    TL_EXPECTS(lm, "the level has its list of cars");
    TL_EXPECTS(grid, "the level scene has its grid");
    // A grid not built yet cannot tell: no level is judged lost on it.
    if (!grid->grid) return true;
    Pathfinding* search = grid->GetComponent<Pathfinding>();
    TL_EXPECTS(search, "the grid has its search beside it");
    const MainTruck* truck = qh->MainTruck ? qh->MainTruck->GetComponent<MainTruck>() : nullptr;
    if (!truck) return true;

    // Waiting cars per colour, indexed by the colour's value; the range test below keeps an odd
    // value from writing outside the nine entries.
    int waitingOf[9] = {};
    for (const auto& ref : qh->WaitingCars())
        if (eng::GameObject* g = ref.get())
            if (const Unit* u = g->GetComponent<Unit>(); u && static_cast<int>(u->carColor) >= 0 && static_cast<int>(u->carColor) < 9)
                ++waitingOf[static_cast<int>(u->carColor)];

    for (const auto& ref : lm->AllCars()) {
        eng::GameObject* g = ref.get();
        Unit* u = g ? g->GetComponent<Unit>() : nullptr;
        // A car whose tap component is off (still coming out of its booth, or held back
        // by the tutorial hand) takes no tap, and nor does any car but the hand's.
        if (!u || !u->enabled() || TutorialController::HoldsBack(g) || u->Ismoved || u->isRandomCar ||
            !g->activeInHierarchy())
            continue;
        const rules::TapDecision d = rules::DecideTap(truck->Fill(), u->Kind(), waitingOf[static_cast<int>(u->carColor)]);
        // A car the rules send to the queue has nowhere to go while no spot is open.
        if (!d.toTruck && !qh->AvalibleSpot) continue;
        const glm::vec3 end = d.toTruck ? truck->transform().position() + kTruckApproach : qh->AvalibleSpot->transform.position();
        // The car's own cells freed, as for its own search.
        const int layer = g->layer;
        g->layer = u->Default;
        std::shared_ptr<NodeArray> nodes = grid->Build();
        // Restored straight after the build, ahead of the exits below, so no way out of the loop
        // leaves the car on the wrong layer.
        g->layer = layer;
        Node* start = grid->NodeFromWorldPoint(g->transform.position());
        Node* target = grid->NodeFromWorldPoint(end);
        if (!start || !target) continue;
        // The grid only supplies the indices; the search itself runs on the nodes just built for
        // this car.
        Node& s = nodes->At(start->gridX, start->gridY);
        Node& t = nodes->At(target->gridX, target->gridY);
        if (s.walkable && t.walkable && search->Search(*nodes, &s, &t)) return true;
    }
    return false;
}
