// The preference store: the game's only persistent state, a map from text keys to one
// value each of int, text or float. A later write of another type replaces the value.
// Reads never fail: a missing key (or one holding another type) yields the default.
// Writes are durable when the call returns (the SQLite store commits each one).
#pragma once
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace eng {

using PrefValue = std::variant<int, std::string, float>;

class PrefStore {
public:
    virtual ~PrefStore() = default;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual std::optional<PrefValue> Get(const std::string& key) const = 0;
    virtual void Set(const std::string& key, const PrefValue& value) = 0;
    // Every key with its value, sorted by key (used by state dumps).
    virtual std::map<std::string, PrefValue> All() const = 0;

    int GetInt(const std::string& key, int def = 0) const;
    std::string GetString(const std::string& key, const std::string& def = "") const;
    float GetFloat(const std::string& key, float def = 0.0f) const;
    void SetInt(const std::string& key, int v) { Set(key, PrefValue(v)); }
    void SetString(const std::string& key, const std::string& v) { Set(key, PrefValue(v)); }
    void SetFloat(const std::string& key, float v) { Set(key, PrefValue(v)); }
};

// In-memory store for tests and for runs that must leave no trace.
std::unique_ptr<PrefStore> MakeMemoryPrefStore();

}  // namespace eng
