#pragma once

#include "SseMaths.h"

#include <cstddef>
#include <utility>

// Vectorised single-precision functions, each within a few units in the last place of the C
// library's own over the whole float range the signal chain uses (see the kernels' tests). Range
// reduction and polynomials after Cephes' single-precision exp, log and tanh (S. Moshier). Inline,
// so that independent evaluations in one loop interleave: each is a long chain of dependent steps.
//
// Written once over a register type V (SSE2 below; an AVX2 one in WideKernels.cpp), with the same
// operations in the same order, so every width gives the same bits.
namespace VectorMaths
{
template <typename V>
struct Maths
{
    using F = typename V::F;
    using I = typename V::I;

    static F poly (F x, F acc, float c) noexcept   { return V::add (V::mul (acc, x), V::set1 (c)); }

    // floor for |x| < 2^31.
    static F floor (F x) noexcept
    {
        const F truncated = V::toFloat (V::truncate (x));
        return V::sub (truncated, V::bitAnd (V::greater (truncated, x), V::set1 (1.0f)));
    }

    // e^x for x up to 88.3 (larger x give e^88.3); below -87.3, where e^x is no longer a normal
    // float, 0.
    static F exp (F x) noexcept
    {
        const F lowest = V::set1 (-87.3f);
        const F underflow = V::less (x, lowest);
        x = V::min (V::max (x, lowest), V::set1 (88.3f));

        // x = n ln 2 + r, |r| <= ln 2 / 2, with ln 2 split in two for an exact first product.
        const F n = floor (V::add (V::mul (x, V::set1 (1.44269504088896341f)), V::set1 (0.5f)));
        x = V::sub (x, V::mul (n, V::set1 (0.693359375f)));
        x = V::sub (x, V::mul (n, V::set1 (-2.12194440e-4f)));

        const F z = V::mul (x, x);
        F y = V::set1 (1.9875691500e-4f);
        y = poly (x, y, 1.3981999507e-3f);
        y = poly (x, y, 8.3334519073e-3f);
        y = poly (x, y, 4.1665795894e-2f);
        y = poly (x, y, 1.6666665459e-1f);
        y = poly (x, y, 5.0000001201e-1f);
        y = V::add (V::add (V::mul (y, z), x), V::set1 (1.0f));

        // Times 2^n, built in the exponent field; n + 127 stays within 1..254 after the clamp.
        const F scale = V::asFloat (V::shiftLeft23 (V::addInt (V::truncate (n), 127)));
        return V::bitAndNot (underflow, V::mul (y, scale));
    }

    // Natural logarithm of a positive, finite, normal x.
    static F log (F x) noexcept
    {
        // x = m 2^e with m in [sqrt(1/2), sqrt 2).
        F e = V::toFloat (V::addInt (V::shiftRight23 (V::asInt (x)), -126));
        F m = V::bitOr (V::bitAnd (x, V::asFloat (V::setInt (0x007fffff))), V::set1 (0.5f));

        const F small = V::less (m, V::set1 (0.707106781186547524f));
        e = V::sub (e, V::bitAnd (small, V::set1 (1.0f)));
        m = V::sub (V::add (m, V::bitAnd (small, m)), V::set1 (1.0f));

        const F z = V::mul (m, m);
        F y = V::set1 (7.0376836292e-2f);
        y = poly (m, y, -1.1514610310e-1f);
        y = poly (m, y, 1.1676998740e-1f);
        y = poly (m, y, -1.2420140846e-1f);
        y = poly (m, y, 1.4249322787e-1f);
        y = poly (m, y, -1.6668057665e-1f);
        y = poly (m, y, 2.0000714765e-1f);
        y = poly (m, y, -2.4999993993e-1f);
        y = poly (m, y, 3.3333331174e-1f);
        y = V::mul (V::mul (y, m), z);

        y = V::add (y, V::mul (e, V::set1 (-2.12194440e-4f)));
        y = V::sub (y, V::mul (z, V::set1 (0.5f)));
        return V::add (V::add (m, y), V::mul (e, V::set1 (0.693359375f)));
    }

    // tanh (x) for every finite x.
    static F tanh (F x) noexcept
    {
        const F signBit = V::asFloat (V::setInt ((int) 0x80000000u));
        const F sign = V::bitAnd (x, signBit);
        const F z = V::bitAndNot (signBit, x);

        // Small arguments: an odd polynomial, no cancellation.
        const F z2 = V::mul (z, z);
        F p = V::set1 (-5.70498872745e-3f);
        p = poly (z2, p, 2.06390887954e-2f);
        p = poly (z2, p, -5.37397155531e-2f);
        p = poly (z2, p, 1.33314422036e-1f);
        p = poly (z2, p, -3.33332819422e-1f);
        const F small = V::add (V::mul (V::mul (p, z2), z), z);

        // Larger ones: 1 - 2 / (e^2z + 1); from 9.1 on the result rounds to 1.
        const F e2z = exp (V::min (V::add (z, z), V::set1 (20.0f)));
        const F large = V::sub (V::set1 (1.0f), V::div (V::set1 (2.0f), V::add (e2z, V::set1 (1.0f))));

        const F smallArgument = V::less (z, V::set1 (0.625f));
        return V::bitOr (V::bitOr (V::bitAnd (smallArgument, small), V::bitAndNot (smallArgument, large)), sign);
    }

    // base^exponent for a positive, finite, normal base, as exp (exponent * log (base)).
    static F pow (F base, F exponent) noexcept   { return exp (V::mul (exponent, log (base))); }
};

// Four lanes, SSE2.
struct Sse2
{
    using F = __m128;
    using I = __m128i;

    static F set1 (float v) noexcept              { return _mm_set1_ps (v); }
    static I setInt (int v) noexcept              { return _mm_set1_epi32 (v); }
    static F add (F a, F b) noexcept              { return _mm_add_ps (a, b); }
    static F sub (F a, F b) noexcept              { return _mm_sub_ps (a, b); }
    static F mul (F a, F b) noexcept              { return _mm_mul_ps (a, b); }
    static F div (F a, F b) noexcept              { return _mm_div_ps (a, b); }
    static F min (F a, F b) noexcept              { return _mm_min_ps (a, b); }
    static F max (F a, F b) noexcept              { return _mm_max_ps (a, b); }
    static F less (F a, F b) noexcept             { return _mm_cmplt_ps (a, b); }
    static F greater (F a, F b) noexcept          { return _mm_cmpgt_ps (a, b); }
    static F bitAnd (F a, F b) noexcept           { return _mm_and_ps (a, b); }
    static F bitAndNot (F a, F b) noexcept        { return _mm_andnot_ps (a, b); }
    static F bitOr (F a, F b) noexcept            { return _mm_or_ps (a, b); }
    static I truncate (F a) noexcept              { return _mm_cvttps_epi32 (a); }
    static F toFloat (I a) noexcept               { return _mm_cvtepi32_ps (a); }
    static F asFloat (I a) noexcept               { return _mm_castsi128_ps (a); }
    static I asInt (F a) noexcept                 { return _mm_castps_si128 (a); }
    static I addInt (I a, int b) noexcept         { return _mm_add_epi32 (a, _mm_set1_epi32 (b)); }
    static I shiftLeft23 (I a) noexcept           { return _mm_slli_epi32 (a, 23); }
    static I shiftRight23 (I a) noexcept          { return _mm_srli_epi32 (a, 23); }
};

// N registers of V side by side, every operation applied to all N before the next: N independent
// evaluations of a function then interleave instruction by instruction, and the processor overlaps
// their long chains of dependent steps instead of waiting on one chain at a time. Each register
// goes through exactly V's operations, so the bits are V's.
template <typename V, int N>
struct Bundle
{
    struct F { typename V::F v[(std::size_t) N]; };
    struct I { typename V::I v[(std::size_t) N]; };

    template <typename R, typename Op, std::size_t... K>
    static R each (Op op, std::index_sequence<K...>) noexcept  { return R { { op (K)... } }; }
    template <typename R, typename Op>
    static R each (Op op) noexcept                             { return each<R> (op, std::make_index_sequence<(std::size_t) N> {}); }

    static F set1 (float x) noexcept              { return each<F> ([&] (std::size_t) { return V::set1 (x); }); }
    static I setInt (int x) noexcept              { return each<I> ([&] (std::size_t) { return V::setInt (x); }); }
    static F add (F a, F b) noexcept              { return each<F> ([&] (std::size_t k) { return V::add (a.v[k], b.v[k]); }); }
    static F sub (F a, F b) noexcept              { return each<F> ([&] (std::size_t k) { return V::sub (a.v[k], b.v[k]); }); }
    static F mul (F a, F b) noexcept              { return each<F> ([&] (std::size_t k) { return V::mul (a.v[k], b.v[k]); }); }
    static F div (F a, F b) noexcept              { return each<F> ([&] (std::size_t k) { return V::div (a.v[k], b.v[k]); }); }
    static F min (F a, F b) noexcept              { return each<F> ([&] (std::size_t k) { return V::min (a.v[k], b.v[k]); }); }
    static F max (F a, F b) noexcept              { return each<F> ([&] (std::size_t k) { return V::max (a.v[k], b.v[k]); }); }
    static F less (F a, F b) noexcept             { return each<F> ([&] (std::size_t k) { return V::less (a.v[k], b.v[k]); }); }
    static F greater (F a, F b) noexcept          { return each<F> ([&] (std::size_t k) { return V::greater (a.v[k], b.v[k]); }); }
    static F bitAnd (F a, F b) noexcept           { return each<F> ([&] (std::size_t k) { return V::bitAnd (a.v[k], b.v[k]); }); }
    static F bitAndNot (F a, F b) noexcept        { return each<F> ([&] (std::size_t k) { return V::bitAndNot (a.v[k], b.v[k]); }); }
    static F bitOr (F a, F b) noexcept            { return each<F> ([&] (std::size_t k) { return V::bitOr (a.v[k], b.v[k]); }); }
    static I truncate (F a) noexcept              { return each<I> ([&] (std::size_t k) { return V::truncate (a.v[k]); }); }
    static F toFloat (I a) noexcept               { return each<F> ([&] (std::size_t k) { return V::toFloat (a.v[k]); }); }
    static F asFloat (I a) noexcept               { return each<F> ([&] (std::size_t k) { return V::asFloat (a.v[k]); }); }
    static I asInt (F a) noexcept                 { return each<I> ([&] (std::size_t k) { return V::asInt (a.v[k]); }); }
    static I addInt (I a, int b) noexcept         { return each<I> ([&] (std::size_t k) { return V::addInt (a.v[k], b); }); }
    static I shiftLeft23 (I a) noexcept           { return each<I> ([&] (std::size_t k) { return V::shiftLeft23 (a.v[k]); }); }
    static I shiftRight23 (I a) noexcept          { return each<I> ([&] (std::size_t k) { return V::shiftRight23 (a.v[k]); }); }
};

inline __m128 exp (__m128 x) noexcept                     { return Maths<Sse2>::exp (x); }
inline __m128 log (__m128 x) noexcept                     { return Maths<Sse2>::log (x); }
inline __m128 tanh (__m128 x) noexcept                    { return Maths<Sse2>::tanh (x); }
inline __m128 pow (__m128 base, __m128 exponent) noexcept { return Maths<Sse2>::pow (base, exponent); }
} // namespace VectorMaths
