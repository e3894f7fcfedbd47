/*
 * Sends analytics events and runs their start-up. InstantiateFirebase asks for a dependency check,
 * whose answer reaches OnDependencyCheck; only an Available status goes on to InitializeFirebase,
 * which sets up collection and the session timeout and then schedules the ad id events. Sending
 * does not look at firebaseInitialized, but it does depend on the build flag read in Awake: a
 * development build logs the event and sends nothing.
 */
#include "analytics/FirebaseManager.h"

#include <chrono>
#include <sstream>

#include "ads/VarnelSDK.h"
#include "core/TaskHandler.h"
#include "engine/Log.h"
#include "engine/Statics.h"

void FirebaseManager::Awake() {
    GenericSingletonClass::Awake();
    if (isDuplicate()) return;
    isDebugBuild_ = eng::Application::isDevelopmentBuild();
}

void FirebaseManager::InstantiateFirebase() {
    // The answer may come after this object is gone (the engine shutting down): a handle
    // reads empty then, where a pointer would dangle.
    eng::Ref<FirebaseManager> self(this);
    sdk::Analytics::CheckAndFixDependenciesAsync([self](sdk::DependencyStatus status) {
        if (FirebaseManager* fm = self.get()) fm->OnDependencyCheck(status);
    });
}

void FirebaseManager::OnDependencyCheck(sdk::DependencyStatus status) {
    dependencyStatus = status;
    if (status == sdk::DependencyStatus::Available) {
        InitializeFirebase();
    } else {
        eng::Debug::LogError(std::string("Could not resolve all Firebase dependencies: ") +
                             sdk::DependencyStatusName(status));
    }
}

void FirebaseManager::InitializeFirebase() {
    sdk::Analytics::SetAnalyticsCollectionEnabled(true);
    // 30 minutes times 60 gives 1800 seconds; the cast drops any fraction of a second.
    sdk::Analytics::SetSessionTimeoutDuration(
        std::chrono::seconds(static_cast<long long>(kSessionTimeoutMinutes * 60.0f)));
    firebaseInitialized = true;
    LogsIds();
    eng::Debug::Log("VL >> Firebase Initilized");
}

std::string FirebaseManager::StringConcat(const std::string& a, const std::string& b, int c) {
    std::ostringstream s;
    s << a << b << c;
    return s.str();
}

std::string FirebaseManager::StringConcat(const std::string& a, const std::string& b, const std::string& c) {
    std::string s;
    s.reserve(a.size() + b.size() + c.size());
    return s.append(a).append(b).append(c);
}

void FirebaseManager::LogFirebaseEvent(const std::string& scene, const std::string& eventLog, int value) {
    // Tested here as well as in the one-argument overload, so that the logged text leaves out the
    // number.
    if (isDebugBuild_) {
        eng::Debug::LogWarning(scene + eventLog);
        return;
    }
    // "GP_", "LevelStart_" and 12 give GP_LevelStart_12, while -1 gives GP_LevelStart_ alone. Zero
    // counts as a number and is appended.
    LogFirebaseEvent(value < 0 ? scene + eventLog : StringConcat(scene, eventLog, value));
}

void FirebaseManager::LogFirebaseEvent(const std::string& eventName) {
    if (isDebugBuild_) {
        eng::Debug::LogWarning(eventName);
        return;
    }
    // Analytics are best effort: a dropped event has already been reported by the layer.
    (void)sdk::Analytics::LogEvent(eventName);
}

void FirebaseManager::LogsIds() {
    // The ids are read when each event comes due, from whichever facade holds them then.
    auto idEvent = [](const char* kind, const std::string& (VarnelSDK::*id)() const) {
        // Captures the label pointer and the getter by value; the labels are string literals, so
        // both are still valid when the task runs.
        return [kind, id] {
            const std::string& unit = (VarnelSDK::Instance()->*id)();
            // The value 0 is not negative, so the name sent ends in 0 after the unit id; an empty
            // banner id gives admob_banner_0.
            FirebaseManager::Instance()->LogFirebaseEvent("", StringConcat("admob_", kind, unit), 0);
        };
    };
    TaskHandler::AddTask(14.0f, false, idEvent("banner_", &VarnelSDK::GetAdmobBannerId));
    TaskHandler::AddTask(15.0f, false, idEvent("inter_", &VarnelSDK::GetAdmobInterId));
    TaskHandler::AddTask(16.0f, false, idEvent("reward_", &VarnelSDK::GetAdmobRewardId));
}
