// Writes to a preference store until it is killed, to show that what it acknowledged
// survives. Usage: prefs_writer STORE PREFIX
// Write number i puts, under the key PREFIX/i, the int i when i % 3 == 0, the text "v<i>"
// when i % 3 == 1 and the float i + 0.5 when i % 3 == 2; "ack i" goes to stdout, flushed,
// only once that write has returned. A closed stdout ends the program (SIGPIPE).
#include <cstdio>
#include <string>

#include "engine/SqlitePrefStore.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: prefs_writer STORE PREFIX\n");
        return 2;
    }
    eng::SqliteOpenReport report;
    auto store = eng::OpenSqlitePrefStore(argv[1], &report);
    if (!report.warning.empty()) {
        std::fprintf(stderr, "prefs_writer: %s\n", report.warning.c_str());
        return 3;
    }
    const std::string prefix = std::string(argv[2]) + "/";
    for (int i = 0; i < 100'000'000; ++i) {
        const std::string key = prefix + std::to_string(i);
        switch (i % 3) {
            case 0: store->SetInt(key, i); break;
            case 1: store->SetString(key, "v" + std::to_string(i)); break;
            default: store->SetFloat(key, static_cast<float>(i) + 0.5f); break;
        }
        std::printf("ack %d\n", i);
        std::fflush(stdout);
    }
    return 0;
}
