// Every key the game keeps in the preference store, with its type and the default its
// readers use. Components read and write the store at the moment of use; they name
// keys through this table so that a key is spelt in exactly one place.
#pragma once
#include <string_view>
#include <vector>

namespace PrefKeys {

enum class Type { Int, Text, Float };

struct Key {
    std::string_view name;
    Type type;
    // The default readers use; for keys read only with has-key, or never read, the
    // value the game writes.
    int intDefault = 0;
    std::string_view textDefault = "";
};

// Progress
inline constexpr std::string_view TotalLevelPlayer = "TotalLevelPlayer";          // int, 0
inline constexpr std::string_view TotalLevelPlayerText = "TotalLevelPlayerText";  // int, 0
inline constexpr std::string_view LevelTesting = "LevelTesting";                  // text "locked"/"Unlocked"
inline constexpr std::string_view Ability_01 = "Ability_01";                      // text
inline constexpr std::string_view Ability_02 = "Ability_02";                      // text
inline constexpr std::string_view Ability_03 = "Ability_03";                      // text
inline constexpr std::string_view TilesDone = "TilesDone";                        // int, 0
inline constexpr std::string_view HeliDone = "HeliDone";                          // int, 0
// First-time popups of the lot's variants, 1 once shown (VIP trucks, mystery cars, booths)
inline constexpr std::string_view VipDone = "VipDone";                            // int, 0
inline constexpr std::string_view MysteryDone = "MysteryDone";                    // int, 0
inline constexpr std::string_view BoothDone = "BoothDone";                        // int, 0
inline constexpr std::string_view AbilityUp = "AbilityUp";                        // int, 0
inline constexpr std::string_view LevelUp = "LevelUp";                            // int, 0
// Economy and lives
inline constexpr std::string_view TotalCoinsCounter = "TotalCoinsCounter";  // int, 0
inline constexpr std::string_view TilesCount = "TilesCount";                // int, 1 (0 where a grant adds)
inline constexpr std::string_view HelicopterCount = "HelicopterCount";      // int, 1 (0 where a grant adds)
inline constexpr std::string_view TotalHeart = "TotalHeart";                // int, 5 (0 where one is added)
inline constexpr std::string_view counter = "counter";                      // int, 1800
inline constexpr std::string_view dateQuit = "dateQuit";                    // text, ""
inline constexpr std::string_view UnlimitedHeart = "UnlimitedHeart";        // text
// Switches and one-time flags
inline constexpr std::string_view sound_on = "sound_on";          // text "on"/"off", ""
inline constexpr std::string_view music_on = "music_on";          // text "on"/"off", ""
inline constexpr std::string_view vibration_on = "vibration_on";  // text "on"/"off", ""
inline constexpr std::string_view music = "music";                // text "on", never read
inline constexpr std::string_view sound = "sound";                // text "on", never read
inline constexpr std::string_view FirstTime = "FirstTime";                          // int 1, has-key
inline constexpr std::string_view FirstTime_privacy = "FirstTime_privacy";          // int 1, has-key
inline constexpr std::string_view npa = "npa";                                      // int -1 / text "0"
inline constexpr std::string_view isConsentBox = "isConsentBox";                    // int 1
inline constexpr std::string_view gamecompleted = "gamecompleted";                  // float 0
inline constexpr std::string_view FirstTime_privacy_chk = "FirstTime_privacy_chk";  // int 1, has-key

// The lives: at most kFullLives, and one more every kLifeRefillSeconds of real time.
inline constexpr int kFullLives = 5;
inline constexpr int kLifeRefillSeconds = 1800;

// Defaults as the readers use them.
inline constexpr int kDefaultLevel = 0;
inline constexpr int kDefaultCharges = 1;        // TilesCount / HelicopterCount where spent or shown
inline constexpr int kDefaultHearts = kFullLives;  // TotalHeart where the lives are loaded
inline constexpr int kDefaultCounter = kLifeRefillSeconds;  // seconds until the next life
inline constexpr int kDefaultNpa = -1;           // consent not answered yet
inline constexpr std::string_view kOn = "on";
inline constexpr std::string_view kOff = "off";
inline constexpr std::string_view kLocked = "locked";
inline constexpr std::string_view kUnlocked = "Unlocked";

// The whole stored set, in the order of the table above (state dumps list them all).
inline const std::vector<Key>& All() {
    static const std::vector<Key> keys = {
        {TotalLevelPlayer, Type::Int, 0},
        {TotalLevelPlayerText, Type::Int, 0},
        {LevelTesting, Type::Text, 0, kLocked},
        {Ability_01, Type::Text, 0, kLocked},
        {Ability_02, Type::Text, 0, kLocked},
        {Ability_03, Type::Text, 0, kLocked},
        {TilesDone, Type::Int, 0},
        {HeliDone, Type::Int, 0},
        {VipDone, Type::Int, 0},
        {MysteryDone, Type::Int, 0},
        {BoothDone, Type::Int, 0},
        {AbilityUp, Type::Int, 0},
        {LevelUp, Type::Int, 0},
        {TotalCoinsCounter, Type::Int, 0},
        {TilesCount, Type::Int, kDefaultCharges},
        {HelicopterCount, Type::Int, kDefaultCharges},
        {TotalHeart, Type::Int, kDefaultHearts},
        {counter, Type::Int, kDefaultCounter},
        {dateQuit, Type::Text, 0, ""},
        {UnlimitedHeart, Type::Text, 0, kUnlocked},
        {sound_on, Type::Text, 0, ""},
        {music_on, Type::Text, 0, ""},
        {vibration_on, Type::Text, 0, ""},
        {music, Type::Text, 0, kOn},
        {sound, Type::Text, 0, kOn},
        {FirstTime, Type::Int, 1},
        {FirstTime_privacy, Type::Int, 1},
        {npa, Type::Int, kDefaultNpa},
        {isConsentBox, Type::Int, 1},
        {gamecompleted, Type::Float, 0},
        {FirstTime_privacy_chk, Type::Int, 1},
    };
    return keys;
}

}  // namespace PrefKeys
