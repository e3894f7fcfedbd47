// Static facades over the current engine, so game components read as the game is
// described: Time::time(), Input::GetKeyDown('m'), PlayerPrefs::GetInt(...).
// Valid only while an engine exists (Engine::Current()).
#pragma once
#include <memory>
#include <string>

#include "engine/Engine.h"

namespace eng {

// Each getter reads the engine's clock afresh and narrows to float, so long sessions lose
// precision: past 131072 seconds (about 36 hours) neighbouring float values are 1/64 s apart.
// Prefer deltaTime() to subtracting two time() readings.
struct Time {
    static float time() { return static_cast<float>(Engine::Current().time().time); }
    static float unscaledTime() { return static_cast<float>(Engine::Current().time().unscaledTime); }
    static float deltaTime() { return static_cast<float>(Engine::Current().time().deltaTime); }
    static float unscaledDeltaTime() { return static_cast<float>(Engine::Current().time().unscaledDeltaTime); }
    static float fixedDeltaTime() { return static_cast<float>(Engine::Current().time().fixedDeltaTime); }
    static float timeScale() { return static_cast<float>(Engine::Current().time().timeScale); }
    static void setTimeScale(float s) { Engine::Current().setTimeScale(s); }
    // Kept as a 64-bit integer, since a float stops counting by ones at 16777216.
    static std::int64_t frameCount() { return Engine::Current().time().frameCount; }
};

struct Input {
    static bool GetKeyDown(int key) { return Engine::Current().GetKeyDown(key); }
    static glm::vec2 mousePosition() { return Engine::Current().pointer(); }
    static bool multiTouchEnabled() { return Engine::Current().multiTouchEnabled; }
    static void setMultiTouchEnabled(bool on) { Engine::Current().multiTouchEnabled = on; }
};

// The argument types pick the overload, and the two treat the upper bound differently: by its
// parameter names, Range(0, 3) may give 0, 1 or 2, while Range(0.0f, 3.0f) may also give 3. Mixing
// them, as in Range(0, 1.0f), is ambiguous and does not compile.
struct Random {
    static int Range(int minInclusive, int maxExclusive) { return Engine::Current().RandomRange(minInclusive, maxExclusive); }
    static float Range(float minInclusive, float maxInclusive) { return Engine::Current().RandomRange(minInclusive, maxInclusive); }
};

struct PlayerPrefs {
    static bool HasKey(const std::string& k) { return Engine::Current().prefs().HasKey(k); }
    static int GetInt(const std::string& k, int def = 0) { return Engine::Current().prefs().GetInt(k, def); }
    // Returns by value, so the caller's text does not change when the key is written later.
    static std::string GetString(const std::string& k, const std::string& def = "") { return Engine::Current().prefs().GetString(k, def); }
    static float GetFloat(const std::string& k, float def = 0.0f) { return Engine::Current().prefs().GetFloat(k, def); }
    static void SetInt(const std::string& k, int v) { Engine::Current().prefs().SetInt(k, v); }
    static void SetString(const std::string& k, const std::string& v) { Engine::Current().prefs().SetString(k, v); }
    static void SetFloat(const std::string& k, float v) { Engine::Current().prefs().SetFloat(k, v); }
};

struct Application {
    static bool isDevelopmentBuild() { return Engine::Current().developmentBuild; }
    static Reachability internetReachability() { return Engine::Current().internetReachability; }
    // Recorded (and logged) for the front end, which opens it in the system browser.
    static void OpenURL(const std::string& url) {
        // Calls are kept in order and repeats are not merged, so asking twice for one address
        // leaves two entries.
        Engine::Current().openedUrls.push_back(url);
        Debug::Log("OpenURL " + url);
    }
    // Only raises a flag: control comes back to the caller, and the statements after Quit() still
    // run.
    static void Quit() { Engine::Current().quitRequested = true; }
    // The local date and time now, in local seconds (LocalClock.h).
    static LocalSeconds LocalNow() { return Engine::Current().localNow(); }
};

struct SceneManager {
    static void LoadScene(int index) { Engine::Current().LoadScene(index); }
    // The handle is shared, so a caller may hold it or drop it without managing its lifetime.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int index) { return Engine::Current().LoadSceneAsync(index); }
    static int activeSceneIndex() { return Engine::Current().activeSceneIndex(); }
};

inline GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr) {
    return Engine::Current().CreateObject(name, parent);
}
inline void Destroy(GameObject* g) {
    // Null is dropped before Engine::Current() is reached, so Destroy(nullptr) does nothing even
    // when no engine exists.
    if (g) Engine::Current().Destroy(g);
}
inline void DontDestroyOnLoad(GameObject* g) { Engine::Current().DontDestroyOnLoad(g); }
// T appears only in the return type and cannot be deduced, so callers must spell it out, as in
// FindObjectOfType<T>().
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    return Engine::Current().FindObjectOfType<T>(includeInactive);
}

}  // namespace eng
