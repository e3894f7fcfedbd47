#include "flow/CoinAnimation.h"

#include <string>

#include "core/PrefKeys.h"
#include "engine/Engine.h"
#include "engine/Statics.h"
#include "engine/Ui.h"

eng::SceneInstance<CoinAnimation> CoinAnimation::Instance;

void CoinAnimation::Awake() {
    Instance = this;
    ShowBalance();
}

void CoinAnimation::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void CoinAnimation::ShowBalance() {
    if (Counter) Counter->text = std::to_string(eng::PlayerPrefs::GetInt(std::string(PrefKeys::TotalCoinsCounter), 0));
}
