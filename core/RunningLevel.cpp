#include "core/RunningLevel.h"

#include "engine/EngineLocal.h"

namespace {
eng::EngineLocal<RunningLevel> g_level;
}

RunningLevel& RunningLevel::Get() { return g_level.value(); }

void RunningLevel::Open(const void* owner) {
    owner_ = owner;
    popupUp_ = false;
}

void RunningLevel::Close(const void* owner) {
    if (owner_ != owner) return;
    owner_ = nullptr;
    popupUp_ = false;
}

void RunningLevel::SetPopupUp(bool up) {
    if (open()) popupUp_ = up;
}
