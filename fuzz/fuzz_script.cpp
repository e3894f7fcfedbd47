// libFuzzer target: fuzzentry::Script (see tests/fuzz/FuzzEntries.h and docs/probes.md).
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The entry point returns an empty string when the input passes; any other text is the reason
    // it failed.
    std::string why = fuzzentry::Script(data, size);
    if (!why.empty()) {
        // The reason is printed first, because abort() does not return; libFuzzer reports the
        // abort as a crash and keeps the input.
        std::fprintf(stderr, "fuzz_script: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
