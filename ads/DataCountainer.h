// The ad unit identifiers, a test and a live one per format. The test ids below are the
// ad network's test units for each format (the medium rectangle shares the banner's);
// the live ids stay empty until the configuration fills them, and an empty live id keeps
// its format from loading at all.
#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

struct DataCountainer {
    std::string BannerAdmobTestID = "tl-test-unit/banner/0000000001";
    std::string MrecAdmobTestID = "tl-test-unit/banner/0000000001";
    std::string InterAdmobTestID = "tl-test-unit/interstitial/0000000002";
    std::string RewardAdmobTestID = "tl-test-unit/rewarded/0000000003";
    std::string AppOpenAdmobTestID = "tl-test-unit/app-open/0000000004";
    std::string RewardedInterstitialAdmobTestID = "tl-test-unit/rewarded-interstitial/0000000005";
    std::string bannerAdmobID;
    std::string interAdmobID;
    std::string rewardAdmobID;
    std::string appOpenAdmobID;
    std::string mrecAdmobID;
    std::string rewardedInterAdmobID;

    // Fills the fields named in `j` (an object of field name -> text); fields it does not
    // name keep their values. On an unknown field or a value that is not text, nothing is
    // changed, *error names the field, and the result is false.
    bool FillFrom(const nlohmann::json& j, std::string* error);

    bool operator==(const DataCountainer&) const = default;
};
