#include "engine/Contract.h"

#include <cstdio>
#include <cstdlib>

namespace eng::detail {

void ContractBroken(const char* expression, const char* what, const char* file, int line) {
    // Straight to the standard error stream: the log sink belongs to an engine that may be
    // in any state by now.
    std::fprintf(stderr, "truckload: contract broken: %s (%s) at %s:%d\n", what, expression, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace eng::detail
