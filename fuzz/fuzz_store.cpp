// libFuzzer target: fuzzentry::StoreValues (see tests/fuzz/FuzzEntries.h and docs/probes.md).
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A non-empty result is a failure message, which ends the run below through abort() so that
    // libFuzzer saves the input.
    std::string why = fuzzentry::StoreValues(data, size);
    if (!why.empty()) {
        std::fprintf(stderr, "fuzz_store: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
