/*
 * Keeps one record of the level in play per engine: Open wipes it and names an owner, the setters
 * write only while that owner is set, and SetOutcome hands an ending to the owner's panel.
 */
#include "core/RunningLevel.h"

#include "engine/EngineLocal.h"

namespace {
eng::EngineLocal<RunningLevel> g_level;
}

RunningLevel& RunningLevel::Get() { return g_level.value(); }

void RunningLevel::Open(const void* owner, OutcomePanel panel) {
    *this = RunningLevel{};
    owner_ = owner;
    panel_ = std::move(panel);
}

void RunningLevel::Close(const void* owner) {
    if (owner_ != owner) return;
    *this = RunningLevel{};
}

void RunningLevel::SetPopupUp(bool up) {
    if (open()) popupUp_ = up;
}

void RunningLevel::SetLevelPlayed(int index) {
    if (open()) levelPlayed_ = index;
}

void RunningLevel::SetTutorial(bool on) {
    if (open()) tutorial_ = on;
}

void RunningLevel::SetKeptPlaying(bool on) {
    if (open()) keptPlaying_ = on;
}

void RunningLevel::SetOutcome(LevelOutcome outcome) {
    if (!open()) return;
    // Stored before the panel is called, so a panel that reads outcome() already sees the ending.
    outcome_ = outcome;
    if (outcome != LevelOutcome::Playing && panel_) {
        // A copy: the panel may reload the scene, whose new loader opens the record anew.
        const OutcomePanel panel = panel_;
        panel(outcome);
    }
}
