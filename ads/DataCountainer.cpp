/*
 * Fills the ad unit ids from a JSON object through a table that pairs each accepted key with the
 * string member it sets. FillFrom looks the keys up in the table, writes the values into a copy,
 * and replaces the object with that copy once the whole input has passed.
 */
#include "ads/DataCountainer.h"

#include <nlohmann/json.hpp>

namespace {

using Field = std::string DataCountainer::*;

struct NamedField {
    const char* name;
    Field field;
};

// A key must match its row exactly, case included. An id member without a row here cannot be set
// from JSON, because FillFrom refuses its key as unknown.
constexpr NamedField kFields[] = {
    {"BannerAdmobTestID", &DataCountainer::BannerAdmobTestID},
    {"MrecAdmobTestID", &DataCountainer::MrecAdmobTestID},
    {"InterAdmobTestID", &DataCountainer::InterAdmobTestID},
    {"RewardAdmobTestID", &DataCountainer::RewardAdmobTestID},
    {"AppOpenAdmobTestID", &DataCountainer::AppOpenAdmobTestID},
    {"RewardedInterstitialAdmobTestID", &DataCountainer::RewardedInterstitialAdmobTestID},
    {"bannerAdmobID", &DataCountainer::bannerAdmobID},
    {"interAdmobID", &DataCountainer::interAdmobID},
    {"rewardAdmobID", &DataCountainer::rewardAdmobID},
    {"appOpenAdmobID", &DataCountainer::appOpenAdmobID},
    {"mrecAdmobID", &DataCountainer::mrecAdmobID},
    {"rewardedInterAdmobID", &DataCountainer::rewardedInterAdmobID},
};

}  // namespace

bool DataCountainer::FillFrom(const nlohmann::json& j, std::string* error) {
    auto fail = [error](std::string why) {
        // A caller that passes no error string still gets the false result.
        if (error) *error = std::move(why);
        return false;
    };
    if (!j.is_object()) return fail("ad unit ids: expected an object of field name to id");
    // Check everything first, so a bad file leaves the ids as they were.
    DataCountainer next = *this;
    for (const auto& [key, value] : j.items()) {
        const NamedField* match = nullptr;
        for (const auto& f : kFields)
            if (key == f.name) match = &f;
        if (!match) return fail("ad unit ids: unknown field \"" + key + "\"");
        if (!value.is_string()) return fail("ad unit ids: \"" + key + "\" must be text, not " + value.type_name());
        next.*(match->field) = value.get<std::string>();
    }
    *this = std::move(next);
    return true;
}
