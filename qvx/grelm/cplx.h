/*
 * Defines a two-field complex type with its arithmetic, operators that mix it with real scalars
 * and widen to the common precision, a magnitude that avoids overflow, and a trait that recognises
 * these types. Same-type operators are friends found by argument lookup. Mixed-precision operators
 * are free templates that convert both sides before computing.
 */
#pragma once

// Complex number of the library: real part then imaginary part, so that n
// complex values are 2n base values in a row (the FFT staging relies on it).

#include <cmath>
#include <complex>
#include <type_traits>

namespace grelm::grelm_cplx_class {

template <class T>
struct cplx {
    using value_type = T;
    T re{};
    T im{};

    constexpr cplx() = default;
    // Implicit, so a T converts to a cplx<T> with a zero imaginary part.
    constexpr cplx(T r) : re(r) {}
    constexpr cplx(T r, T i) : re(r), im(i) {}
    // Excluded for U equal to T so it never competes with the copy constructor.
    template <class U>
        requires(!std::is_same_v<U, T>)
    constexpr explicit cplx(cplx<U> const& o) : re(static_cast<T>(o.re)), im(static_cast<T>(o.im))
    {
    }

    constexpr T real() const { return re; }
    constexpr T imag() const { return im; }

    constexpr cplx& operator+=(cplx const& o) { re += o.re; im += o.im; return *this; }
    constexpr cplx& operator-=(cplx const& o) { re -= o.re; im -= o.im; return *this; }
    // The full product is formed before the assignment, so a *= a uses the old value in both
    // factors.
    constexpr cplx& operator*=(cplx const& o) { return *this = *this * o; }
    constexpr cplx& operator/=(cplx const& o) { return *this = *this / o; }

    friend constexpr cplx operator+(cplx a, cplx const& b) { return a += b; }
    friend constexpr cplx operator-(cplx a, cplx const& b) { return a -= b; }
    friend constexpr cplx operator-(cplx const& a) { return cplx(-a.re, -a.im); }
    friend constexpr cplx operator*(cplx const& a, cplx const& b)
    {
        return cplx(a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re);
    }
    friend constexpr cplx operator/(cplx const& a, cplx const& b)
    {
        // Multiplies by the conjugate and divides by |b|^2; e.g. (1 + 2i) / (3 + 4i): d = 25,
        // giving (11/25, 2/25) = (0.44, 0.08).
        T const d = b.re * b.re + b.im * b.im;
        return cplx((a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d);
    }
    friend constexpr bool operator==(cplx const& a, cplx const& b) { return a.re == b.re && a.im == b.im; }
};

// Real scalar with complex: the scalar acts on both parts; mixed precisions give the wider one.
template <class T, class S>
    requires std::is_arithmetic_v<S>
constexpr auto operator*(cplx<T> const& a, S s)
{
    using R = decltype(T() * S());
    // E.g. cplx<float> times a double yields cplx<double>.
    return cplx<R>(a.re * s, a.im * s);
}
template <class T, class S>
    requires std::is_arithmetic_v<S>
constexpr auto operator*(S s, cplx<T> const& a)
{
    using R = decltype(S() * T());
    return cplx<R>(s * a.re, s * a.im);
}
template <class T, class S>
    requires std::is_arithmetic_v<S>
constexpr auto operator/(cplx<T> const& a, S s)
{
    using R = decltype(T() / S());
    return cplx<R>(a.re / s, a.im / s);
}
template <class T, class S>
    requires std::is_arithmetic_v<S>
constexpr auto operator+(cplx<T> const& a, S s)
{
    using R = decltype(T() + S());
    // A real scalar shifts only the real part; the imaginary part is only converted to R.
    return cplx<R>(a.re + s, R(a.im));
}
template <class T, class S>
    requires std::is_arithmetic_v<S>
constexpr auto operator+(S s, cplx<T> const& a)
{
    using R = decltype(S() + T());
    return cplx<R>(s + a.re, R(a.im));
}
template <class T, class S>
    requires std::is_arithmetic_v<S>
constexpr auto operator-(cplx<T> const& a, S s)
{
    using R = decltype(T() - S());
    return cplx<R>(a.re - s, R(a.im));
}
template <class T, class S>
    requires std::is_arithmetic_v<S>
constexpr auto operator-(S s, cplx<T> const& a)
{
    using R = decltype(S() - T());
    // s - a negates the imaginary part as well.
    return cplx<R>(s - a.re, R(-a.im));
}
template <class T, class U>
    requires(!std::is_same_v<T, U>)
constexpr auto operator*(cplx<T> const& a, cplx<U> const& b)
{
    using R = decltype(T() * U());
    // Both sides are converted to R, and the same-type product does the work.
    return cplx<R>(a) * cplx<R>(b);
}

template <class T>
constexpr cplx<T> conj(cplx<T> const& a)
{
    return cplx<T>(a.re, -a.im);
}

// Magnitude without overflow: the larger part times sqrt(1 + ratio^2).
template <class T>
T abs(cplx<T> const& v)
{
    T const a = std::fabs(v.re);
    T const b = std::fabs(v.im);
    if (b == 0)
        return a;
    // Dividing the smaller part by the larger keeps q at most 1, so squaring it cannot overflow;
    // e.g. (3, 4): q = 0.75, 4 * sqrt(1.5625) = 5.
    if (b > a) {
        T const q = a / b;
        return b * std::sqrt(1 + q * q);
    }
    if (a == 0)
        return 0;
    T const q = b / a;
    return a * std::sqrt(1 + q * q);
}

} // namespace grelm::grelm_cplx_class

namespace grelm {
template <class T>
struct is_cplx : std::false_type {};
template <class T>
struct is_cplx<grelm_cplx_class::cplx<T>> : std::true_type {};
// cv qualifiers are stripped, so const cplx<T> counts too.
template <class T>
inline constexpr bool is_cplx_v = is_cplx<std::remove_cv_t<T>>::value;
} // namespace grelm
