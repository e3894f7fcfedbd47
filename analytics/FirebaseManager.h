// The game's only door to analytics. Every event carries its whole meaning in its name:
// where it happened, what happened and, for some, a number glued on ("GP_LevelStart_12").
// Start-up waits for consent (the first scene calls InstantiateFirebase); events sent
// before it finishes still go out.
#pragma once
#include <string>

#include "core/GenericSingletonClass.h"
#include "sdk/Analytics.h"

class FirebaseManager : public GenericSingletonClass<FirebaseManager> {
public:
    static constexpr const char* kSingletonName = "FirebaseManager";
    static constexpr float kSessionTimeoutMinutes = 30.0f;

    void Awake() override;

    bool isDebugBuild() const { return isDebugBuild_; }
    sdk::DependencyStatus dependencyStatus = sdk::DependencyStatus::UnavailableOther;
    bool firebaseInitialized = false;

    // Starts the dependency check; start-up goes on on the main thread once it answers.
    void InstantiateFirebase();
    // The start-up proper; run by the check's answer when everything is available.
    void InitializeFirebase();

    // One event named scene + eventLog, followed by the digits of value unless it is
    // negative (callers pass -1 for "no number"). A development build writes
    // scene + eventLog to the log as a warning instead of sending.
    void LogFirebaseEvent(const std::string& scene, const std::string& eventLog, int value);
    // The same with a name already built.
    void LogFirebaseEvent(const std::string& eventName);

    static std::string StringConcat(const std::string& a, const std::string& b, int c);
    static std::string StringConcat(const std::string& a, const std::string& b, const std::string& c);

    // Schedules the three ad-unit identifier events, 14, 15 and 16 s of game time on.
    void LogsIds();

private:
    void OnDependencyCheck(sdk::DependencyStatus status);
    bool isDebugBuild_ = false;
};
