// The rewards a rewarded ad can pay: a closed set. Offers name their reward by these
// names ("ExtraTilesBtn", "ChopperFun", "Coins", "ExtraLives"); a name outside them is
// refused where it comes in, so an ad is never shown for a reward nobody grants.
#pragma once
#include <optional>
#include <string_view>

enum class RewardKind : int { None = 0, ExtraTiles = 1, Chopper = 2, Coins = 3, ExtraLives = 4 };

// The kind an offer's name stands for, or nothing for a name outside the set.
std::optional<RewardKind> RewardKindNamed(std::string_view name);
// The offer's name of a kind ("none" for RewardKind::None).
std::string_view NameOf(RewardKind kind);
