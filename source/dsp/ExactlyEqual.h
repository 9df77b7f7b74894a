#pragma once

// An exact comparison of floating-point values, for where exact is what is meant: a sentinel, a
// cached value, a value snapped to a step or clamped to a limit, results that must match bit for
// bit. Values reached by two different calculations need a tolerance instead. Saying so here keeps
// the compiler's warning about == on floating point (-Wfloat-equal) for the comparisons that are
// not meant to be exact.
#if defined (__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wfloat-equal"
#endif

template <typename Type>
constexpr bool exactlyEqual (Type a, Type b) noexcept
{
    return a == b;
}

#if defined (__GNUC__)
 #pragma GCC diagnostic pop
#endif
