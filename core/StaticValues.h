// One process-wide flag.
#pragma once

struct StaticValues {
    // Cleared by the first scene just before it loads the game scene; nothing reads it.
    static inline bool DoShowAd = false;
};
