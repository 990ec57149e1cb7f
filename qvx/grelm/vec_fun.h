/*
 * Defines stateless functor types whose call template computes one element of an expression, with
 * the Wide flag as a template argument. Arithmetic functors defer to the operand types' own
 * operators, while comparison and logic functors return BoolEl. vec_pow carries its exponent as
 * state. The three float transcendental functors pick between the approximations and the standard
 * functions by the flag.
 */
#pragma once

// Element functions of the expressions. Each is called with the template flag
// Wide set on the four-wide evaluation path; only log10, log and exp of
// floats differ there: they use the single-precision approximations below,
// while the one-at-a-time path calls the platform's functions.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "grelm/Indices.h"
#include "grelm/cplx.h"

namespace grelm::vec_fun {

namespace detail {

// log2 of the mantissa of x, with the exponent bias to subtract from its exponent field.
inline float log2Mantissa(float x, float& bias)
{
    // The mantissa bits are put under the exponent of 1.0, giving m in [1, 2). Above 1.23, m is
    // halved and the bias lowered by one, so o = m - 1 stays within about [-0.385, 0.23] for the
    // polynomial. Example x = 3: m = 1.5 becomes 0.75, bias is 126, o = -0.25 and the return is
    // near log2(0.75) = -0.415.
    std::uint32_t const bits = std::bit_cast<std::uint32_t>(x);
    float m = std::bit_cast<float>((bits & 0x007fffffu) | 0x3f800000u);
    bias = 127.0f;
    if (m > 1.23f) {
        m = m * 0.5f;
        bias = 126.0f;
    }
    float const o = m - 1.0f;
    float const a = (o + 0.6364446f) * o + 1.1691042f;
    float const b = (o + 1.9233334f) * o + 1.3161324f;
    float const c = (o - 0.89276636f) * o + 1.0581642f;
    float const d = (o - 1.9018832f) * o + 1.040009f;
    return o * (1.442695f + ((((-0.4259921f * o) * a) * b) * c) * d);
}

inline float invLn10()
{
    // Computed once in double and narrowed to float on first use.
    static float const value = static_cast<float>(1.0 / std::log(10.0));
    return value;
}

} // namespace detail

inline float wideLog10(float x)
{
    float bias;
    float const l2 = detail::log2Mantissa(x, bias);
    // An all-ones exponent field (infinity or NaN) becomes +infinity and a zero field (zero or
    // subnormal input) becomes -infinity, so those inputs give infinite results whatever the
    // mantissa.
    float e = static_cast<float>((std::bit_cast<std::uint32_t>(x) >> 23) & 0xffu);
    if (e == 255.0f)
        e = std::numeric_limits<float>::infinity();
    else if (e == 0.0f)
        e = -std::numeric_limits<float>::infinity();
    float const l = (e - bias) + l2;
    // Negative input gives NaN, and so does NaN, for which the comparison is false; -0.0 passes
    // and gives -infinity.
    if (!(x >= 0.0f))
        return std::numeric_limits<float>::quiet_NaN();
    // Scales the base-2 result into base 10 by way of the natural logarithm.
    return (l * 0.6931472f) * detail::invLn10();
}

inline float wideLog(float x)
{
    float bias;
    float const l2 = detail::log2Mantissa(x, bias);
    // Example x = 3: the field is 128, so (128 - 126) + (-0.415) is about 1.585, and the scale
    // turns this base-2 value into about 1.0986. For x = 1 both parts are zero. For an all-ones
    // field the exponent is replaced by x itself, so +infinity stays infinite and NaN stays NaN.
    float e = static_cast<float>(std::bit_cast<std::uint32_t>(x) >> 23);
    if (e == 255.0f)
        e = x;
    return ((e - bias) + l2) * 0.6931472f;
}

inline float wideExp(float x)
{
    // k is roughly the floor of x over the logarithm of two, and r is the remainder, taken in two
    // parts so the small one keeps its precision. Example x = 1: k = 1, r is about 0.30685, p is
    // about 1.35914 and the result p * 2 is about 2.71828.
    float const k = std::nearbyint(x * 1.442695f - 0.5f);
    float const r = (x - k * 0.69314575f) - k * 1.4286068e-6f;
    float const p =
        1.0f + r * (0.99999964f + r * (0.50000787f + r * (0.16659851f + r * (0.04194541f + r * (0.0077552996f + r * 0.00196572f)))));
    // 2 to the power k is built directly as an exponent field; when k + 127 falls outside 1..254
    // the value stays 0 until the range checks below.
    int const biased = static_cast<int>(k) + 127;
    float y = 0.0f;
    if (biased > 0 && biased < 255)
        y = p * std::bit_cast<float>(static_cast<std::uint32_t>(biased) << 23);
    // These overrides run last, so NaN is returned unchanged and inputs past the two limits give
    // exactly infinity or 0 whatever the polynomial produced.
    if (std::isnan(x))
        y = x;
    if (x >= 88.72283f)
        y = std::numeric_limits<float>::infinity();
    if (x <= -87.33654f)
        y = 0.0f;
    return y;
}

using grelm_indices::BoolEl;

struct vec_plus {
    template <bool W, class A, class B>
    auto call(A const& a, B const& b) const
    {
        return a + b;
    }
};
struct vec_minus {
    template <bool W, class A, class B>
    auto call(A const& a, B const& b) const
    {
        return a - b;
    }
};
struct vec_multiply {
    template <bool W, class A, class B>
    auto call(A const& a, B const& b) const
    {
        return a * b;
    }
};
struct vec_divide {
    template <bool W, class A, class B>
    auto call(A const& a, B const& b) const
    {
        return a / b;
    }
};
struct vec_negate {
    template <bool W, class A>
    A call(A const& a) const
    {
        return -a;
    }
};

// Integer power with the exponent fixed for the whole expression.
struct vec_pow {
    int k;
    template <bool W, class A>
    A call(A x) const
    {
        // A negative exponent inverts x first, so k = -2 gives (1/x) * (1/x); k = 0 gives 1 even
        // for x = 0.
        int e = k;
        if (e == 0)
            return A(1);
        if (e < 0) {
            x = A(1) / x;
            e = -e;
        }
        switch (e) {
        case 1: return x;
        case 2: return x * x;
        case 3: return (x * x) * x;
        case 4: return ((x * x) * x) * x;
        default: break;
        }
        // Square-and-multiply for exponents above 4: each halving of e squares x and multiplies it
        // in when the new low bit is set. Example e = 5: result starts as x, then x becomes x^2 (e
        // = 2, bit clear), then x^4 (e = 1, bit set), giving x^5.
        A result = (e & 1) ? x : A(1);
        while (e > 1) {
            x = x * x;
            e >>= 1;
            if (e & 1)
                result = result * x;
        }
        return result;
    }
};

struct vec_abs {
    template <bool W, class A>
    auto call(A const& a) const
    {
        // Real values are cast back to A, so integer and float elements keep their type.
        if constexpr (is_cplx_v<A>)
            return grelm_cplx_class::abs(a);
        else
            return static_cast<A>(std::abs(a));
    }
};
struct vec_conj {
    template <bool W, class A>
    A call(A const& a) const
    {
        if constexpr (is_cplx_v<A>)
            return grelm_cplx_class::conj(a);
        else
            return a;
    }
};
struct vec_max {
    template <bool W, class A, class B>
    auto call(A const& a, B const& b) const
    {
        using R = decltype(a + b);
        // Both sides go to the common type of a + b; a is kept unless a < b, so max(NaN, 1) is NaN
        // while max(1, NaN) is 1.
        return static_cast<R>(a) < static_cast<R>(b) ? static_cast<R>(b) : static_cast<R>(a);
    }
};
struct vec_exp {
    template <bool W, class A>
    A call(A const& a) const
    {
        // Only float reaches the approximations, and only with W set; other types always use the
        // standard functions.
        if constexpr (std::is_same_v<A, float>)
            return W ? wideExp(a) : std::exp(a);
        else
            return std::exp(a);
    }
};
struct vec_log_b {
    template <bool W, class A>
    A call(A const& a) const
    {
        if constexpr (std::is_same_v<A, float>)
            return W ? wideLog(a) : std::log(a);
        else
            return std::log(a);
    }
};
struct vec_log10 {
    template <bool W, class A>
    A call(A const& a) const
    {
        if constexpr (std::is_same_v<A, float>)
            return W ? wideLog10(a) : std::log10(a);
        else
            return std::log10(a);
    }
};

// Comparisons of any operand types yield the one mask element type BoolEl.
#define GRELM_COMPARISON(name, op)                 \
    struct name {                                  \
        template <bool W, class A, class B>        \
        BoolEl call(A const& a, B const& b) const  \
        {                                          \
            return BoolEl(a op b);                 \
        }                                          \
    };
GRELM_COMPARISON(vec_gt, >)
GRELM_COMPARISON(vec_lt, <)
GRELM_COMPARISON(vec_ge, >=)
GRELM_COMPARISON(vec_le, <=)
GRELM_COMPARISON(vec_eq, ==)
GRELM_COMPARISON(vec_ne, !=)
#undef GRELM_COMPARISON

struct vec_and {
    template <bool W, class A, class B>
    BoolEl call(A const& a, B const& b) const
    {
        // Operands are read as bool first, so any nonzero numeric element counts as true.
        return BoolEl(static_cast<bool>(a) && static_cast<bool>(b));
    }
};
struct vec_or {
    template <bool W, class A, class B>
    BoolEl call(A const& a, B const& b) const
    {
        return BoolEl(static_cast<bool>(a) || static_cast<bool>(b));
    }
};
struct vec_not {
    template <bool W, class A>
    BoolEl call(A const& a) const
    {
        return BoolEl(!static_cast<bool>(a));
    }
};

template <class To>
struct vec_static_cast {
    template <bool W, class A>
    To call(A const& a) const
    {
        // A BoolEl converts through an explicit 1 or 0, so casting a mask to double gives 1.0 and
        // 0.0.
        if constexpr (std::is_same_v<A, BoolEl>)
            return static_cast<To>(static_cast<bool>(a) ? 1 : 0);
        else
            return static_cast<To>(a);
    }
};

struct vec_construct_cplx {
    template <bool W, class A, class B>
    auto call(A const& re, B const& im) const
    {
        using R = decltype(re + im);
        // Both parts go to the common type of re + im, so an int real part with a float imaginary
        // part gives a float complex value.
        return grelm_cplx_class::cplx<R>(static_cast<R>(re), static_cast<R>(im));
    }
};

struct vec_noop {
    template <bool W, class A>
    A call(A const& a) const
    {
        return a;
    }
};

} // namespace grelm::vec_fun
