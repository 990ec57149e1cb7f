/*
 * Builds expression trees whose nodes are Expr, one operation over one or two operand wrappers,
 * and Concat, two parts read one after the other. Each node fixes its rows and columns when it is
 * built. Element i is then computed on demand by at, which recurses through the operands and
 * applies each operation. The operators and functions below only wrap their arguments with operand
 * and return a node. Using-declarations put them in the container, index and library namespaces,
 * so argument-dependent lookup finds them there.
 */
#pragma once

// Lazy element-wise expressions over containers, views, index ranges and
// scalars. Building one computes nothing; element i is computed when the
// expression is evaluated into a container, reduced or staged for an FFT.
// Operands are held by pointer and must not change size while it lives.

#include <type_traits>
#include <utility>

#include "grelm/ExpressionCore.h"
#include "grelm/vec_fun.h"

namespace grelm::Expression {

// The element type is whatever the operation's call<false> returns for the operands' element
// types, with const and reference removed. An operation that changes type, such as a cast or
// building complex values, therefore sets the expression's type.
template <class Op, class A, class B>
struct ExprValue {
    using type = std::remove_cvref_t<decltype(std::declval<Op const&>().template call<false>(
        std::declval<typename A::value_type>(), std::declval<typename B::value_type>()))>;
};
// With NoArgOperand as the second operand, the operation is called with a single argument.
template <class Op, class A>
struct ExprValue<Op, A, NoArgOperand> {
    using type = std::remove_cvref_t<decltype(std::declval<Op const&>().template call<false>(
        std::declval<typename A::value_type>()))>;
};

template <class Op, class A, class B = NoArgOperand>
class Expr {
public:
    using is_grelm_expression = void;
    static constexpr bool isScalar = false;
    static constexpr bool isContainer = false;
    // kUnary picks the one-argument call in at at compile time.
    static constexpr bool kUnary = std::is_same_v<B, NoArgOperand>;

    // The shape is that of the leftmost operand that is not a scalar.
    Expr(Op op, A a, B b = B()) : op(op), a(std::move(a)), b(std::move(b))
    {
        // Example: scalar 2 times a 3x1 column takes the column's 3x1 shape from b. When both
        // operands are scalars, r and c stay at their default 1x1.
        if (!A::isScalar) {
            r = this->a.rows();
            c = this->a.cols();
        } else if (!B::isScalar) {
            r = this->b.rows();
            c = this->b.cols();
        }
    }
    // The shape is given explicitly and the second operand is default-constructed; constant,
    // Make_Row and Make_Column use this form.
    Expr(Op op, A a, int rows, int cols) : op(op), a(std::move(a)), r(rows), c(cols) {}

    using value_type = typename ExprValue<Op, A, B>::type;

    // Wide is passed unchanged to each operand and to the operation.
    template <bool Wide>
    value_type at(int i) const
    {
        if constexpr (kUnary)
            return op.template call<Wide>(a.template at<Wide>(i));
        else
            return op.template call<Wide>(a.template at<Wide>(i), b.template at<Wide>(i));
    }
    int rows() const { return r; }
    int cols() const { return c; }
    int size() const { return r * c; }
    bool aligned() const { return a.aligned() && b.aligned(); }

private:
    Op op;
    A a;
    B b;
    // These defaults give an expression of two scalars a single element.
    int r = 1;
    int c = 1;
};

// Concatenation: the elements of the left part, then those of the right
// part, as a row (horizontal) or a column (vertical).
template <class A, class B, bool Vertical>
class Concat {
public:
    using is_grelm_expression = void;
    static constexpr bool isScalar = false;
    static constexpr bool isContainer = false;
    using value_type = decltype(std::declval<typename A::value_type>() + std::declval<typename B::value_type>());

    // na counts the left part's elements once, at construction. Example: a left part of 3 and a
    // right part of 2 give size 5, and index 4 reads the right part at 1.
    Concat(A a, B b) : a(std::move(a)), b(std::move(b)), na(this->a.rows() * this->a.cols()) {}

    template <bool Wide>
    value_type at(int i) const
    {
        // Both parts are read with Wide false, whatever the caller asks for.
        return i < na ? static_cast<value_type>(a.template at<false>(i))
                      : static_cast<value_type>(b.template at<false>(i - na));
    }
    int rows() const { return Vertical ? size() : 1; }
    int cols() const { return Vertical ? 1 : size(); }
    int size() const { return na + b.rows() * b.cols(); }
    // Parts are read piecewise, never four at a time.
    bool aligned() const { return false; }

private:
    A a;
    B b;
    int na;
};

// operand wraps the argument into its operand type, which is the type the node stores.
template <class Op, class X>
auto unary(Op op, X const& x)
{
    return Expr<Op, operand_t<X>>(op, operand(x));
}

template <class Op, class L, class R>
auto binary(Op op, L const& l, R const& r)
{
    return Expr<Op, operand_t<L>, operand_t<R>>(op, operand(l), operand(r));
}

// At least one side must be a library argument, so these templates never take over operators
// between two plain scalars such as 2 + 3.
template <class L, class R>
concept BinaryArgs = Operandable<L> && Operandable<R> && (GrelmArg<L> || GrelmArg<R>);

// Each use defines one operator that builds a binary node with the named element operation.
#define GRELM_BINARY_OPERATOR(sym, fun)                  \
    template <class L, class R>                          \
        requires BinaryArgs<L, R>                        \
    auto operator sym(L const& l, R const& r)            \
    {                                                    \
        return binary(vec_fun::fun{}, l, r);             \
    }
GRELM_BINARY_OPERATOR(+, vec_plus)
GRELM_BINARY_OPERATOR(-, vec_minus)
GRELM_BINARY_OPERATOR(*, vec_multiply)
GRELM_BINARY_OPERATOR(/, vec_divide)
GRELM_BINARY_OPERATOR(>, vec_gt)
GRELM_BINARY_OPERATOR(<, vec_lt)
GRELM_BINARY_OPERATOR(>=, vec_ge)
GRELM_BINARY_OPERATOR(<=, vec_le)
GRELM_BINARY_OPERATOR(==, vec_eq)
GRELM_BINARY_OPERATOR(!=, vec_ne)
GRELM_BINARY_OPERATOR(&&, vec_and)
GRELM_BINARY_OPERATOR(||, vec_or)
#undef GRELM_BINARY_OPERATOR

#define GRELM_UNARY_FUNCTION(name, fun)   \
    template <GrelmArg X>                 \
    auto name(X const& x)                 \
    {                                     \
        return unary(vec_fun::fun{}, x);  \
    }
GRELM_UNARY_FUNCTION(operator-, vec_negate)
GRELM_UNARY_FUNCTION(operator!, vec_not)
GRELM_UNARY_FUNCTION(abs, vec_abs)
GRELM_UNARY_FUNCTION(conj, vec_conj)
GRELM_UNARY_FUNCTION(exp, vec_exp)
GRELM_UNARY_FUNCTION(log, vec_log_b)
GRELM_UNARY_FUNCTION(log10, vec_log10)
#undef GRELM_UNARY_FUNCTION

template <GrelmArg X>
auto pow(X const& x, int k)
{
    // The exponent k is stored in the operation, not in an operand.
    return unary(vec_fun::vec_pow{k}, x);
}
template <class L, class R>
    requires BinaryArgs<L, R>
auto max(L const& l, R const& r)
{
    return binary(vec_fun::vec_max{}, l, r);
}
// The complex numbers re + i im, element by element.
template <class L, class R>
    requires BinaryArgs<L, R>
auto construct_cplx(L const& re, R const& im)
{
    // Example: re = {1, 2} and im = {3, 4} give 1+3i and 2+4i.
    return binary(vec_fun::vec_construct_cplx{}, re, im);
}
template <class To, GrelmArg X>
auto static_cast_to(X const& x)
{
    return unary(vec_fun::vec_static_cast<To>{}, x);
}

// rows x cols copies of one value, as an expression.
template <class T>
    requires GrelmScalar<T>
auto constant(T value, int rows, int cols)
{
    // Example: constant(0.5f, 2, 3) is a 2x3 expression whose six elements all read 0.5.
    return Expr<vec_fun::vec_noop, ScalarOperand<T>>(vec_fun::vec_noop{}, ScalarOperand<T>{value}, rows, cols);
}

// The first two parts are joined, and the joined pair becomes the left part when the rest are
// concatenated. For example, parts of 2, 3 and 4 elements give na = 5 at the top node and 9
// elements in total.
template <bool Vertical, class L, class R, class... Rest>
    requires(Operandable<L> && Operandable<R>)
auto concat(L const& l, R const& r, Rest const&... rest)
{
    Concat<operand_t<L>, operand_t<R>, Vertical> joined(operand(l), operand(r));
    if constexpr (sizeof...(Rest) == 0)
        return joined;
    else
        return concat<Vertical>(joined, rest...);
}

// Chains of parts are read left to right.
template <class... Parts>
auto horzcat(Parts const&... parts)
{
    // horzcat(a, b, c) becomes concat(concat(a, b), c), laid out as one row.
    return concat<false>(parts...);
}
template <class... Parts>
auto vertcat(Parts const&... parts)
{
    return concat<true>(parts...);
}

} // namespace grelm::Expression

namespace grelm::basic_ops::helper {

// Keeps the elements in the same order and only changes the shape; a 3x1 column becomes 1x3.
template <class X>
    requires Expression::Operandable<X>
auto Make_Row(X const& x)
{
    auto a = Expression::operand(x);
    int const n = a.rows() * a.cols();
    return Expression::Expr<vec_fun::vec_noop, decltype(a)>(vec_fun::vec_noop{}, a, 1, n);
}

template <class X>
    requires Expression::Operandable<X>
auto Make_Column(X const& x)
{
    auto a = Expression::operand(x);
    int const n = a.rows() * a.cols();
    // A 1x4 row read through this node becomes a 4x1 column.
    return Expression::Expr<vec_fun::vec_noop, decltype(a)>(vec_fun::vec_noop{}, a, n, 1);
}

} // namespace grelm::basic_ops::helper

// The operators are found by argument-dependent lookup from the namespaces of
// the containers, the index types and the expressions.
#define GRELM_EXPORT_EXPRESSION_OPERATORS                                                                  \
    using grelm::Expression::operator+;                                                                    \
    using grelm::Expression::operator-;                                                                    \
    using grelm::Expression::operator*;                                                                    \
    using grelm::Expression::operator/;                                                                    \
    using grelm::Expression::operator>;                                                                    \
    using grelm::Expression::operator<;                                                                    \
    using grelm::Expression::operator>=;                                                                   \
    using grelm::Expression::operator<=;                                                                   \
    using grelm::Expression::operator==;                                                                   \
    using grelm::Expression::operator!=;                                                                   \
    using grelm::Expression::operator&&;                                                                   \
    using grelm::Expression::operator||;                                                                   \
    using grelm::Expression::operator!;                                                                    \
    using grelm::Expression::abs;                                                                          \
    using grelm::Expression::conj;                                                                         \
    using grelm::Expression::exp;                                                                          \
    using grelm::Expression::log;                                                                          \
    using grelm::Expression::log10;                                                                        \
    using grelm::Expression::pow;                                                                          \
    using grelm::Expression::max;
namespace grelm::Container {
// The same set of using-declarations is repeated in each namespace whose types start lookup.
GRELM_EXPORT_EXPRESSION_OPERATORS
}
namespace grelm::grelm_indices {
GRELM_EXPORT_EXPRESSION_OPERATORS
}
namespace grelm {
GRELM_EXPORT_EXPRESSION_OPERATORS
}
#undef GRELM_EXPORT_EXPRESSION_OPERATORS
