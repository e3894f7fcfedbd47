#include "scenes/MenuScenes.h"

#include <algorithm>
#include <string>

#include "core/PrefKeys.h"
#include "core/SavedCount.h"
#include "core/TaskHandler.h"
#include "engine/Effects.h"
#include "engine/Statics.h"
#include "engine/Ui.h"
#include "flow/PlayableLevel.h"
#include "scenes/GameView.h"
#include "scenes/LevelInterface.h"
#include "scenes/LevelScene.h"
#include "scenes/Widgets.h"
#include "ui/LoadingScreen.h"
#include "ui/SceneHelpers.h"
#include "ui/UiControl.h"
#include "ui/sound_controller.h"

namespace scenes {

namespace {

eng::GameObject* Backdrop(eng::GameObject* canvas, const std::string& title) {
    eng::Image* bg = Picture("Background", canvas, {0.5f, 0.5f}, {0.0f, 0.0f}, eng::kCanvasSize, "shade");
    bg->color = eng::Color{0.12f, 0.2f, 0.34f, 1.0f};
    Label("Title", canvas, {0.5f, 0.5f}, {0.0f, 600.0f}, {1000.0f, 220.0f}, title, 150.0f)->bold = true;
    return bg->gameObject();
}

// Where the player stands, read from the save when the menu opens: the level the play
// button goes to, under the number the level shows, and the coins.
class MenuProgress : public eng::Component {
public:
    eng::Text* level = nullptr;
    eng::Text* coins = nullptr;
    void Start() override {
        using eng::PlayerPrefs;
        int number = 0;
        if (PlayerPrefs::GetString(std::string(PrefKeys::LevelTesting)) == PrefKeys::kUnlocked)
            number = levelindex::NextOf(PlayerPrefs::GetInt(std::string(PrefKeys::TotalLevelPlayerText), 0));
        else
            number = levelindex::Playable(PlayerPrefs::GetInt(std::string(PrefKeys::TotalLevelPlayer), PrefKeys::kDefaultLevel)) + 1;
        if (level) level->text = "Level " + std::to_string(number);
        if (coins) coins->text = std::to_string(std::max(0, savedcount::Read(PrefKeys::TotalCoinsCounter, 0)));
    }
};

void Spinner(eng::GameObject* parent, glm::vec2 pos) {
    eng::Image* img = Picture("Spinner", parent, {0.5f, 0.5f}, pos, {140.0f, 140.0f}, "spinner");
    img->gameObject()->AddComponent<RotateAlongZ>()->speed = 240.0f;
}

}  // namespace

void BuildMenuScene(eng::Engine& engine) {
    // The menu opens running: a pause the level left (a question still open when Home took
    // the player away) ended with that scene's panels.
    engine.setTimeScale(1.0);
    BuildSounds(engine)->gameObject()->SetActive(true);
    eng::GameObject* canvas = UiCanvas(engine, "Canvas");
    Backdrop(canvas, "Truckload");
    Picture("MenuTruck", canvas, {0.5f, 0.5f}, {0.0f, 250.0f}, {420.0f, 260.0f}, "truck");

    eng::Button* play = TextButton("Play_Button", canvas, {0.0f, -200.0f}, {620.0f, 220.0f}, "Play", {}, 96.0f);
    play->gameObject()->AddComponent<eng::Animator>()->Play("idle");

    // The level the button starts and the coins saved, as the level's top bar shows them.
    auto* progress = Make("MenuProgress", canvas)->AddComponent<MenuProgress>();
    progress->level = Label("MenuLevelText", canvas, {0.5f, 0.5f}, {0.0f, -380.0f}, {700.0f, 100.0f}, "", 64.0f);
    eng::GameObject* coinBox =
        Picture("MenuCoins", canvas, {0.0f, 1.0f}, {210.0f, -100.0f}, {300.0f, 100.0f}, "counter_bg")->gameObject();
    Picture("MenuCoinIcon", coinBox, {0.0f, 0.5f}, {40.0f, 0.0f}, {90.0f, 90.0f}, "coin");
    progress->coins = Label("MenuCoinsText", coinBox, {0.5f, 0.5f}, {30.0f, 0.0f}, {200.0f, 90.0f}, "0", 56.0f);

    CommonPopups common = BuildCommonPopups(engine, canvas, false);
    UiControl* ui = UiControl::instance;
    ui->Play_Button = play->gameObject();
    ui->Play_Btn = play;
    ui->play_no = 0;
    ui->Song_no = 0;
    // The menu asks for the privacy panel at the first start.
    ui->StartBtn_OffOn = true;
    play->AddListener([ui] { ui->PlayButton(); });
    // In the menu the rating's cancel leaves the popup open; the board's close shuts it,
    // and resumes the game as every popup's close does: the rating paused it, and a menu
    // left at time scale 0 would never start the level its play button waits for.
    if (eng::GameObject* board = common.rate->FindChild("Rate_PopUpBoard")) {
        eng::GameObject* rate = common.rate;
        CloseButton("RateCloseBtn", board, {380.0f, 470.0f}, {110.0f, 110.0f}, "X",
                    [ui, rate] { ui->GeneralPopUpClose(rate); });
    }

    Make("Initialize_Ads")->AddComponent<Initialize_Ads>();
    Make("ShowFPS")->AddComponent<ShowFPS>();

    if (engine.developmentBuild) {
        // The developer's scene chooser: kept across scene loads, the slider picks a build
        // index and the button loads it.
        eng::GameObject* chk = UiCanvas(engine, "Scene_load_Chk", 500);
        chk->SetActive(false);
        eng::Slider* slider = Bar("SceneSlider", chk, {0.0f, -1050.0f}, {600.0f, 60.0f});
        // The slider is the chooser's first child; its rectangle sits under the canvas.
        slider->maxValue = 5.0f;
        slider->setValue(1.0f);
        auto* chooser = chk->AddComponent<Scene_load_Chk>();
        TextButton("SceneLoadBtn", chk, {380.0f, -1050.0f}, {160.0f, 90.0f}, "Go", [chooser] { chooser->load_Scene(); }, 44.0f);
        chk->SetActive(true);
    }
}

void BuildSplashScene(eng::Engine& engine) {
    eng::GameObject* canvas = UiCanvas(engine, "Canvas");
    Backdrop(canvas, "Truckload");
    eng::GameObject* ctl = Make("first_screen_controller", canvas);
    ctl->SetActive(false);
    auto* splash = ctl->AddComponent<first_screen_controller>();
    splash->bar = Bar("SplashBar", canvas, {0.0f, -600.0f}, {800.0f, 60.0f});
    ctl->SetActive(true);
}

void BuildLoadingScene(eng::Engine& engine) {
    eng::GameObject* canvas = UiCanvas(engine, "Canvas");
    Backdrop(canvas, "Truckload");
    Spinner(canvas, {0.0f, 0.0f});
    eng::GameObject* plain = Label("loadingtext", canvas, {0.5f, 0.5f}, {0.0f, -450.0f}, {900.0f, 100.0f}, "Loading...", 64.0f)->gameObject();
    eng::GameObject* ads = Label("adsloadingtext", canvas, {0.5f, 0.5f}, {0.0f, -450.0f}, {900.0f, 100.0f},
                                 "Loading... an ad may play", 64.0f)->gameObject();
    eng::GameObject* ctl = Make("LoadingScreen", canvas);
    ctl->SetActive(false);
    auto* screen = ctl->AddComponent<LoadingScreen>();
    screen->bar = Bar("LoadingBar", canvas, {0.0f, -600.0f}, {800.0f, 60.0f});
    screen->loadingtext = plain;
    screen->adsloadingtext = ads;
    ctl->SetActive(true);
    Make("ShowFPS")->AddComponent<ShowFPS>();
}

namespace {

// Deferred tasks (the analytics identifier events) come due in whichever scene is up:
// each scene of the chain carries its one scheduler.
void WithTasks(eng::Engine& e, void (*build)(eng::Engine&)) {
    build(e);
    e.CreateObject("TaskHandler")->AddComponent<TaskHandler>();
}

}  // namespace

static_assert(kLoadingScene == kLastSceneIndex, "the loading screen is the last scene of the build");

void RegisterMenuScenes(eng::Engine& engine) {
    engine.RegisterScene(kMenuScene, eng::SceneInfo{"MenuScene", [](eng::Engine& e) { WithTasks(e, BuildMenuScene); }});
    // Play from the menu: the level scene, as the loading overlay also loads it.
    engine.RegisterScene(kLevelFromMenuScene, eng::SceneInfo{"LevelSceneFromMenu", [](eng::Engine& e) { BuildLevelScene(e); }});
    engine.RegisterScene(kSplashScene, eng::SceneInfo{"SplashScene", [](eng::Engine& e) { WithTasks(e, BuildSplashScene); }});
    engine.RegisterScene(kLoadingScene, eng::SceneInfo{"LoadingScene", [](eng::Engine& e) { WithTasks(e, BuildLoadingScene); }});
}

}  // namespace scenes
