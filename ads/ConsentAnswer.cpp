/*
 * Reads and writes the player's consent answer in the current engine's preferences and turns it
 * into the "0" or "1" that an ad request carries. StoredConsentAnswer sorts the raw value into
 * four cases, and StoredNpaChoice builds on that, turning to the consent service only when nothing
 * is stored.
 */
#include "ads/ConsentAnswer.h"

#include <variant>

#include "core/PrefKeys.h"
#include "engine/Engine.h"
#include "engine/Statics.h"
#include "sdk/Consent.h"

namespace {

const std::string& Key() {
    static const std::string key(PrefKeys::npa);
    return key;
}

}  // namespace

ConsentAnswer StoredConsentAnswer() {
    std::optional<eng::PrefValue> v = eng::Engine::Current().prefs().Get(Key());
    if (!v) return ConsentAnswer::None;
    if (const int* i = std::get_if<int>(&*v)) {
        if (*i == 0) return ConsentAnswer::Personalised;
        if (*i == 1) return ConsentAnswer::NonPersonalised;
        return ConsentAnswer::Unreadable;
    }
    // Only the text was stored (a write cut short between the two).
    if (const std::string* s = std::get_if<std::string>(&*v)) {
        // The text must match exactly: "01" or "yes" falls through to Unreadable.
        if (*s == "0") return ConsentAnswer::Personalised;
        if (*s == "1") return ConsentAnswer::NonPersonalised;
    }
    return ConsentAnswer::Unreadable;
}

std::string StoredConsentText() {
    std::optional<eng::PrefValue> v = eng::Engine::Current().prefs().Get(Key());
    if (!v) return "nothing";
    if (const int* i = std::get_if<int>(&*v)) return std::to_string(*i);
    if (const std::string* s = std::get_if<std::string>(&*v)) return "\"" + *s + "\"";
    return std::to_string(std::get<float>(*v));
}

void StoreConsentAnswer(int npa, bool fromFirstPopup) {
    eng::Engine::Current().prefs().Change([&](eng::PrefEdit& e) {
        // The number is stored unchecked; anything but 0 or 1, say 2, reads back as Unreadable.
        e.SetInt(Key(), npa);
        if (fromFirstPopup) e.SetInt(std::string(PrefKeys::isConsentBox), 1);
    });
}

std::string StoredNpaChoice() {
    // Only None gets past this switch, so a stored 0 gives "0" whatever was answered in the
    // consent service's form.
    switch (StoredConsentAnswer()) {
        case ConsentAnswer::Personalised: return "0";
        case ConsentAnswer::NonPersonalised:
        case ConsentAnswer::Unreadable: return "1";
        case ConsentAnswer::None: break;
    }
    // The own popup was never asked: a "no" given in the consent service's form counts.
    if (sdk::ConsentInformation::GetConsentStatus() == sdk::ConsentStatus::Obtained && !sdk::ConsentService::personalisedAllowed())
        return "1";
    return "0";
}
