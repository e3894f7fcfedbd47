// The saved game in a browser page. The SQLite store lives in the page's own file system
// under /save, which the page mirrors into the browser's IndexedDB (IDBFS). A write is
// committed to the file at once, as on the desktop; then the mirror is asked to copy it
// out to the browser's storage, so a reload or a closed tab finds it there. The copy runs
// in the background: a write while one is under way asks for another when it ends, so
// the last write always reaches the browser. A copy that fails (storage full, or blocked
// by the browser's settings) is shown to the player as a notice by the page; the game
// plays on from memory. Only one tab of the page copies out (pre.js): a second tab's
// whole file would go over the first one's progress.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/PrefStore.h"

namespace web {

// Where the page mounts the mirrored folder (see app/web/pre.js).
inline constexpr const char* kSaveDir = "/save";

class SyncedPrefStore final : public eng::PrefStore {
public:
    // `sync` is called after every write that changed something; the page's is
    // RequestSaveSync. Tests pass a counter.
    SyncedPrefStore(std::unique_ptr<eng::PrefStore> inner, std::function<void()> sync)
        : inner_(std::move(inner)), sync_(std::move(sync)) {}

    bool HasKey(const std::string& key) const override { return inner_->HasKey(key); }
    std::optional<eng::PrefValue> Get(const std::string& key) const override { return inner_->Get(key); }
    std::map<std::string, eng::PrefValue> All() const override { return inner_->All(); }
    bool Change(const std::function<void(eng::PrefEdit&)>& edit) override;

private:
    std::unique_ptr<eng::PrefStore> inner_;
    std::function<void()> sync_;
};

// Asks the page to copy /save out to the browser's storage (a no-op outside a page).
void RequestSaveSync();

}  // namespace web
