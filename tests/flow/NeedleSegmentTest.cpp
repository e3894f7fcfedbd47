// Dial segments are named by their multiplier; only a plain decimal number counts, so a
// badly named segment can never pay a sign, an exponent or an infinity.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "flow/NeedleReward.h"

namespace needle_segment_test {

namespace {

struct SegmentCase {
    std::string name;
    // An empty value here means the name has to be refused, not that it reads as zero.
    std::optional<float> multiplier;
};

class NeedleSegment : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(NeedleSegment, ReadsOnlyPlainDecimals) {
    const SegmentCase& c = GetParam();
    const std::optional<float> got = NeedleReward::ParseMultiplier(c.name);
    // ASSERT rather than EXPECT: it leaves the test when one side has a value and the other has
    // none. Past it both agree, so the expected optional can be read whenever got holds a value.
    ASSERT_EQ(got.has_value(), c.multiplier.has_value()) << '"' << c.name << '"';
    if (got) {
        EXPECT_FLOAT_EQ(*got, *c.multiplier) << '"' << c.name << '"';
    }
}

// Digits may be absent on one side of the point, as in "3." and ".5", but not on both. Four
// hundred nines are plain digits and still refused, being far past the largest float, about
// 3.4e38. Cases are named by index because a test name may not hold points, signs or spaces.
INSTANTIATE_TEST_SUITE_P(Names, NeedleSegment,
                         ::testing::Values(SegmentCase{"2", 2.0f}, SegmentCase{"1.5", 1.5f},
                                           SegmentCase{"10", 10.0f}, SegmentCase{"3.", 3.0f},
                                           SegmentCase{".5", 0.5f}, SegmentCase{"", std::nullopt},
                                           SegmentCase{".", std::nullopt}, SegmentCase{"x2", std::nullopt},
                                           SegmentCase{"-2", std::nullopt}, SegmentCase{"+2", std::nullopt},
                                           SegmentCase{" 2", std::nullopt}, SegmentCase{"2 ", std::nullopt},
                                           SegmentCase{"1e3", std::nullopt}, SegmentCase{"inf", std::nullopt},
                                           SegmentCase{"1.2.3", std::nullopt},
                                           SegmentCase{std::string(400, '9'), std::nullopt}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace

}  // namespace needle_segment_test
