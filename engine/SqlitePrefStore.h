// The preference store on disk: one SQLite file in the data directory holding every value
// the player's progress depends on. All values are read into memory when the store opens,
// so reads never touch the disk; each write is committed (WAL, synchronous=FULL) before
// Set returns, so a write the game has seen succeed survives the process being killed.
//
// Opening never throws for a bad file. A file that cannot be opened or is not one of our
// stores (garbage, damage, someone else's database, a directory in its place) is renamed
// aside, never overwritten, and a fresh store takes its place; the report says what was
// wrong and where the old file went, and the same text goes to the debug log as a warning.
// An empty file holds nothing to lose and simply becomes a fresh store. When even a fresh
// file cannot be made (no writable directory), the store lives in memory for this run.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/PrefStore.h"

namespace eng {

struct SqliteOpenReport {
    std::string path;                         // the store file asked for
    std::optional<std::string> movedAsideTo;  // where a bad file went, if one was moved
    std::string warning;                      // empty when the store opened cleanly
};

// Opens (creating if needed) the store file at `path`, creating its parent directories.
// A bad file is moved to `path + ".corrupt-YYYYmmdd-HHMMSS"` (local time, with "-N" added
// when that name is taken), together with its "-wal" and "-journal" companions. `report`
// may be null. The returned store is never null; it owns the file until destroyed.
std::unique_ptr<PrefStore> OpenSqlitePrefStore(const std::string& path,
                                               SqliteOpenReport* report = nullptr);

// The data directory: $XDG_DATA_HOME/truckload when that variable holds an absolute path,
// else $HOME/.local/share/truckload. Not created here.
std::string DefaultDataDirectory();

}  // namespace eng
