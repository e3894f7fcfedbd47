#include "ads/VarnelSDK.h"

#include "engine/Statics.h"

const std::string& VarnelSDK::LiveId(AdKind kind) const {
    switch (kind) {
        case AdKind::Banner: return commonIds.bannerAdmobID;
        case AdKind::Mrec: return commonIds.mrecAdmobID;
        case AdKind::Interstitial: return commonIds.interAdmobID;
        case AdKind::Rewarded: return commonIds.rewardAdmobID;
        case AdKind::AppOpen: return commonIds.appOpenAdmobID;
        case AdKind::RewardedInterstitial: return commonIds.rewardedInterAdmobID;
    }
    return commonIds.bannerAdmobID;
}

const std::string& VarnelSDK::UnitIdFor(AdKind kind) const {
    if (!eng::Application::isDevelopmentBuild()) return LiveId(kind);
    switch (kind) {
        // The medium rectangle loads with the banner's test unit (they hold the same id).
        case AdKind::Banner:
        case AdKind::Mrec: return commonIds.BannerAdmobTestID;
        case AdKind::Interstitial: return commonIds.InterAdmobTestID;
        case AdKind::Rewarded: return commonIds.RewardAdmobTestID;
        case AdKind::AppOpen: return commonIds.AppOpenAdmobTestID;
        case AdKind::RewardedInterstitial: return commonIds.RewardedInterstitialAdmobTestID;
    }
    return commonIds.BannerAdmobTestID;
}
