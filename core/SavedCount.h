// Counts the game keeps in the saved state (ability charges, coins, feature progress) are
// whole numbers of zero or more. A saved game written by an older build, edited by hand or
// damaged may hold something else under such a key; it reads as 0, with a warning that
// names the key and what was found, so one bad value never becomes free charges, a
// negative balance or a refused screen.
#pragma once
#include <string_view>

namespace savedcount {

// The count stored under `key`, or `def` when nothing is stored there.
int Read(std::string_view key, int def);

}  // namespace savedcount
