// Counts the game keeps in the saved state (ability charges, coins, feature progress) are
// whole numbers of zero or more. A saved game written by an older build, edited by hand or
// damaged may hold something else under such a key; it reads as 0, with a warning that
// names the key and what was found, so one bad value never becomes free charges, a
// negative balance or a refused screen.
//
// A count that is changed is changed on the value as stored now, in one change of the
// store (PrefStore::Change): another copy of the game on the same save may have added to
// it since this one read it, and what it added must stay.
#pragma once
#include <functional>
#include <optional>
#include <string_view>

#include "engine/PrefStore.h"

namespace savedcount {

// The count stored under `key`, or `def` when nothing is stored there.
int Read(std::string_view key, int def);
// The same, of a value read inside a change.
int Of(std::string_view key, const std::optional<eng::PrefValue>& v, int def);

// Stores `step(count)` under `key` when it gives a value, in one change on the stored
// count. The value stored, or nothing when `step` refused.
std::optional<int> Update(std::string_view key, int def, const std::function<std::optional<int>(int)>& step);
// Adds `delta` (never past the largest count, nor below 0); the new count.
int Add(std::string_view key, int delta, int def);
// The same, inside a change that stores more than this count.
int Add(eng::PrefEdit& edit, std::string_view key, int delta, int def);

}  // namespace savedcount
