/*
 * Exercises the expression layer over the grelm containers: element-wise arithmetic mixing
 * vectors, ranges and scalars, type promotion, shapes, integer powers, reductions, comparisons,
 * complex functions, concatenation, the four-wide log and exp helpers, and printing. Operators
 * return expression objects that carry rows() and cols(). Values come into being when an
 * expression is assigned to a container or passed to a reduction. The shape is taken from the
 * leftmost non-scalar operand.
 */
#include "grelm/Expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "grelm/GrelmClassDesc.h"
#include "grelm/GrelmVector.h"
#include "GrelmTestVectors.h"
#include "grelm/GrelmVectorAR.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/Print.h"
#include "grelm/VectorRange.h"
#include "grelm/basic_ops.h"

namespace {

using namespace grelm_test;
using namespace grelm::Container;
using grelm::grelm_cplx_class::cplx;
using grelm::grelm_indices::BoolEl;
using grelm::grelm_indices::Range;
namespace bo = grelm::basic_ops;

TEST(ExpressionTest, ArithmeticMixesOperandKinds)
{
    auto x = vec<float>({1, 2, 3});
    auto y = vec<float>({4, 5, 6});
    GrelmVector<float> out;
    // Worked for the first element: (1 + 4) × 2 − 1/4 = 9.75.
    out = (x + y) * 2.0f - x / y;
    EXPECT_EQ(elems(out), (std::vector<float>{10 - 0.25f, 14 - 0.4f, 18 - 0.5f}));
    // Range<int>(0, 2) yields 0, 1, 2 with both ends included. Times x that gives 0, 2, 6, and
    // adding 1 gives 1, 3, 7.
    out = Range<int>(0, 2) * x + 1.0f;
    EXPECT_EQ(elems(out), (std::vector<float>{1, 3, 7}));
    out = -x;
    EXPECT_EQ(elems(out), (std::vector<float>{-1, -2, -3}));
    GrelmVector<double> wide;
    // A float vector times a double scalar promotes the whole expression to double.
    wide = x * 0.5;
    static_assert(std::is_same_v<decltype(x * 0.5)::value_type, double>);
    EXPECT_EQ(elems(wide), (std::vector<double>{0.5, 1, 1.5}));
}

TEST(ExpressionTest, ShapeIsThatOfTheLeftmostNonScalar)
{
    auto column = vec<float>({1, 2, 3}, true);
    auto row = vec<float>({1, 2, 3});
    // The scalar is skipped, so the column decides the shape: 3 x 1, even though the row operand
    // is 1 x 3.
    auto e = 2.0f * column + row;
    EXPECT_EQ(e.rows(), 3);
    EXPECT_EQ(e.cols(), 1);
    auto r = bo::helper::Make_Row(column);
    EXPECT_EQ(r.rows(), 1);
    EXPECT_EQ(r.cols(), 3);
    auto c = bo::helper::Make_Column(row * 1.0f);
    EXPECT_EQ(c.rows(), 3);
    EXPECT_EQ(c.cols(), 1);
}

TEST(ExpressionTest, IntegerPowers)
{
    auto x = vec<float>({0, 2, -1.5f});
    GrelmVector<float> out;
    // Exponent 0 gives 1 for every element, including 0 and, below, NaN.
    out = pow(x, 0);
    EXPECT_EQ(elems(out), (std::vector<float>{1, 1, 1}));
    // 0 to the power -2 gives +inf; 2 to the power -2 gives 0.25.
    out = pow(x, -2);
    EXPECT_EQ(out[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(out[1], 0.25f);
    out = pow(x, 3);
    EXPECT_EQ(out[2], (-1.5f * -1.5f) * -1.5f);
    // Above 4 the square-and-multiply order decides the rounding.
    auto y = vec<float>({1.1f});
    out = pow(y, 7);
    float const x2 = 1.1f * 1.1f;
    float const x4 = x2 * x2;
    // 7 is 1 + 2 + 4, so the expected value multiplies x by x², then by x⁴, in that grouping.
    EXPECT_EQ(out[0], (1.1f * x2) * x4);
    auto nan = vec<float>({std::numeric_limits<float>::quiet_NaN()});
    out = pow(nan, 0);
    EXPECT_EQ(out[0], 1.0f);
}

TEST(ExpressionTest, SumsAddInIndexOrder)
{
    GrelmVector<float> empty;
    float total = -1;
    // The second argument selects the accumulator type. Its initial value of -1 does not appear in
    // the result of an empty sum.
    EXPECT_EQ(bo::sum(empty * 2.0f, total), 0.0f);
    auto x = vec<float>({0, 3, 5, 0});
    // Raising every element to the power 0 turns the sum into an element count.
    EXPECT_EQ(bo::sum(pow(x, 0)), 4.0f);
    auto big = vec<float>({1e8f, 1.0f, -1e8f, 1.0f});
    // Sequential float additions lose the first 1.
    EXPECT_EQ(bo::sum(big), 1.0f);
    double asDouble = 0;
    // In a double accumulator 1e8 + 1 is exact, so both ones survive.
    EXPECT_EQ(bo::sum(big * 1.0, asDouble), 2.0);
}

TEST(ExpressionTest, MinimumAndMaximum)
{
    // On ties max_index returns the first index holding the maximum.
    EXPECT_EQ(bo::max_index(vec<float>({1, 3, 3})), 1);
    EXPECT_EQ(bo::max_index(vec<float>({7})), 0);
    EXPECT_EQ(bo::min_elem(vec<float>({2, 1, 1})), 1.0f);
    EXPECT_EQ(bo::max_elem(vec<float>({2, 5, 1}) * 2.0f), 10.0f);
    auto c = vec<cplx<double>>({{3, 4}, {0, -6}, {1, 1}});
    // Complex elements compare by magnitude and return a real value: |−6i| = 6 beats |3+4i| = 5.
    EXPECT_EQ(bo::max_elem(c), 6.0);
    EXPECT_EQ(bo::max_index(c), 1);

    GrelmVector<float> empty;
    try {
        bo::max_elem(empty);
        FAIL();
    } catch (grelm::error const& e) {
        EXPECT_STREQ(e.what(), "grelm error: min/max_elem called for empty vector \n");
    }
    try {
        // An expression argument gets its own message, distinct from the container case.
        bo::min_elem(empty + 1.0f);
        FAIL();
    } catch (grelm::error const& e) {
        EXPECT_STREQ(e.what(), "grelm error: min/max_elem called for empty expression \n");
    }
}

TEST(ExpressionTest, FloatRangeCounts)
{
    struct Case {
        float start, end;
        int count;
    } const cases[] = {{0.1f, 1.0f, 1}, {1, 3, 3}, {3, 1, 0}, {-2, 2, 5}, {-1.5f, 1.5f, 4}, {0.5f, 3.4999998f, 4}, {0.5f, 3.4f, 3}};
    for (Case const& c : cases) {
        auto e = Range<float>(c.start, c.end) * 1.0f;
        EXPECT_EQ(e.cols(), c.count) << c.start << ":" << c.end;
        EXPECT_EQ(e.rows(), 1);
    }
    // The third argument true makes the range a column.
    auto column = Range<float>(1, 3, true) * 2.0f;
    EXPECT_EQ(column.rows(), 3);
    EXPECT_EQ(column.cols(), 1);
    GrelmVector<float> out;
    out = column;
    EXPECT_EQ(elems(out), (std::vector<float>{2, 4, 6}));
}

TEST(ExpressionTest, ComparisonsAndLogic)
{
    auto x = vec<float>({1, 5, 2});
    auto y = vec<float>({2, 2, 2});
    GrelmVector<BoolEl> mask;
    // Worked per element: x = 1 passes through ==, x = 5 through >, and x = 2 through neither.
    mask = (x > y) || (x == 1.0f);
    EXPECT_EQ(elems(mask), (std::vector<BoolEl>{true, true, false}));
    GrelmVector<int> asInt;
    // mask && x ≥ 3 holds only for 5, and static_cast_to turns the BoolEl results into 0 and 1.
    asInt = grelm::Expression::static_cast_to<int>(mask && !(x < 3.0f));
    EXPECT_EQ(elems(asInt), (std::vector<int>{0, 1, 0}));
    // A logical vector weighs a sum.
    EXPECT_EQ(bo::sum(x * (x > 1.5f)), 7.0f);
}

TEST(ExpressionTest, ComplexElementFunctions)
{
    auto re = vec<float>({3, 0});
    auto im = vec<float>({4, -2});
    GrelmVector<cplx<float>> z;
    z = grelm::Expression::construct_cplx(re, im);
    EXPECT_EQ(z[1], (cplx<float>(0, -2)));
    GrelmVector<cplx<float>> zc;
    // conj(z) × z is |z|² with zero imaginary part, so 3+4i gives 25.
    zc = conj(z) * z;
    EXPECT_EQ(zc[0], (cplx<float>(25, 0)));
    GrelmVector<float> mag;
    mag = abs(z);
    EXPECT_EQ(elems(mag), (std::vector<float>{5, 2}));
    EXPECT_EQ(grelm::grelm_cplx_class::abs(cplx<double>(0, 0)), 0.0);
    EXPECT_EQ(grelm::grelm_cplx_class::abs(cplx<double>(-3, 0)), 3.0);
}

TEST(ExpressionTest, Concatenation)
{
    auto v = vec<float>({7, 8});
    GrelmVector<float> row;
    // horzcat flattens scalars and vectors into one row in argument order, converting the ints to
    // float.
    row = grelm::Expression::horzcat(1, 2.5f, v, 3);
    EXPECT_FALSE(row.isColumn());
    EXPECT_EQ(elems(row), (std::vector<float>{1, 2.5f, 7, 8, 3}));
    GrelmVector<double> column;
    // vertcat takes sixteen mixed arguments and builds a column.
    column = grelm::Expression::vertcat(0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    EXPECT_TRUE(column.isColumn());
    ASSERT_EQ(column.size(), 16);
    EXPECT_EQ(column[0], 0.5);
    EXPECT_EQ(column[15], 15.0);
}

TEST(ExpressionTest, WideLogarithmAndExponentialSpecialValues)
{
    using namespace grelm::vec_fun;
    float const inf = std::numeric_limits<float>::infinity();
    // Special values must follow the library functions: log of 0 is −inf, negative or NaN input
    // gives NaN, and inf stays inf.
    EXPECT_EQ(wideLog10(1.0f), 0.0f);
    EXPECT_NEAR(wideLog10(10.0f), 1.0f, 2e-7f);
    EXPECT_EQ(wideLog10(0.0f), -inf);
    EXPECT_TRUE(std::isnan(wideLog10(-1.0f)));
    EXPECT_TRUE(std::isnan(wideLog10(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(wideLog10(inf), inf);
    // At ±100 the exponential saturates to inf and to 0.
    EXPECT_EQ(wideExp(100.0f), inf);
    EXPECT_EQ(wideExp(-100.0f), 0.0f);
    EXPECT_TRUE(std::isnan(wideExp(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_NEAR(wideLog(std::exp(1.0f)), 1.0f, 2e-7f);
    // Accurate to a few units in the last place over the working range.
    for (float x = 1e-6f; x < 1e6f; x *= 1.37f) {
        // The tolerance is relative to |log x|, but never tighter than an absolute 4e-7.
        EXPECT_NEAR(wideLog10(x), std::log10(x), 4e-7f * std::max(1.0f, std::fabs(std::log10(x)))) << x;
        EXPECT_NEAR(wideLog(x), std::log(x), 4e-7f * std::max(1.0f, std::fabs(std::log(x)))) << x;
    }
    for (float x = -80.0f; x < 80.0f; x += 0.731f)
        EXPECT_NEAR(wideExp(x), std::exp(x), 4e-7f * std::exp(x)) << x;
}

// The four-wide forms serve the leading multiple of four of an aligned
// evaluation; the remaining elements and unaligned views use the platform's.
TEST(ExpressionTest, EvaluationPathDependsOnPositionAndAlignment)
{
    GrelmVector<float> x(6);
    for (int i = 0; i < 6; ++i)
        x[i] = 3.3f + static_cast<float>(i) * 7.7f;
    GrelmVector<float> out;
    out = log10(x);
    // Exact equality shows which routine produced each element.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], grelm::vec_fun::wideLog10(x[i])) << i;
    for (int i = 4; i < 6; ++i)
        EXPECT_EQ(out[i], std::log10(x[i])) << i;

    // The view starts one float past the store's start, so even its four elements go through
    // std::exp.
    VectorRange<float> shifted(x.data() + 1, 4);
    GrelmVector<float> viaView;
    viaView = exp(shifted * 0.1f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(viaView[i], std::exp(x[i + 1] * 0.1f)) << i;
}

TEST(ExpressionTest, PrintedForms)
{
    auto row = vec<float>({1, 2, 3});
    std::ostringstream a;
    print_all_elements(a, row);
    // The format is a "rows x cols" line followed by the elements, comma-separated for a row and
    // ";\n"-separated for a column.
    EXPECT_EQ(a.str(), "1x3\n[1, 2, 3]\n");
    std::ostringstream b;
    print_all_elements(b, vec<float>({1, 2, 3}, true));
    EXPECT_EQ(b.str(), "3x1\n[1;\n2;\n3]\n");
    // Two initialisers in a capacity-3 GrelmVectorAR give size 2.
    GrelmVectorAR<int, 3> ar = {4, 5};
    std::ostringstream c;
    print_all_elements(c, ar);
    EXPECT_EQ(c.str(), "1x2\n[4, 5]\n");
    auto text = vec<float>({'h', 0, 'i' + 256.7f});
    text.setText(true);
    std::ostringstream d;
    print_all_elements(d, text);
    // A text vector prints its characters with no shape line. The 0 prints as a space and 'i' +
    // 256.7 prints as 'i'.
    EXPECT_EQ(d.str(), "h i");
}

TEST(ExpressionTest, ClassDescriptionTexts)
{
    // A description built from a string stores it as text: size 6, row orientation, text flag set.
    GrelmClassDesc<float, 10> single("single");
    EXPECT_EQ(single.text(), "single");
    EXPECT_EQ(single.size(), 6);
    EXPECT_TRUE(single.isText());
    EXPECT_FALSE(single.isColumn());
    // Surrounding single quotes are stripped.
    EXPECT_EQ((GrelmClassDesc<float, 10>("'abc'").text()), "abc");
    try {
        GrelmClassDesc<float, 10> refused("  [1 2]");
        FAIL();
    } catch (grelm::error const& e) {
        // Text starting with [ after leading spaces is refused. rfind at position 0 checks only
        // the message prefix.
        EXPECT_EQ(std::string(e.what()).rfind("grelm error: Grelm::string assignments starting with [ needs", 0), 0u);
    }
}

} // namespace
