#include "app/web/SyncedPrefStore.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace web {

bool SyncedPrefStore::Change(const std::function<void(eng::PrefEdit&)>& edit) {
    // The same values again reach neither the file nor the browser's storage; the file
    // store still sees the change, so that it can retry a write that failed.
    bool changed = false;
    bool saved = inner_->Change([&](eng::PrefEdit& e) {
        edit(e);
        changed = e.Changes();
    });
    if (changed && sync_) sync_();
    return saved;
}

void RequestSaveSync() {
#if defined(__EMSCRIPTEN__)
    EM_ASM({
        if (Module["truckloadSync"]) Module["truckloadSync"]();
    });
#endif
}

}  // namespace web
