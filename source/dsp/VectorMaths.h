#pragma once

#include "SseMaths.h"

// Vectorised single-precision functions, each within a few units in the last place of the C
// library's own over the whole float range the signal chain uses (see the kernels' tests).
namespace VectorMaths
{
// e^x for x up to 88.3 (larger x give e^88.3); below -87.3, where e^x is no longer a normal
// float, 0.
__m128 exp (__m128 x) noexcept;
// Natural logarithm of a positive, finite, normal x.
__m128 log (__m128 x) noexcept;
// tanh (x) for every finite x.
__m128 tanh (__m128 x) noexcept;
// base^exponent for a positive, finite, normal base, as exp (exponent * log (base)).
__m128 pow (__m128 base, __m128 exponent) noexcept;
} // namespace VectorMaths
