#pragma once

#include "paper/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>

// The same size and the same colour at every pixel; the first pixel that
// differs is named.
inline void expectSamePicture(const Bitmap& actual, const Bitmap& expected)
{
    ASSERT_EQ(actual.width(), expected.width());
    ASSERT_EQ(actual.height(), expected.height());
    for (std::int32_t y = 0; y < expected.height(); ++y)
        for (std::int32_t x = 0; x < expected.width(); ++x)
            ASSERT_EQ(actual.pixel(x, y), expected.pixel(x, y)) << "at " << x << "," << y;
}
