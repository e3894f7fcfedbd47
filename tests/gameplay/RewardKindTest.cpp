// The closed set of reward kinds and the owners' registrations with the dispatcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "gameplay/RewardKind.h"
#include "gameplay/Truck_lock_system.h"

namespace reward_kind_test {

namespace {

// Checks that the name lookup is exact, so that a changed case or a trailing space gives no kind,
// and that each kind found maps back to its name. Then checks that one kind has one current owner
// in the dispatcher, the latest to register, and that its callback does the granting.
TEST(RewardKind, OffersNameFourKindsAndNothingElse) {
    const struct {
        const char* name;
        std::optional<RewardKind> kind;
    } cases[] = {
        {"ExtraTilesBtn", RewardKind::ExtraTiles}, {"ChopperFun", RewardKind::Chopper},
        {"Coins", RewardKind::Coins},              {"ExtraLives", RewardKind::ExtraLives},
        {"coins", std::nullopt},                   {"", std::nullopt},
        {"none", std::nullopt},                    {"Coins ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RewardKindNamed(c.name), c.kind);
        if (c.kind) {
            EXPECT_EQ(NameOf(*c.kind), c.name);
        }
    }
}

TEST(RewardKind, TheDispatcherGrantsThroughTheOwnerRegisteredLast) {
    eng::Engine e;
    eng::EngineScope in(e);
    auto* rewards = e.CreateObject("Rewards")->AddComponent<Truck_lock_system>();
    std::vector<std::string> made;
    int oldOwner = 0, newOwner = 0;
    // The two ints are never read; their addresses only tell one owner from the other.
    Truck_lock_system::Register(RewardKind::ExtraTiles, &oldOwner, {[&] { made.push_back("old"); }, {}});
    // The next scene's owner wakes before the old one has gone.
    Truck_lock_system::Register(RewardKind::ExtraTiles, &newOwner, {[&] { made.push_back("new"); }, {}});
    // Removal must match the owner as well as the kind: this late call from the old owner has to
    // leave the new registration standing.
    Truck_lock_system::Unregister(RewardKind::ExtraTiles, &oldOwner);
    rewards->TileAdWorking();
    EXPECT_EQ(made, std::vector<std::string>{"new"});
    // Also drops the callback that captures the local vector by reference, before that vector goes
    // out of scope.
    Truck_lock_system::Unregister(RewardKind::ExtraTiles, &newOwner);
    rewards->TileAdWorking();
    EXPECT_EQ(made.size(), 1u) << "no owner, no grant";
}

}  // namespace

}  // namespace reward_kind_test
