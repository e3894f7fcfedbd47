#include "flow/NeedleReward.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <locale>
#include <numbers>
#include <sstream>

#include "ads/VarnelSDK.h"
#include "analytics/FirebaseManager.h"
#include "engine/Contract.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Statics.h"
#include "engine/Ui.h"
#include "flow/CoinAnimation.h"
#include "gameplay/Truck_lock_system.h"
#include "ui/sound_controller.h"

eng::SceneInstance<NeedleReward> NeedleReward::instance;

namespace {
// The needle stops while a claim is under way and swings again after.
void Swing(eng::GameObject* needle, bool on) {
    if (!needle) return;
    auto* swing = needle->GetComponent<NeedleSwing>();
    TL_EXPECTS(swing, "the needle has its swing");
    swing->setEnabled(on);
}
}  // namespace

// ---------------------------------------------------------------- the swing

float NeedleSwing::AngleAt(double seconds) const {
    // A period of zero would divide by zero, so the needle stays upright. With 60 degrees and 2 s
    // it is at 60 after 0.5 s, 0 after 1 s and -60 after 1.5 s.
    if (period <= 0.0f) return 0.0f;
    return amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * seconds / period));
}

void NeedleSwing::Update() {
    // The clock stands still while the component is disabled, so the swing goes on from where the
    // claim stopped it.
    clock_ += eng::Time::unscaledDeltaTime();
    gameObject()->transform.setLocalEulerAngles(glm::vec3(0.0f, 0.0f, AngleAt(clock_)));
}

// ---------------------------------------------------------------- the dial

void NeedleReward::Awake() { instance = this; }

void NeedleReward::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void NeedleReward::OnEnable() {
    Pos = glm::vec3(NeedleTip(), 0.0f);
    segments_.clear();
    for (DialSegment* s : eng::Engine::Current().FindObjectsOfType<DialSegment>()) segments_.emplace_back(s->gameObject());
}

glm::vec2 NeedleReward::NeedleTip() const {
    auto* rt = Pointer ? Pointer->GetComponent<eng::RectTransform>() : nullptr;
    if (!rt) return glm::vec2(0.0f);
    const eng::Rect r = rt->CanvasRect();
    // The hinge is the middle of the bottom edge. A needle 100 high ends 100 above it at 0 degrees
    // and 100 to its left at 90.
    const glm::vec2 hinge{r.x + r.w * 0.5f, r.y};
    const float a = glm::radians(Pointer->transform.localEulerAngles().z);
    // Turning about Z is anticlockwise on the canvas: upright, then to the left.
    return hinge + r.h * glm::vec2(-std::sin(a), std::cos(a));
}

// Narrows the stretch t0 to t1 of the ray that lies inside a rectangle, axis by axis; t0 beyond t1
// is a miss. From (5, 0) along (0, 1), the rectangle 0, 10, 10, 4 gives 10 to 14. An origin inside
// counts as met at 0, a rectangle behind is missed, and of two equally near the earlier wins.
int NeedleReward::Raycast(glm::vec2 origin, glm::vec2 dir, const std::vector<glm::vec4>& rects) {
    int best = -1;
    float bestT = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const glm::vec4& r = rects[i];
        if (r[2] < 0.0f || r[3] < 0.0f) continue;  // no rectangle: nothing to meet
        float t0 = 0.0f, t1 = std::numeric_limits<float>::infinity();
        bool miss = false;
        for (int axis = 0; axis < 2 && !miss; ++axis) {
            const float o = origin[axis], d = dir[axis];
            const float lo = r[axis], hi = r[axis] + r[axis + 2];
            // The ray does not move along this axis and dividing would fail, so it misses unless
            // the origin already lies in the span. The default upward ray takes this path for x.
            if (std::abs(d) < 1e-9f) {
                miss = o < lo || o > hi;
                continue;
            }
            float a = (lo - o) / d, b = (hi - o) / d;
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
            miss = t0 > t1;
        }
        if (!miss && t0 < bestT) {
            bestT = t0;
            best = static_cast<int>(i);
        }
    }
    return best;
}

eng::GameObject* NeedleReward::CastRay() const {
    rects_.clear();
    for (const auto& ref : segments_) {
        eng::GameObject* g = ref.get();
        auto* rt = g && g->activeInHierarchy() ? g->GetComponent<eng::RectTransform>() : nullptr;
        // Raycast skips the negative size. A placeholder is stored rather than nothing so that
        // index i in rects_ stays segment i in segments_.
        const eng::Rect r = rt ? rt->CanvasRect() : eng::Rect{0, 0, -1, -1};
        rects_.emplace_back(r.x, r.y, r.w, r.h);  // a segment that is gone is never met
    }
    const int hit = Raycast(glm::vec2(Pos), glm::vec2(rayDirection), rects_);
    return hit < 0 ? nullptr : segments_[static_cast<std::size_t>(hit)].get();
}

void NeedleReward::Update() {
    if (eng::GameObject* hit = CastRay()) {
        Hit_obj = hit;
        StartCoroutine(DelayValue(hit->name));
    }
    Pos = glm::vec3(NeedleTip(), 0.0f);
    if (eng::Input::GetKeyDown('b')) MultiplyFun();
}

std::optional<float> NeedleReward::ParseMultiplier(std::string_view name) {
    float m = 0.0f;
#if defined(__cpp_lib_to_chars)
    const char* end = name.data() + name.size();
    auto [ptr, ec] = std::from_chars(name.data(), end, m, std::chars_format::fixed);
    // The whole name must be read: "1.5" passes, "2x" and "1e2" stop short, and "inf" parses but
    // is not finite.
    if (name.empty() || ec != std::errc() || ptr != end || !std::isfinite(m) || m < 0.0f) return std::nullopt;
#else
    // The browser build's library (clang 14's) reads only integers with from_chars: the
    // same fixed form (an optional minus, digits, at most one point) is checked by hand
    // and read in the classic locale.
    std::size_t digits = 0, points = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.') ++points;
        else if (!(c == '-' && i == 0)) return std::nullopt;
    }
    if (digits == 0 || points > 1) return std::nullopt;
    std::istringstream in{std::string(name)};
    // A global locale with a decimal comma would otherwise stop at the point in "1.5".
    in.imbue(std::locale::classic());
    in >> m;
    if (in.fail() || !std::isfinite(m) || m < 0.0f) return std::nullopt;
#endif
    return m;
}

float NeedleReward::MultiplierOf(const std::string& name) {
    if (std::optional<float> m = ParseMultiplier(name)) return *m;
    // The insert succeeds only for a new name. Readings come frame after frame, and the same
    // warning would otherwise fill the log.
    if (refused_.insert(name).second)
        eng::Debug::LogWarning("dial segment \"" + name + "\" is not a multiplier: it reads as 1");
    return 1.0f;
}

eng::Routine NeedleReward::DelayValue(std::string name) {
    co_await eng::WaitForSecondsRealtime{0.0};
    const float m = MultiplierOf(name);
    TL_EXPECTS(CoinAnimation::Instance, "the level scene has its coin counter");
    const int base = CoinAnimation::Instance->StoredCoins;
    const float coins = m * static_cast<float>(base);
    IncreaseCoin = coins >= static_cast<float>(INT32_MAX) ? INT32_MAX : static_cast<int>(coins);
    if (MoreCoinsText) MoreCoinsText->text = std::to_string(IncreaseCoin);
    if (levelCompleteMoreCoinsText) levelCompleteMoreCoinsText->text = std::to_string(IncreaseCoin);
    // The multiplier from the same reading as the coins: the segment under the needle
    // may have changed since, and the button must never offer one and show the other.
    if (TotalReward) TotalReward->text = "Get x" + name;
}

// ---------------------------------------------------------------- the claim

void NeedleReward::StopHandAni() {
    // One claim at a time, and none once the level has paid: the other payout buttons
    // are off from here until the claim has ended.
    TL_EXPECTS(CoinAnimation::Instance, "the level scene has its coin counter");
    if (!CoinAnimation::Instance->BeginClaim()) return;
    eng::Time::setTimeScale(1.0f);
    Swing(Pointer, false);
    StartCoroutine(Claim());
    TL_EXPECTS(sound_controller::instance, "the scene has its sounds");
    sound_controller::instance->playsound(0);
}

eng::Routine NeedleReward::Claim() {
    co_await eng::WaitForSecondsRealtime{0.2};
    bool shown = false;
    eng::Ref<NeedleReward> self(this);
    auto ended = [self](bool granted) {
        // Ended with nothing (closed early, not shown): the needle swings again for
        // another try, and the plain reward is there again.
        if (NeedleReward* n = self.get(); n && !granted) n->ClaimEnded();
    };
    TL_EXPECTS(Truck_lock_system::instance, "the level scene has its reward dispatcher");
    shown = Truck_lock_system::instance->OfferRewardedAd("Coins", ended);
    // Without the first scene's services (a level scene started on its own) no event is logged.
    if (FirebaseManager* analytics = FirebaseManager::Registered())
        analytics->LogFirebaseEvent("GP_", "LevelComplete_DoubleReward_", -1);
    // With no ad to watch the needle swings again once the notice has gone, so the
    // player can try once more.
    if (!shown) StartCoroutine(SwingAgainAfterNotice());
}

eng::Routine NeedleReward::SwingAgainAfterNotice() {
    co_await eng::WaitForSecondsRealtime{1.0};
    ClaimEnded();
}

void NeedleReward::ClaimEnded() {
    CoinAnimation* coins = CoinAnimation::Instance;
    TL_EXPECTS(coins, "the level scene has its coin counter");
    if (coins->paid()) return;
    coins->EndClaim();
    OkayPlay();
}

void NeedleReward::OkayPlay() {
    Swing(Pointer, true);
    if (TotalReward) TotalReward->text = "Get x";
}
