#include "app/web/SyncedPrefStore.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace web {

void SyncedPrefStore::Set(const std::string& key, const eng::PrefValue& value) {
    // The same value again reaches neither the file nor the browser's storage.
    if (auto old = inner_->Get(key); old && *old == value) {
        inner_->Set(key, value);  // still lets the file store retry a write that failed
        return;
    }
    inner_->Set(key, value);
    if (sync_) sync_();
}

void RequestSaveSync() {
#if defined(__EMSCRIPTEN__)
    EM_ASM({
        if (Module["truckloadSync"]) Module["truckloadSync"]();
    });
#endif
}

}  // namespace web
