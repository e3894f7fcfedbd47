/*
 * Turns configuration text into an AdConfig, or into nullopt with one message about the first
 * problem met. ParseAdConfig checks in a fixed order: the JSON itself, an object at the top, the
 * required keys, unknown keys, then the values. The key checks come first because the readers
 * fetch with at() on a const object, which throws if the key is absent. The struct is filled piece
 * by piece but returned only after the last check passes.
 */
#include "ads/AdConfig.h"

#include <nlohmann/json.hpp>

#include "json/StrictJson.h"

namespace {

constexpr const char* kPacingKey = "leastPlaySecondsBetweenAds";
constexpr int kMostPacingSeconds = 3600;

// Returns false so that a reader can report and leave in one statement; a null error pointer just
// drops the message.
bool Fail(std::string* error, std::string why) {
    if (error) *error = "config: " + std::move(why);
    return false;
}

bool ReadDevices(const nlohmann::json& root, const char* key, std::vector<std::string>& out, std::string* error) {
    const auto& list = root.at(key);
    if (!list.is_array()) return Fail(error, std::string("\"") + key + "\" must be a list of device ids");
    // Ids are appended as they pass, so a bad entry at index 2 leaves two in out; the caller then
    // discards the whole config.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& v = list[i];
        std::string where = std::string("\"") + key + "\"[" + std::to_string(i) + "]";
        if (!v.is_string()) return Fail(error, where + " must be text");
        std::string id = v.get<std::string>();
        if (!IsTestDeviceId(id))
            return Fail(error, where + " = \"" + id + "\" is not 32 upper-case hexadecimal characters");
        out.push_back(std::move(id));
    }
    return true;
}

// The addresses are handed to the system browser: only web addresses may go there.
bool ReadUrl(const nlohmann::json& root, const char* key, std::string& out, std::string* error) {
    const auto& v = root.at(key);
    if (!v.is_string()) return Fail(error, std::string("\"") + key + "\" must be text");
    std::string url = v.get<std::string>();
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
        return Fail(error, std::string("\"") + key + "\" = \"" + url + "\" is not an http(s) address");
    out = std::move(url);
    return true;
}

}  // namespace

bool IsTestDeviceId(const std::string& id) {
    if (id.size() != 32) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

std::optional<AdConfig> ParseAdConfig(const std::string& text, std::string* error) {
    strictjson::Parsed parsed = strictjson::Parse(text);
    if (!parsed.doc) {
        // Relies on the parser listing at least one problem whenever it gives no document.
        const strictjson::Problem& p = parsed.problems.front();
        Fail(error, p.path.empty() ? p.message : p.path + ": " + p.message);
        return std::nullopt;
    }
    const nlohmann::json& root = *parsed.doc;
    if (!root.is_object()) {
        Fail(error, "expected an object at the top");
        return std::nullopt;
    }
    static const char* const kKeys[] = {"adUnits", "adTestDevices", "consentTestDevices", "privacyPolicyUrl",
                                        "storeUrl"};
    for (const char* k : kKeys)
        if (!root.contains(k)) {
            Fail(error, std::string("missing \"") + k + "\"");
            return std::nullopt;
        }
    for (const auto& [key, value] : root.items()) {
        (void)value;
        // The pacing key may be left out, so it is accepted here but is not in kKeys.
        bool known = key == kPacingKey;
        for (const char* k : kKeys) known = known || key == k;
        if (!known) {
            Fail(error, "unknown field \"" + key + "\"");
            return std::nullopt;
        }
    }
    AdConfig cfg;
    std::string why;
    if (!cfg.ids.FillFrom(root.at("adUnits"), &why)) {
        Fail(error, "\"adUnits\": " + why);
        return std::nullopt;
    }
    if (!ReadDevices(root, "adTestDevices", cfg.adTestDevices, error) ||
        !ReadDevices(root, "consentTestDevices", cfg.consentTestDevices, error) ||
        !ReadUrl(root, "privacyPolicyUrl", cfg.privacyPolicyUrl, error) ||
        !ReadUrl(root, "storeUrl", cfg.storeUrl, error))
        return std::nullopt;
    if (root.contains(kPacingKey)) {
        const auto& v = root.at(kPacingKey);
        // The type is settled before any get: 2.5 and "60" stop at the first test. The range is
        // compared as long long, so a number too big for int is refused before it is narrowed;
        // 3600 itself passes.
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > kMostPacingSeconds) {
            Fail(error, std::string("\"") + kPacingKey + "\" must be a whole number of seconds from 0 to " +
                            std::to_string(kMostPacingSeconds));
            return std::nullopt;
        }
        cfg.leastPlaySecondsBetweenAds = v.get<int>();
    }
    return cfg;
}
