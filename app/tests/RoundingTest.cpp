#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "acquisition/Rounding.h"

namespace vireo::test {

TEST(RoundingTest, NearestWithTiesToEven) {
    struct Case {
        double value;
        int32_t expected;
    };
    const Case cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},   {-0.5, 0},  {-1.5, -2}, {-2.5, -2},
                          {1.8, 2},   {122.5, 122}, {123.5, 124}, {0.49999, 0}, {-3.7, -4}, {7.0, 7}};
    for (const Case& c : cases) EXPECT_EQ(RoundToInt(c.value), c.expected) << c.value;
}

TEST(RoundingTest, SaturatesAndMapsNaNToZero) {
    EXPECT_EQ(RoundToInt(1e30), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(RoundToInt(-1e30), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(RoundToInt(std::nan("")), 0);
    EXPECT_EQ(RoundToInt(std::numeric_limits<double>::infinity()), std::numeric_limits<int32_t>::max());
}

}  // namespace vireo::test
