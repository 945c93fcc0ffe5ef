#include "show.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ShowMath, RoundToInt32HalvesToEven)
{
    struct Case {
        double value;
        int32_t expected;
    };
    const Case cases[] = {
        {0.0, 0},       {0.49, 0},    {0.5, 0},     {1.5, 2},       {2.5, 2},      {-0.5, 0},
        {-1.5, -2},     {40.5, 40},   {41.0, 41},   {5.0, 5},       {63.0, 63},    {-1.0, -1},
        {2147483647.0, INT32_MAX},    {-2147483648.0, INT32_MIN},   {3e9, INT32_MIN},
        {-3e9, INT32_MIN},            {std::numeric_limits<double>::quiet_NaN(), INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundToInt32(c.value), c.expected) << c.value;
}

TEST(ShowMath, ColourSchemeByExactValue)
{
    struct Case {
        float rgbs;
        int expected;
    };
    const Case cases[] = {
        {0.0f, 2}, {1.0f, 3}, {2.0f, 0}, {3.0f, 1}, {4.0f, 4}, {5.0f, 2}, {1.5f, 2},
        {std::nextafter(2.0f, 3.0f), 2}, {std::nextafter(1.0f, 0.0f), 2}, {-1.0f, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colourScheme(c.rgbs), c.expected) << c.rgbs;
}
