#pragma once

// Transforms reached by different paths (composed here, stored by a window
// server, read back from X) agree only up to rounding, and the translation,
// in screen units, rounds far more coarsely than the 2 x 2 part.

#include "platform/AffineTransform.h"

#include <gtest/gtest.h>

inline void expectTransformNear(const platform::AffineTransform& got, const platform::AffineTransform& want,
                                double linearTolerance, double translationTolerance)
{
    EXPECT_NEAR(got.a, want.a, linearTolerance);
    EXPECT_NEAR(got.b, want.b, linearTolerance);
    EXPECT_NEAR(got.c, want.c, linearTolerance);
    EXPECT_NEAR(got.d, want.d, linearTolerance);
    EXPECT_NEAR(got.tx, want.tx, translationTolerance);
    EXPECT_NEAR(got.ty, want.ty, translationTolerance);
}
