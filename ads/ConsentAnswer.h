// The player's advertising consent answer as the game stores it, under "npa": 0 for
// "personalised ads are fine", 1 for "no", as an integer (older saves may hold the text
// "0" or "1", which reads the same). Anything else found
// there (a value the game never writes, from an old version, a tool or a damaged save)
// is no answer: the player is asked again, and until then ads are asked for without
// personalisation.
#pragma once
#include <string>

enum class ConsentAnswer {
    None,             // never answered
    Personalised,     // "npa" 0
    NonPersonalised,  // "npa" 1
    Unreadable,       // something else is stored: asked again
};

ConsentAnswer StoredConsentAnswer();
// What is stored, for a warning ("7", "\"yes\"", "2.5").
std::string StoredConsentText();
// Stores an answer the way the popups give it: 0 (accepted) or 1 (refused). The first
// start's own popup also marks itself answered ("isConsentBox"), in the same step, so that a
// kill between the two cannot keep one without the other.
void StoreConsentAnswer(int npa, bool fromFirstPopup = false);

// The consent answer as the ad requests carry it: "1" asks for non-personalised ads.
// With nothing stored, a "Do not consent" given in the consent service's form this run
// counts as "1"; else "0". An unreadable answer counts as "1".
std::string StoredNpaChoice();
