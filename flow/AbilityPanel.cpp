#include "flow/AbilityPanel.h"

#include <cmath>
#include <cstdio>

#include "analytics/FirebaseManager.h"
#include "core/PrefKeys.h"
#include "core/SavedCount.h"
#include "engine/Engine.h"
#include "engine/Statics.h"
#include "engine/Ui.h"

namespace {

// 3.0 gives "3" and 2.5 gives "2.5"; the size bound keeps the cast to an integer in range.
std::string Number(float v) {
    if (v == std::trunc(v) && std::abs(v) < 1e9f) return std::to_string(static_cast<long long>(v));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

}  // namespace

std::string AbilityPanel::ProgressText(float value, float maximum) { return Number(value) + "/" + Number(maximum); }

void AbilityPanel::OnEnable() {
    const int index = savedcount::Read(PrefKeys::AbilityUp, 0);
    // Past the last feature there is no threshold to show, so nothing is animated or saved.
    if (index >= static_cast<int>(All_AbilitesCounter.size())) return;
    const int p = savedcount::Read(PrefKeys::LevelUp, 0);
    if (ProgressBar) {
        ProgressBar->minValue = 0.0f;
        ProgressBar->maxValue = static_cast<float>(All_AbilitesCounter[static_cast<std::size_t>(index)]);
    }
    for (eng::GameObject* img : AbilityImages)
        if (img) img->SetActive(false);
    if (index < static_cast<int>(AbilityImages.size()) && AbilityImages[static_cast<std::size_t>(index)])
        AbilityImages[static_cast<std::size_t>(index)]->SetActive(true);
    if (ProgressBar) {
        ProgressBar->setValue(static_cast<float>(p));
        if (progressText) progressText->text = ProgressText(ProgressBar->value(), ProgressBar->maxValue);
    }
    StartCoroutine(LogicalCalculation());
    // Without the first scene's services (a level scene started on its own) no event is logged.
    if (FirebaseManager* analytics = FirebaseManager::Registered()) analytics->LogFirebaseEvent("GP_", "Feature_", index);
}

eng::Routine AbilityPanel::LogicalCalculation() {
    if (!ProgressBar) co_return;
    float v = 0.0f;
    do {
        v += 0.1f;
        ProgressBar->setValue(ProgressBar->value() + 0.1f);
        co_await eng::WaitForSecondsRealtime{0.05};
    } while (v < 1.0f);
    const float r = std::nearbyint(ProgressBar->value());
    ProgressBar->setValue(r);
    if (progressText) progressText->text = ProgressText(r, ProgressBar->maxValue);
    // The progress that reaches its ability starts over in the same step as the ability
    // moves on: a kill in between must not count the same progress twice, or lose it.
    const bool reached = static_cast<int>(r) == static_cast<int>(std::trunc(ProgressBar->maxValue));
    eng::Engine::Current().prefs().Change([&](eng::PrefEdit& e) {
        e.SetInt(std::string(PrefKeys::LevelUp), reached ? 0 : static_cast<int>(r));
        if (reached) savedcount::Add(e, PrefKeys::AbilityUp, 1, 0);
    });
}
