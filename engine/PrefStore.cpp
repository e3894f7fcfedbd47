/*
 * Typed reads, the overlay of pending writes on stored values, and a store kept in a map: an edit
 * reads through to that map but collects its writes apart, and they are merged in once the
 * callback returns.
 */
#include "engine/PrefStore.h"

namespace eng {

// No conversion between types: a stored float 2.0 read here gives def, not 2.
int IntOf(const std::optional<PrefValue>& v, int def) {
    if (v && std::holds_alternative<int>(*v)) return std::get<int>(*v);
    return def;
}

std::string StringOf(const std::optional<PrefValue>& v, const std::string& def) {
    if (v && std::holds_alternative<std::string>(*v)) return std::get<std::string>(*v);
    return def;
}

float FloatOf(const std::optional<PrefValue>& v, float def) {
    if (v && std::holds_alternative<float>(*v)) return std::get<float>(*v);
    return def;
}

std::optional<PrefValue> PrefEdit::Get(const std::string& key) const {
    if (auto w = writes_.find(key); w != writes_.end()) return w->second;
    if (auto s = stored_.find(key); s != stored_.end()) return s->second;
    return std::nullopt;
}

bool PrefEdit::Changes() const {
    for (const auto& [key, value] : writes_) {
        auto s = stored_.find(key);
        // Variant equality compares the type too, so int 1 over float 1.0 counts as a change,
        // while rewriting an equal value does not.
        if (s == stored_.end() || !(s->second == value)) return true;
    }
    return false;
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
    std::map<std::string, PrefValue> All() const override { return values_; }
    bool Change(const std::function<void(PrefEdit&)>& edit) override {
        PrefEdit e(values_);
        edit(e);
        // Merging only after edit returns means a callback that throws leaves values_ untouched.
        for (const auto& [key, value] : e.writes()) values_[key] = value;
        return true;
    }

private:
    std::map<std::string, PrefValue> values_;
};
}  // namespace

std::unique_ptr<PrefStore> MakeMemoryPrefStore() { return std::make_unique<MemoryPrefStore>(); }

}  // namespace eng
