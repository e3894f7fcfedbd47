// The preference store: the game's only persistent state, a map from text keys to one
// value each of int, text or float. A later write of another type replaces the value.
// Reads never fail: a missing key (or one holding another type) yields the default.
// Writes are durable when the call returns (the SQLite store commits each change).
//
// Values that are read, changed and written back (a balance, a count of charges, the
// lives with their countdown and the moment they were saved) go through Change: it runs
// on the values as they are stored now, which another copy of the game on the same save
// may have changed since this one read them, and stores everything it sets as one
// transaction, so that a kill or a failing disk leaves all of it or none.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace eng {

using PrefValue = std::variant<int, std::string, float>;

// The typed reads of a value that may be missing or of another type.
int IntOf(const std::optional<PrefValue>& v, int def);
std::string StringOf(const std::optional<PrefValue>& v, const std::string& def);
float FloatOf(const std::optional<PrefValue>& v, float def);

// One change of the store: its reads give a value as this change has set it, else as it
// is stored now; its writes land together when the change ends.
class PrefEdit {
public:
    explicit PrefEdit(const std::map<std::string, PrefValue>& stored) : stored_(stored) {}

    std::optional<PrefValue> Get(const std::string& key) const;
    bool HasKey(const std::string& key) const { return Get(key).has_value(); }
    int GetInt(const std::string& key, int def = 0) const { return IntOf(Get(key), def); }
    std::string GetString(const std::string& key, const std::string& def = "") const { return StringOf(Get(key), def); }
    void Set(const std::string& key, const PrefValue& value) { writes_[key] = value; }
    void SetInt(const std::string& key, int v) { Set(key, PrefValue(v)); }
    void SetString(const std::string& key, const std::string& v) { Set(key, PrefValue(v)); }
    void SetFloat(const std::string& key, float v) { Set(key, PrefValue(v)); }

    const std::map<std::string, PrefValue>& writes() const { return writes_; }
    // Whether a write gives a key another value than the one stored.
    bool Changes() const;

private:
    const std::map<std::string, PrefValue>& stored_;
    std::map<std::string, PrefValue> writes_;
};

class PrefStore {
public:
    virtual ~PrefStore() = default;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual std::optional<PrefValue> Get(const std::string& key) const = 0;
    // Every key with its value, sorted by key (used by state dumps).
    virtual std::map<std::string, PrefValue> All() const = 0;
    // Runs `edit` on the values as they are stored now and stores what it set as one
    // transaction. `edit` must not use the store itself. False when the save could not be
    // written: the values are changed for this run all the same, and the failure is logged.
    virtual bool Change(const std::function<void(PrefEdit&)>& edit) = 0;

    int GetInt(const std::string& key, int def = 0) const { return IntOf(Get(key), def); }
    std::string GetString(const std::string& key, const std::string& def = "") const { return StringOf(Get(key), def); }
    float GetFloat(const std::string& key, float def = 0.0f) const { return FloatOf(Get(key), def); }
    void Set(const std::string& key, const PrefValue& value) {
        Change([&](PrefEdit& e) { e.Set(key, value); });
    }
    void SetInt(const std::string& key, int v) { Set(key, PrefValue(v)); }
    void SetString(const std::string& key, const std::string& v) { Set(key, PrefValue(v)); }
    void SetFloat(const std::string& key, float v) { Set(key, PrefValue(v)); }
};

// In-memory store for tests and for runs that must leave no trace.
std::unique_ptr<PrefStore> MakeMemoryPrefStore();

}  // namespace eng
