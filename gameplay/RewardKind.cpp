/*
 * Translates reward names to kinds and back through one shared table, so both directions agree.
 */
#include "gameplay/RewardKind.h"

#include <array>

namespace {

struct Named {
    std::string_view name;
    RewardKind kind;
};
constexpr std::array<Named, 4> kNames{{{"ExtraTilesBtn", RewardKind::ExtraTiles},
                                       {"ChopperFun", RewardKind::Chopper},
                                       {"Coins", RewardKind::Coins},
                                       {"ExtraLives", RewardKind::ExtraLives}}};

}  // namespace

// The whole name must match, case included: "coins" gives nothing, and so does "none", since
// RewardKind::None has no row.
std::optional<RewardKind> RewardKindNamed(std::string_view name) {
    for (const Named& n : kNames)
        if (n.name == name) return n.kind;
    return std::nullopt;
}

std::string_view NameOf(RewardKind kind) {
    for (const Named& n : kNames)
        if (n.kind == kind) return n.name;
    return "none";
}
