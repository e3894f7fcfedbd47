// Opens a preference store the way a first start of the game does and writes one key.
// Usage: prefs_first_start STORE KEY. Exit 0 when the store opened cleanly and the key
// was written to disk, 3 (with the warning on stderr) when the store was not usable.
#include <cstdio>
#include <string>

#include "engine/SqlitePrefStore.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: prefs_first_start STORE KEY\n");
        return 2;
    }
    eng::SqliteOpenReport report;
    auto store = eng::OpenSqlitePrefStore(argv[1], &report);
    if (!report.warning.empty()) {
        std::fprintf(stderr, "prefs_first_start: %s\n", report.warning.c_str());
        return 3;
    }
    store->SetInt(argv[2], 1);
    return 0;
}
