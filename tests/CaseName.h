// Readable names for the cases of parameterised tests: a case's own description made
// into a test name (letters and digits kept, every run of anything else one '_'), so a
// test list and a failure say which case it is instead of printing the case's bytes.
#pragma once
#include <cctype>
#include <string>
#include <string_view>

namespace test_names {

inline std::string CaseName(std::string_view what) {
    std::string out;
    for (char ch : what) {
        if (std::isalnum(static_cast<unsigned char>(ch)))
            out += ch;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out.empty() ? "case" : out;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for cases with a `what` field; the
// case's number keeps two cases of the same description apart.
struct ByWhat {
    template <class Info>
    std::string operator()(const Info& info) const {
        return CaseName(info.param.what) + "_" + std::to_string(info.index);
    }
};

}  // namespace test_names
