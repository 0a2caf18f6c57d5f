// The cent roundings side by side on the cases where they part.
#include "billing/Rounding.h"

#include <gtest/gtest.h>

namespace {

TEST(Rounding, CentRoundingsPartOnTiesAndNegatives)
{
    const struct
    {
        double value;
        double round2;
        double trunc2;
        double symmetric;
    } cases[] = {
        {1.005, 1.00, 1.00, 1.00},        // 1.005 is just below the tie as a double
        {1.125, 1.12, 1.13, 1.13},        // an exact tie: to even against half up
        {-12.34, -12.34, -12.33, -12.34}, // trunc2 moves a negative amount toward zero
        {-1.125, -1.12, -1.12, -1.13},    {-27.5229, -27.52, -27.51, -27.52},
        {-2.4771, -2.48, -2.47, -2.48},   {0.0, 0.0, 0.0, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(billing::round2(c.value), c.round2);
        EXPECT_DOUBLE_EQ(billing::trunc2(c.value), c.trunc2);
        EXPECT_DOUBLE_EQ(billing::truncSymmetric2(c.value), c.symmetric);
    }
}

} // namespace
