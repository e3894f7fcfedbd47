// A new player's first ten minutes, played headless from a fresh install with the shipped
// content and ads: consent accepted, each level won by the solver's order a tap and a
// rest at a time, first-time panels closed, the coin reward taken, and every full-screen
// ad closed as soon as it allows. It prints where the ads came and holds the pacing to
// its promise: no interstitial before enough play since the last full-screen ad, the
// "Showing Ad in" notice only right before an ad, and without pacing the old rule (one
// at every plain payout that has an ad loaded, from the third won level on).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/headless/Driver.h"
#include "core/PrefKeys.h"
#include "scenes/GameView.h"
#include "sdk/AdNetwork.h"
#include "tests/driver/DriverTestUtil.h"
#include "tools/Solver.h"

namespace first_minutes_test {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kMinutes = 10.0;

struct AdSeen {
    double at = 0.0;        // real seconds since the start
    double closedAt = 0.0;
    int level = 0;          // the level whose payout it came at (1-based)
    std::string format;
};

struct PlayedMinutes {
    std::vector<AdSeen> ads;
    int levelsWon = 0;
    int plainPayoutsFromThird = 0;  // plain payouts with the stored index 3 or more after the win
    int notices = 0;
    int adsWithoutNotice = 0;  // interstitials not announced just before
    std::string failure;
};

// `claimEvery`: the player claims the multiplied reward on every Nth won level (0: never).
PlayedMinutes Play(const std::string& contentDir, int claimEvery) {
    PlayedMinutes run;
    drivertest::ScratchDir dir("truckload-first-minutes");
    driver::DriverOptions o;
    o.headless = true;
    o.dataDir = dir.str();
    o.contentDir = contentDir;
    std::string error;
    auto s = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
    if (!s) {
        run.failure = error;
        return run;
    }
    eng::Engine& e = s->engine();
    auto now = [&] { return e.time().unscaledTime; };
    bool noticeUp = false;
    double noticeAt = 0.0;
    // One frame, watching the ad layer as a player's eyes would.
    auto frame = [&](int level) {
        s->Step();
        eng::GameObject* notice = e.Find("ShowingAdPanel");
        if (notice && !noticeUp) {
            ++run.notices;
            noticeAt = now();
        }
        noticeUp = notice != nullptr;
        sdk::FullScreenAd* ad = sdk::AdNetwork::OpenAd();
        if (ad && (run.ads.empty() || run.ads.back().closedAt > 0.0)) {
            run.ads.push_back({now(), 0.0, level, sdk::AdFormatName(ad->format())});
            if (ad->format() == sdk::AdFormat::Interstitial && (run.notices == 0 || now() - noticeAt > 1.5))
                ++run.adsWithoutNotice;
        }
        if (ad && ad->closeAllowed() && (ad->format() != sdk::AdFormat::Rewarded || ad->rewardEarned())) {
            sdk::AdNetwork::CloseOpenAd();
            run.ads.back().closedAt = now();
        }
    };
    for (int i = 0; i < 600 && !e.Find("AcceptBtn"); ++i) s->Step();
    if (!s->Press("AcceptBtn").empty()) {
        run.failure = "no consent question";
        return run;
    }
    std::map<int, std::vector<std::string>> orders;
    while (now() < kMinutes * 60.0) {
        for (int i = 0; i < 600 && e.activeSceneIndex() != 1; ++i) s->Step();
        s->Settle();
        for (int guard = 0; guard < 4; ++guard) {
            std::string close;
            for (const auto& p : s->Snapshot().value("panels", json::array())) {
                const std::string name = p.get<std::string>();
                const auto& once = scenes::FirstTimePopups();
                if (std::find(once.begin(), once.end(), name) != once.end()) close = name + "Close";
            }
            if (close.empty()) break;
            s->Press(close);
            s->Settle();
        }
        const int index = e.prefs().GetInt(std::string(PrefKeys::TotalLevelPlayer), 0);
        if (!orders.count(index)) {
            char name[32];
            std::snprintf(name, sizeof name, "Level_%02d.json", index + 1);
            const std::string file = (fs::path(contentDir) / "levels" / name).string();
            level::LevelParseResult parsed = level::ParseLevel(drivertest::ReadFile(file), file);
            if (!parsed.level) {
                run.failure = parsed.Describe(file);
                return run;
            }
            orders[index] = tools::Solve(*parsed.level).names;
        }
        for (const std::string& car : orders[index]) {
            s->Tap(car);
            s->Settle();
        }
        if (!e.Find("LevelComplete")) {
            run.failure = "level " + std::to_string(index + 1) + " was not won";
            return run;
        }
        ++run.levelsWon;
        const bool claim = claimEvery > 0 && run.levelsWon % claimEvery == 0;
        if (claim) {
            for (int i = 0; i < 30; ++i) frame(index + 1);
            s->Press("RewardedNextBtn");
        } else {
            for (int i = 0; i < 100; ++i) frame(index + 1);  // the plain button comes after 1.5 s
            s->Press("NextBtn");
            run.plainPayoutsFromThird += index + 1 >= 3;
        }
        // On to the next level: the level scene is built again.
        for (int i = 0; i < 60 * 60 && !e.Find("FakeLoading"); ++i) frame(index + 1);
        for (int i = 0; i < 60 * 5 && e.Find("FakeLoading"); ++i) frame(index + 1);
    }
    return run;
}

std::string Describe(const PlayedMinutes& r) {
    std::string out = std::to_string(r.levelsWon) + " levels won, " + std::to_string(r.ads.size()) + " full-screen ads:";
    for (const AdSeen& a : r.ads) {
        char line[96];
        std::snprintf(line, sizeof line, "\n  %5.1f s  after level %2d  %s", a.at, a.level, a.format.c_str());
        out += line;
    }
    return out;
}

std::string WithoutPacing(const drivertest::ScratchDir& dir) {
    const fs::path shipped = fs::path(TRUCKLOAD_SOURCE_DIR) / "content";
    fs::copy(shipped, dir.str(), fs::copy_options::recursive);
    json config = json::parse(drivertest::ReadFile((shipped / "config.json").string()));
    config.erase("leastPlaySecondsBetweenAds");
    drivertest::WriteFile(fs::path(dir.str()) / "config.json", config.dump(2));
    return dir.str();
}

TEST(FirstMinutes, TheShippedPacingKeepsInterstitialsApartAndAnnouncesOnlyAdsThatShow) {
    const std::string shipped = (fs::path(TRUCKLOAD_SOURCE_DIR) / "content").string();
    const int pacing = json::parse(drivertest::ReadFile(shipped + "/config.json")).at("leastPlaySecondsBetweenAds").get<int>();
    EXPECT_EQ(pacing, 90);
    for (int claimEvery : {0, 4}) {
        SCOPED_TRACE(claimEvery ? "claims the multiplied reward every 4th level" : "takes the plain reward");
        const PlayedMinutes r = Play(shipped, claimEvery);
        ASSERT_TRUE(r.failure.empty()) << r.failure;
        std::cout << (claimEvery ? "[mixed player] " : "[plain player] ") << Describe(r) << "\n";
        EXPECT_GE(r.levelsWon, 8);
        EXPECT_EQ(r.adsWithoutNotice, 0) << "every interstitial announced";
        int interstitials = 0;
        for (std::size_t i = 0; i < r.ads.size(); ++i) {
            if (r.ads[i].format != "interstitial") continue;
            ++interstitials;
            const double since = i == 0 ? r.ads[i].at : r.ads[i].at - r.ads[i - 1].closedAt;
            EXPECT_GE(since, pacing) << "interstitial " << i << " came " << since << " s after the last ad";
        }
        EXPECT_GE(interstitials, 1) << "pacing does not silence the ads";
        EXPECT_LE(r.notices, interstitials) << "no notice without its ad";
    }
}

TEST(FirstMinutes, WithoutPacingEveryPlainPayoutFromTheThirdWonLevelShowsOne) {
    drivertest::ScratchDir content("truckload-unpaced");
    const PlayedMinutes r = Play(WithoutPacing(content), 0);
    ASSERT_TRUE(r.failure.empty()) << r.failure;
    std::cout << "[no pacing] " << Describe(r) << "\n";
    // Each plain payout from the third won level asks; a load the network did not fill
    // (10 % of them, shipped) leaves that one out.
    EXPECT_GE(static_cast<int>(r.ads.size()), r.plainPayoutsFromThird * 3 / 4);
    EXPECT_LE(static_cast<int>(r.ads.size()), r.plainPayoutsFromThird);
}

}  // namespace

}  // namespace first_minutes_test
