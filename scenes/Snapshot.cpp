/*
 * Builds a JSON report of the running game at one moment, for a script that drives or checks it.
 * TakeSnapshot reads the engine and the gameplay singletons, and the small helpers above it turn
 * trucks, queue spots, car lists and ads into JSON. A missing singleton or object becomes null or
 * an empty array, so a report can be made in any scene. State such as cars and prefs is reported
 * whole in each call, while log lines, analytics events and sounds are asked for as what is new.
 * The caller must therefore keep the two counters between calls and pass the same ones again.
 */
#include "scenes/GameView.h"

#include <cstdlib>

#include "ads/AdMediation.h"
#include "ads/VarnelSDK.h"
#include "core/PrefKeys.h"
#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/Ui.h"
#include "flow/LoadLevel.h"
#include "gameplay/CarSpawner.h"
#include "gameplay/CurrentLevelManager.h"
#include "gameplay/MainTruck.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/QueueSpotChecker.h"
#include "gameplay/TruckController.h"
#include "gameplay/TutorialController.h"
#include "gameplay/Unit.h"
#include "gameplay/VipTruckScript.h"
#include "level/LevelTemplate.h"
#include "sdk/AdNetwork.h"
#include "sdk/Analytics.h"

namespace scenes {

using nlohmann::json;

namespace {

// A missing object becomes JSON null, which a reader can tell from an object with an empty name.
json NameOf(const eng::GameObject* g) { return g ? json(g->name) : json(nullptr); }
json NameOf(const eng::Ref<eng::GameObject>& r) { return r ? json(r->name) : json(nullptr); }

// The int and string cases are tried first and float is what remains; std::get would throw if the
// variant held anything else.
json PrefJson(const eng::PrefValue& v) {
    if (auto* i = std::get_if<int>(&v)) return *i;
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return std::get<float>(v);
}

// Which keys appear depends on the components: a truck with neither component has only name,
// active and x, and a null pointer gives null in place of an object.
json TruckJson(const eng::GameObject* g) {
    if (!g) return nullptr;
    json t;
    t["name"] = g->name;
    t["active"] = g->activeInHierarchy();
    t["x"] = g->transform.position().x;
    if (const auto* mt = g->GetComponent<MainTruck>()) {
        t["color"] = level::ColorName(static_cast<int>(mt->BusColor));
        t["currentStop"] = NameOf(mt->CurrentStop);
        t["SmallCarCounter"] = mt->SmallCarCounter();
        t["smallCarOn"] = mt->smallCarOn;
        int shown = 0;
        // Each term adds 0 or 1, and a null entry adds 0. activeSelf reads the small car's own
        // flag, so loaded cars still count while the truck above them is hidden. Two shown here
        // and one in the VIP list give 3.
        for (const auto* s : mt->AllSmallCars) shown += s && s->activeSelf();
        for (const auto* s : mt->VipSmallCars) shown += s && s->activeSelf();
        t["smallCarsShown"] = shown;
    }
    // The pointer above lives only inside its if, so it is looked up again. It may be null here,
    // in which case the received counts are reported as 0 beside the totals.
    const auto* mt = g->GetComponent<MainTruck>();
    if (const auto* vip = g->GetComponent<VipTruckScript>()) {
        t["VipCarReceived"] = mt ? mt->VipCarReceived() : 0;
        t["TotalVipCar"] = vip->TotalVipCar;
        t["NormalCarReceived"] = mt ? mt->NormalCarReceived() : 0;
        t["TotalNormalCar"] = vip->TotalNormalCar;
    }
    return t;
}

// Needs a non-null object, as it reads the name at once; the callers skip null spots first.
json SpotJson(const eng::GameObject* g) {
    json s;
    s["name"] = g->name;
    s["active"] = g->activeInHierarchy();
    if (const auto* q = g->GetComponent<QueueSpotChecker>()) {
        s["number"] = q->SpotNumber;
        // Every state other than Available is reported as Filled, so a new state would need its
        // own case here.
        s["state"] = q->SpotState == CurrentState::Available ? "Available" : "Filled";
        s["bookedCar"] = q->CarParkedName.empty() ? json(nullptr) : json(q->CarParkedName);
    }
    return s;
}

// Null entries are kept as null so that positions and length match the source list: A, an empty
// reference, B gives ["A", null, "B"].
json CarList(const std::vector<eng::Ref<eng::GameObject>>& list) {
    json a = json::array();
    for (const auto& r : list) a.push_back(NameOf(r));
    return a;
}

// What the ad layer holds and shows: enough for a script to wait for an ad and close it.
json AdsJson() {
    json ads;
    // A level scene started on its own (a test's) plays without the ad layer.
    VarnelSDK* facade = VarnelSDK::Registered();
    AdMediation* m = facade ? facade->adMediation() : nullptr;
    // Null means there is no ad layer to ask, while false means the layer is there and has no ad
    // loaded.
    ads["interstitialLoaded"] = m ? json(m->IsIntersitialLoadedAdmob) : json(nullptr);
    ads["rewardedLoaded"] = m ? json(m->IsRewardAdLoadedAdmob) : json(nullptr);
    ads["requests"] = sdk::AdNetwork::RequestCount();
    if (sdk::FullScreenAd* open = sdk::AdNetwork::OpenAd())
        ads["open"] = {{"format", sdk::AdFormatName(open->format())},
                       {"closeAllowed", open->closeAllowed()},
                       {"rewardEarned", open->rewardEarned()}};
    else
        ads["open"] = nullptr;
    return ads;
}

}  // namespace

// Returns the number after the prefix, or -1 for any other name. "Sound_12" goes 1, then 12;
// "Sound_" and "Sound_1a" both give -1, and "Sound_007" gives 7.
int SoundNumberOf(const std::string& sourceName) {
    static const std::string kPrefix = "Sound_";
    // rfind with position 0 matches only at the very start. The size test is needed because a bare
    // prefix would skip the loop and come out as sound 0.
    if (sourceName.rfind(kPrefix, 0) != 0 || sourceName.size() == kPrefix.size()) return -1;
    int n = 0;
    for (std::size_t i = kPrefix.size(); i < sourceName.size(); ++i) {
        char c = sourceName[i];
        // The size is tested before the next digit is added, so n cannot overflow: at most 1000 *
        // 10 + 9 = 10009 is returned, and a digit following 1001 or more gives -1.
        if (c < '0' || c > '9' || n > 1000) return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

json TakeSnapshot(eng::Engine& e, std::uint64_t& soundsTaken, std::uint64_t& eventsTaken) {
    json j;
    const eng::TimeState& t = e.time();
    j["frame"] = t.frameCount;
    j["gameTime"] = t.time;
    j["realTime"] = t.unscaledTime;
    j["timeScale"] = t.timeScale;
    j["scene"] = e.activeSceneIndex();

    // Every key of the saved game: the table's keys (null when not stored) and any other.
    json prefs = json::object();
    for (const auto& k : PrefKeys::All()) {
        std::string name(k.name);
        auto v = e.prefs().Get(name);
        prefs[name] = v ? PrefJson(*v) : json(nullptr);
    }
    // Stored keys that are also in the table are simply written again; this pass matters for those
    // outside it.
    for (const auto& [k, v] : e.prefs().All()) prefs[k] = PrefJson(v);
    j["prefs"] = prefs;

    // Every scene is reported: the loader is the level scene's, and the cars, queue and lane
    // come with the level it builds; elsewhere, and before, they report as empty.
    LoadLevel* loader = LoadLevel::instance;
    j["LevelPlayed"] = loader ? json(loader->LevelPlayed()) : json(nullptr);
    j["CheckForPopUp"] = loader ? json(loader->CheckForPopUp()) : json(nullptr);
    j["CoinsAvailable"] = loader ? json(loader->CoinsAvailable()) : json(nullptr);
    j["level"] = loader ? NameOf(loader->levelObject()) : json(nullptr);
    // Null covers both no loader and a loader whose error text is empty.
    j["levelError"] = loader && !loader->buildError().empty() ? json(loader->buildError()) : json(nullptr);
    j["AllCars"] = CurrentLevelManager::instance ? CarList(CurrentLevelManager::instance->AllCars()) : json::array();

    if (QueueHandling* q = QueueHandling::instance) {
        // Ordinary and extra spots share one array, ordinary first. Null spots are left out, so an
        // index here need not match the source list; use "number" to identify a spot.
        json spots = json::array();
        for (const auto* s : q->AllQueueSpot)
            if (s) spots.push_back(SpotJson(s));
        for (const auto* s : q->ExtraQueueSpotForAbility)
            if (s) spots.push_back(SpotJson(s));
        j["queueSpots"] = spots;
        j["AvalibleSpot"] = NameOf(q->AvalibleSpot);
        j["WaitingCars"] = CarList(q->WaitingCars());
        j["BackingUpWaitingCars"] = CarList(q->BackingUpWaitingCars);
        j["mainTruck"] = TruckJson(q->MainTruck);
        j["upcomingTruck"] = TruckJson(q->UpComingTruck);
        j["MatchedChecked"] = q->MatchedChecked;
        j["isTruckMoving"] = q->isTruckMoving();
        j["TotalSpacesForCarWaiting"] = q->TotalSpacesForCarWaiting;
    } else {
        j["queueSpots"] = json::array();
        j["WaitingCars"] = json::array();
        j["BackingUpWaitingCars"] = json::array();
        j["mainTruck"] = nullptr;
        j["upcomingTruck"] = nullptr;
        j["MatchedChecked"] = nullptr;
        j["isTruckMoving"] = nullptr;
    }

    if (TruckController* tc = TruckController::instance) {
        json trucks = json::array();
        for (const auto* g : tc->AllTrucks)
            if (g) trucks.push_back(TruckJson(g));
        j["trucks"] = trucks;
        j["PointsEarned"] = tc->PointsEarned;
        j["TotalPointsToComplete"] = tc->TotalPointsToComplete;
    } else {
        j["trucks"] = json::array();
        j["PointsEarned"] = nullptr;
        j["TotalPointsToComplete"] = nullptr;
    }

    json cars = json::array();
    // Cars whose tap is switched off (held back by the tutorial, or still coming out of a
    // booth) are in the lot all the same.
    for (Unit* u : e.FindObjectsOfType<Unit>(true)) {
        // Leaves out cars hidden by themselves or through a parent, which the wide search can also
        // return.
        if (!u->gameObject()->activeInHierarchy()) continue;
        glm::vec3 p = u->transform().position();
        json car = {{"name", u->name()},
                    {"color", level::ColorName(static_cast<int>(u->carColor))},
                    {"Ismoved", u->Ismoved},
                    {"isMatched", u->isMatched},
                    {"Debuging", u->Debuging},
                    {"position", {p.x, p.y, p.z}}};
        // Only where they say something: most cars show their colour and take taps.
        if (u->isRandomCar) car["mystery"] = true;
        // A missing "tappable" means the car takes taps, so readers should treat absence as true.
        if (!u->enabled()) car["tappable"] = false;
        cars.push_back(std::move(car));
    }
    j["cars"] = cars;

    // Levels with booths or the tutorial hand report them; others have no such fields.
    std::vector<CarSpawner*> spawners = e.FindObjectsOfType<CarSpawner>(true);
    if (!spawners.empty()) {
        json booths = json::array();
        for (const CarSpawner* b : spawners)
            booths.push_back({{"name", b->name()},
                              {"TotalCar", b->TotalCar},
                              {"TotalCarSpawned", b->TotalCarSpawned},
                              {"ScoreVisual", b->ScoreVisual},
                              {"counter", b->TotalCarLeft ? json(b->TotalCarLeft->text) : json(nullptr)},
                              {"CheckRayCastNull", b->CheckRayCastNull}});
        j["booths"] = booths;
    }
    // Only the tutorial level has the hand.
    if (TutorialController* t = TutorialController::instance) {
        // With a tutorial but no hand object the key is present and null; without a tutorial the
        // key is absent.
        json hand = nullptr;
        if (eng::GameObject* h = t->HandIndicator) {
            glm::vec3 p = h->transform.position();
            hand = {{"shown", h->activeInHierarchy()}, {"position", {p.x, p.y, p.z}}};
        }
        j["hand"] = hand;
    }

    json panels = json::array();
    // A panel under a hidden parent does not count as open, even if its own flag is on.
    for (eng::GameObject* g : e.AllObjects())
        if (g->CompareTag("Panel") && g->activeInHierarchy()) panels.push_back(g->name);
    j["panels"] = panels;
    j["ads"] = AdsJson();

    std::uint64_t logMissed = 0, eventsMissed = 0, soundsMissed = 0;
    json log = json::array();
    // No position is passed here, unlike for the events and sounds, whose counters belong to the
    // caller.
    for (const eng::LogLine& l : e.log().TakeNew(&logMissed))
        log.push_back({{"level", eng::LogLevelName(l.level)}, {"text", l.text}, {"frame", l.frame}});
    j["log"] = log;

    json events = json::array();
    for (const sdk::AnalyticsEvent& ev : sdk::Analytics::EventsSince(eventsTaken, &eventsMissed)) events.push_back(ev.name);
    j["analytics"] = events;

    json sounds = json::array();
    const auto& played = e.audio().played;
    for (const eng::PlayedSound& p : played.Since(soundsTaken, &soundsMissed)) {
        int n = SoundNumberOf(p.source);
        // The array can mix types: a source named "Sound_7" gives the number 7, any other source
        // gives its clip's name as a string.
        sounds.push_back(n >= 0 ? json(n) : json(p.clip));
    }
    // Must come after the loop, which reads from the old value. With 5 held and next() at 8, the
    // next call starts from 8; moving it up would lose the sounds between.
    soundsTaken = played.next();
    j["sounds"] = sounds;
    // "dropped" is present only if at least one count is above zero, and then lists all three,
    // zeros included.
    if (logMissed || eventsMissed || soundsMissed)
        j["dropped"] = {{"log", logMissed}, {"analytics", eventsMissed}, {"sounds", soundsMissed}};
    return j;
}

}  // namespace scenes
