// The menu controller of a scene (the menu scene and the level scene each have one; the
// scene flag `ItsMainMenu_OrGamePlay` tells which): play, privacy, rating, the generic
// popups, the not-enough-coins popup, the short notice that no rewarded ad is available,
// and the back key: it presses the topmost open close button, or asks whether to quit.
#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/EngineLocal.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace eng {
class Button;
class Image;
class Text;
}  // namespace eng

class UiControl : public eng::Component {
public:
    static eng::SceneInstance<UiControl> instance;
    // A pausing popup is open: taps on tap-toggled objects are ignored.
    static eng::EngineLocal<bool> Gameplay_Pause;

    eng::GameObject* Setting_PopUp = nullptr;
    eng::GameObject* Exit_PopUp = nullptr;
    eng::GameObject* Rate_PopUp = nullptr;
    eng::GameObject* Privacy_Policy = nullptr;
    eng::GameObject* NotEnoughCoins = nullptr;
    eng::GameObject* Play_Button = nullptr;
    eng::GameObject* NoRewardedAdPopUp = nullptr;
    // The level scene's reload overlay (FakeLoading); none in the menu scene.
    eng::GameObject* ReloadOverlay = nullptr;
    // The thank-you for a rating, shown for a moment after its submit.
    eng::GameObject* RateThanks = nullptr;
    static constexpr double kThanksSeconds = 1.5;
    // A short notice about the saved game (a level it names that is not there, a time it
    // cannot read), shown for a few seconds over the top of the screen.
    eng::GameObject* SaveNotice = nullptr;
    eng::Text* SaveNoticeText = nullptr;
    bool StartBtn_OffOn = false;
    bool ItsMainMenu_OrGamePlay = false;
    eng::Button* Play_Btn = nullptr;
    int Song_no = 0;
    int play_no = 0;
    std::vector<eng::Image*> AllStars;
    std::string SilverStar = "star_silver", GoldenStar = "star_gold";
    eng::Button* stbtn = nullptr;
    int TotalStars = 0;
    // The two addresses opened in the system browser (settings from the configuration).
    std::string PrivacyPolicyUrl, StoreUrl;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void PlayButton();
    void OnChkButton();
    void Setting_Button();
    void PrivacyPolicy();
    void OkPrivacy();
    void OnUserClickAccept();
    void OnUserClickCancel();
    void OnUserClickPrivacyPolicy();
    void RateUs_btn();
    void RateUs(eng::GameObject* star);
    void OnRateUsClicked();
    void Cancel_Button();
    void GeneralPopUpOpen(eng::GameObject* popup);
    void GeneralPopUpClose(eng::GameObject* popup);
    void NotEnoughCoinsClosePopUp();
    void NoRewardedAdAvailable();
    void ShowSaveNotice(const std::string& text);
    static constexpr double kSaveNoticeSeconds = 5.0;
    void Quit_Game();

    // The exit question: asked over whatever is up, and answered "no" it leaves the game
    // as it found it (a paused level stays paused).
    void OpenExitQuestion();
    void CloseExitQuestion();
    // The back key (Escape): the topmost open close button, else the exit question.
    void BackPressed();

private:
    eng::Routine PlayRoutine();
    eng::Routine HideNotice();
    eng::Routine HideSaveNotice();
    eng::Routine HideThanks();
    void Sound(int n);
    float scaleBeforeExit_ = 1.0f;
};
