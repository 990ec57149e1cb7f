#pragma once

// What every container needs to know of the lazy expressions: how an operand
// (container, view, index range, scalar or expression) is read element by
// element, and how an expression is evaluated into contiguous storage.

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "grelm/Indices.h"
#include "grelm/cplx.h"

namespace grelm::Expression {

struct NoArg {};

template <class T>
concept GrelmContainer = requires { typename std::remove_cvref_t<T>::is_grelm_container; };
template <class T>
concept GrelmExpr = requires { typename std::remove_cvref_t<T>::is_grelm_expression; };

template <class T>
struct is_range : std::false_type {};
template <class T>
struct is_range<grelm_indices::Range<T>> : std::true_type {};
template <class T>
concept GrelmRange = is_range<std::remove_cvref_t<T>>::value;

template <class T>
concept GrelmScalar = std::is_arithmetic_v<std::remove_cvref_t<T>> || is_cplx_v<std::remove_cvref_t<T>> ||
                      std::is_same_v<std::remove_cvref_t<T>, grelm_indices::BoolEl>;

// Anything that makes an expression when it meets an operator.
template <class T>
concept GrelmArg = GrelmContainer<T> || GrelmExpr<T> || GrelmRange<T>;
template <class T>
concept Operandable = GrelmArg<T> || GrelmScalar<T>;

inline bool isAligned16(void const* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15u) == 0; }

// A container or view, held by its data pointer, count, stride and orientation (not copied).
template <class T>
struct ContainerOperand {
    using value_type = std::remove_cv_t<T>;
    static constexpr bool isScalar = false;
    static constexpr bool isContainer = true;
    T const* p;
    int n;
    int step;
    bool column;

    int rows() const { return column ? n : 1; }
    int cols() const { return column ? 1 : n; }
    template <bool Wide>
    value_type at(int i) const
    {
        return p[static_cast<std::ptrdiff_t>(i) * step];
    }
    bool aligned() const { return step == 1 && isAligned16(p); }
};

template <class T>
struct ScalarOperand {
    using value_type = T;
    static constexpr bool isScalar = true;
    static constexpr bool isContainer = false;
    T v;
    int rows() const { return 1; }
    int cols() const { return 1; }
    template <bool Wide>
    T at(int) const
    {
        return v;
    }
    bool aligned() const { return true; }
};

template <class T>
struct RangeOperand {
    using value_type = T;
    static constexpr bool isScalar = false;
    static constexpr bool isContainer = false;
    T start;
    int n;
    bool column;
    int rows() const { return column ? n : 1; }
    int cols() const { return column ? 1 : n; }
    template <bool Wide>
    T at(int i) const
    {
        return start + static_cast<T>(i);
    }
    bool aligned() const { return true; }
};

struct NoArgOperand {
    using value_type = NoArg;
    static constexpr bool isScalar = true;
    static constexpr bool isContainer = false;
    int rows() const { return 1; }
    int cols() const { return 1; }
    template <bool Wide>
    NoArg at(int) const
    {
        return {};
    }
    bool aligned() const { return true; }
};

template <class X>
auto operand(X const& x)
{
    using D = std::remove_cvref_t<X>;
    if constexpr (GrelmContainer<D>)
        return ContainerOperand<std::remove_pointer_t<decltype(x.data())>>{x.data(), x.size(), x.stride(),
                                                                           x.isColumn()};
    else if constexpr (GrelmExpr<D>)
        return x;
    else if constexpr (GrelmRange<D>)
        return RangeOperand<decltype(x.start)>{x.start, x.count(), x.column};
    else
        return ScalarOperand<D>{x};
}

template <class X>
using operand_t = decltype(operand(std::declval<X const&>()));

// Evaluates n elements of e into out. When the destination and every operand
// read from memory lie on 16-byte boundaries, the leading multiple of four
// takes the four-wide forms (which differ from the scalar forms only for the
// approximated log10, log and exp); the rest is computed one at a time.
template <class T, class E>
void evaluateInto(T* out, int n, E const& e)
{
    int i = 0;
    if (isAligned16(out) && e.aligned()) {
        int const wide = n - n % 4;
        for (; i < wide; ++i)
            out[i] = static_cast<T>(e.template at<true>(i));
    }
    for (; i < n; ++i)
        out[i] = static_cast<T>(e.template at<false>(i));
}

template <class T, class E>
void evaluateIntoStrided(T* out, int n, int step, E const& e)
{
    if (step == 1) {
        evaluateInto(out, n, e);
        return;
    }
    for (int i = 0; i < n; ++i)
        out[static_cast<std::ptrdiff_t>(i) * step] = static_cast<T>(e.template at<false>(i));
}

} // namespace grelm::Expression
