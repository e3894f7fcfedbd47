/*
 * Typed reads rest on the virtual Get, so a store supplies one untyped lookup and the type check
 * and default are handled here. The in-memory store keeps its values in a map that ends with the
 * object.
 */
#include "engine/PrefStore.h"

namespace eng {

int PrefStore::GetInt(const std::string& key, int def) const {
    auto v = Get(key);
    // Nothing is converted: after SetFloat(key, 2.0f) this gives def, not 2. The type is tested
    // first because std::get throws on a mismatch.
    if (v && std::holds_alternative<int>(*v)) return std::get<int>(*v);
    return def;
}

std::string PrefStore::GetString(const std::string& key, const std::string& def) const {
    auto v = Get(key);
    if (v && std::holds_alternative<std::string>(*v)) return std::get<std::string>(*v);
    return def;
}

float PrefStore::GetFloat(const std::string& key, float def) const {
    auto v = Get(key);
    if (v && std::holds_alternative<float>(*v)) return std::get<float>(*v);
    return def;
}

namespace {
class MemoryPrefStore final : public PrefStore {
public:
    bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }
    std::optional<PrefValue> Get(const std::string& key) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    void Set(const std::string& key, const PrefValue& value) override { values_[key] = value; }
    // The map's own order gives the sorting by key.
    std::map<std::string, PrefValue> All() const override { return values_; }

private:
    std::map<std::string, PrefValue> values_;
};
}  // namespace

std::unique_ptr<PrefStore> MakeMemoryPrefStore() { return std::make_unique<MemoryPrefStore>(); }

}  // namespace eng
