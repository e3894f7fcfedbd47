// The preference store's cost per call: a write to the SQLite store (a synced commit)
// against the in-memory store as the peer, and a read of each. Reads are served from
// memory in both, so their ratio should be near 1; writes are bound by the disk's sync.
// The store file goes under the system's temporary folder ($TMPDIR chooses the disk).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/SqlitePrefStore.h"

namespace {

namespace fs = std::filesystem;

struct ScratchStore {
    fs::path dir;
    std::unique_ptr<eng::PrefStore> store;
    explicit ScratchStore(bool onDisk) {
        if (!onDisk) {
            store = eng::MakeMemoryPrefStore();
            return;
        }
        std::string tmpl = (fs::temp_directory_path() / "truckload-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) dir = tmpl;
        store = eng::OpenSqlitePrefStore((dir / "prefs.db").string());
    }
    ~ScratchStore() {
        store.reset();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

// About as many keys as a saved game holds.
std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (int i = 0; i < 32; ++i) keys.push_back("Key_" + std::to_string(i));
    return keys;
}

void BM_PrefStoreWrite(benchmark::State& state) {
    ScratchStore s(state.range(0) != 0);
    const auto keys = Keys();
    int i = 0;
    for (auto _ : state) {
        // A new value each time, so the store cannot skip the write as unchanged.
        s.store->SetInt(keys[static_cast<std::size_t>(i) % keys.size()], i);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) ? "sqlite" : "memory");
}
// Wall-clock time: a write waits on the disk, which CPU time would not show.
BENCHMARK(BM_PrefStoreWrite)->Arg(1)->Arg(0)->UseRealTime();

void BM_PrefStoreRead(benchmark::State& state) {
    ScratchStore s(state.range(0) != 0);
    const auto keys = Keys();
    for (std::size_t k = 0; k < keys.size(); ++k) s.store->SetString(keys[k], k % 2 ? "on" : "off");
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.store->GetString(keys[k]));
        k = (k + 1) % keys.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) ? "sqlite" : "memory");
}
BENCHMARK(BM_PrefStoreRead)->Arg(1)->Arg(0);

// A write of the value already stored: nothing reaches the disk, but the change still
// takes the file's write lock to look for another copy's writes.
void BM_PrefStoreSameValue(benchmark::State& state) {
    ScratchStore s(state.range(0) != 0);
    s.store->SetString("sound_on", "on");
    for (auto _ : state) s.store->SetString("sound_on", "on");
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) ? "sqlite" : "memory");
}
BENCHMARK(BM_PrefStoreSameValue)->Arg(1)->Arg(0)->UseRealTime();

// A count read and written back in one change, as coins and charges are.
void BM_PrefStoreAddInChange(benchmark::State& state) {
    ScratchStore s(state.range(0) != 0);
    for (auto _ : state)
        s.store->Change([](eng::PrefEdit& e) { e.SetInt("TotalCoinsCounter", e.GetInt("TotalCoinsCounter") + 1); });
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) ? "sqlite" : "memory");
}
BENCHMARK(BM_PrefStoreAddInChange)->Arg(1)->Arg(0)->UseRealTime();

}  // namespace
