// The lot as the path search sees it lives with the rules (the level checker plays the
// tutorial's order on it); the tool knows it by its old name.
#pragma once
#include "level/rules/LotMap.h"

namespace tools {
using rules::LotMap;
}  // namespace tools
