// The preference store on disk: one SQLite file in the data directory holding every value
// the player's progress depends on. All values are read into memory when the store opens,
// so reads never touch the disk; each change is committed (WAL, synchronous=FULL) before
// Change returns, so a write the game has seen succeed survives the process being killed,
// and all the values of one change land in one transaction. A change holds the file's
// write lock from its first read to its commit, and first reads again whatever another
// copy of the game committed since (SQLite's data version tells), so two copies on one
// save add to each other's coins instead of writing over them. Plain reads are served
// from memory and see another copy's writes from this copy's next change on.
//
// Opening never throws for a bad file. A file that is not one of our stores (garbage,
// damage, someone else's database, a directory in its place) is renamed aside, never
// overwritten, and a fresh store takes its place; the report says what was wrong and
// where the old file went, and the same text goes to the debug log as a warning. An
// empty file holds nothing to lose and simply becomes a fresh store. A valid store that
// this run may not write (a read-only file or folder) is read and used in memory, and
// left where it is; so is a file this user may not read, which then reads as empty.
// When even a fresh file cannot be made (no writable directory), the store lives in
// memory for this run. Values read from the file are outside input: a text or key that
// is not valid UTF-8 reads as missing, with a warning naming the key.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/PrefStore.h"

namespace eng {

struct SqliteOpenReport {
    std::string path;                         // the store file asked for
    std::optional<std::string> movedAsideTo;  // where a bad file went, if one was moved
    std::string warning;                      // empty when the store opened cleanly
    // Values read as missing (text that is not UTF-8), one line each; also logged.
    std::vector<std::string> valueWarnings;
    // Set when what the player saved is not what this run uses or keeps (moved aside,
    // read-only, in memory): a short line for the player, where the warning is for a
    // maintainer.
    std::string notice;
};

// Opens (creating if needed) the store file at `path`, creating its parent directories.
// A bad file is moved to `path + ".corrupt-YYYYmmdd-HHMMSS"` (local time, with "-N" added
// when that name is taken), together with its "-wal" and "-journal" companions. `report`
// may be null. The returned store is never null; it owns the file until destroyed.
// Opening has no failure to return: what went wrong with the file is handled here (moved
// aside, or kept in memory) and told in the report, and the caller gets a store to play on.
[[nodiscard]] std::unique_ptr<PrefStore> OpenSqlitePrefStore(const std::string& path,
                                               SqliteOpenReport* report = nullptr);

// The data directory: $XDG_DATA_HOME/truckload when that variable holds an absolute path,
// else $HOME/.local/share/truckload. Not created here.
std::string DefaultDataDirectory();

}  // namespace eng
