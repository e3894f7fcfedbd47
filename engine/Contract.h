// Contract checks: the first of the three tiers of errors. A programmer's mistake (a call
// the engine's documentation rules out: a negative frame time, a dead handle used as a
// live one, a component the scene must have and does not) stops the program at once,
// saying what was broken and where. Bad data (a level file, a script line) is not a
// programmer's mistake: it is logged and refused. File and SDK input/output hands back a
// Result (Result.h).
//
// The checks stay on in every build, NDEBUG or not: they cost a compare each, and a
// broken promise that runs on corrupts the game quietly instead of failing where it broke.
#pragma once

namespace eng::detail {
[[noreturn]] void ContractBroken(const char* expression, const char* what, const char* file, int line);
}  // namespace eng::detail

// TL_EXPECTS(condition, "what the caller promised"): a precondition of the call it opens.
#define TL_EXPECTS(condition, what) \
    ((condition) ? void(0) : ::eng::detail::ContractBroken(#condition, what, __FILE__, __LINE__))
