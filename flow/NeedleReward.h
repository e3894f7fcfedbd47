// The multiplier needle of the level-complete panel. A needle swings over a row of dial
// segments, each named by its multiplier ("2", "1.5"); the segment under the needle sets
// the bonus on the claim button ("Get x2") and the coins the rewarded reward pays, the
// multiplier times the level's base coins. The claim stops the needle and asks for the
// rewarded ad. The swing and the reading run on real time, so they go on while the game
// is paused behind the panel.
#pragma once
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/EngineLocal.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace eng {
class Text;
}

// A segment of the dial: its object's name is its multiplier; its rectangle on the canvas
// is what the needle's ray hits.
class DialSegment : public eng::Component {};

// The needle's swing, the animation the claim switches off (the `enabled` switch): to
// and fro about its hinge, on real time.
class NeedleSwing : public eng::Component {
public:
    float amplitude = 60.0f;  // degrees either side of upright
    float period = 2.0f;      // seconds for a whole swing there and back
    void Update() override;
    // The angle after `seconds` of swinging.
    float AngleAt(double seconds) const;

private:
    double clock_ = 0.0;
};

class NeedleReward : public eng::Component {
public:
    static eng::SceneInstance<NeedleReward> instance;

    glm::vec3 Pos{0.0f};
    glm::vec3 rayDirection{0.0f, 1.0f, 0.0f};
    eng::GameObject* Hit_obj = nullptr;
    eng::GameObject* Pointer = nullptr;  // the needle: hinge at the bottom of its rectangle
    eng::Text* TotalReward = nullptr;
    eng::Text* MoreCoinsText = nullptr;
    eng::Text* levelCompleteMoreCoinsText = nullptr;
    int IncreaseCoin = 0;
    int Coins = 1;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

    void StopHandAni();
    void OkayPlay();
    void MultiplyFun() { Coins *= 2; }

    // The multiplier a segment's name stands for: a decimal number; anything else is
    // refused (warned once per name) and reads as 1.
    float MultiplierOf(const std::string& name);
    static std::optional<float> ParseMultiplier(std::string_view name);
    // The tip of the needle on the canvas, where the ray starts.
    glm::vec2 NeedleTip() const;

    // The 2D ray: the nearest rectangle it enters, from `origin` along `dir`, or -1.
    static int Raycast(glm::vec2 origin, glm::vec2 dir, const std::vector<glm::vec4>& rects /* x, y, w, h */);

private:
    eng::Routine DelayValue(std::string name);
    eng::Routine Claim();
    eng::Routine SwingAgainAfterNotice();
    eng::GameObject* CastRay() const;
    void ClaimEnded();
    std::set<std::string> refused_;
    // The dial's segments, found when the panel comes up, and their rectangles this frame.
    std::vector<eng::Ref<eng::GameObject>> segments_;
    mutable std::vector<glm::vec4> rects_;
};
