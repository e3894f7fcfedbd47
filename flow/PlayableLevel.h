// Which level a stored index may play. The index comes from the saved game, which is
// outside input: an old save, a save from a newer build with more levels, or a damaged
// value must never stop the game from starting. The index is brought into 0..63 and
// then to the nearest index whose level template is there; the saved value itself is
// left as it is, so progress is not lost when more levels ship.
#pragma once
#include <string>

#include "level/LevelIndex.h"

namespace levelindex {

// The index to play for a stored one. When it differs, *warning (if given) says why;
// otherwise it is cleared. With no template anywhere the index only comes into range.
int Playable(int stored, std::string* warning = nullptr);

}  // namespace levelindex
