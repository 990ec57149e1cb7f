/*
 * Tests grelm::sig_proc: the rational filter filter_vec and filter against an external reference,
 * carrying state across chunks, normalisation by the leading denominator coefficient, a gain-only
 * path, argument checks, an FIR overload on complex and strided data, and polynomial division with
 * deconv. filter_vec writes into a caller's output and a state vector z of max(len a, len b) − 1
 * values. z must be passed on unchanged between chunks. filter returns a new vector instead.
 */
#include "grelm/Filters.h"

#include <gtest/gtest.h>

#include "GrelmTestVectors.h"

#include <vector>

#include "TestEnvironment.h"
#include "grelm/GrelmVectorAR.h"
#include "grelm/VectorSlice.h"

namespace {

using namespace grelm_test;
using namespace grelm::Container;
using grelm::grelm_cplx_class::cplx;
namespace sp = grelm::sig_proc;

std::vector<double> const kSignal = {1.0, -0.5, 0.25, 2.0, 0.0, -1.0, 0.75, 0.5};
// scipy.signal.lfilter([0.5, 0.25, -0.125], [2, -0.5, 0.25], kSignal)
std::vector<double> const kFiltered = {0.25,     0.0625,          -0.078125,         0.53515625,
                                       0.3779296875, -0.347412109375, -0.07159423828125, 0.3067779541015625};

TEST(FiltersTest, RationalFilterMatchesReference)
{
    auto const b = dvec({0.5, 0.25, -0.125});
    GrelmVectorAR<double, 3> a = {2.0, -0.5, 0.25};
    GrelmVector<double> z(2);
    GrelmVector<double> y(8);
    // A leading denominator coefficient of 2 means the filter must divide it out internally.
    sp::filter_vec(b, a, dvec(kSignal), z, y);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(y[i], kFiltered[i], 1e-15) << i;
    // The caller's coefficients are not normalised in place.
    EXPECT_EQ(a[0], 2.0);
    EXPECT_EQ(b[0], 0.5);
}

TEST(FiltersTest, PiecewiseFilteringEqualsOneCall)
{
    auto const b = dvec({0.5, 0.25, -0.125});
    GrelmVectorAR<double, 3> a = {2.0, -0.5, 0.25};
    GrelmVector<double> z(2);
    GrelmVector<double> first(3);
    GrelmVector<double> second(5);
    auto const x = dvec(kSignal);
    // The ranges include both ends: samples 0..2, then 3..7. Because z carries the delay line
    // across, each piece must equal the whole call bit for bit.
    sp::filter_vec(b, a, x(grelm::grelm_indices::Range<int>(0, 2)), z, first);
    sp::filter_vec(b, a, x(grelm::grelm_indices::Range<int>(3, 7)), z, second);
    auto const whole = sp::filter(b, a, x);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(first[i], whole[i]);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(second[i], whole[i + 3]);
}

TEST(FiltersTest, LeadingDenominatorNormalisation)
{
    auto const x = dvec({1, 0, 0, 0, 0});
    struct Case {
        double a0;
        bool normalised;
    } const cases[] = {{2.0, true}, {1.0 + 0x1p-52, false}, {1.0 + 0x1p-51, true}};
    for (Case const& c : cases) {
        auto const b = dvec({1.0, 0.5});
        GrelmVectorAR<double, 2> a = {c.a0, 0.5};
        auto const y = sp::filter(b, a, x);
        GrelmVectorAR<double, 2> unit = {1.0, 0.5 / c.a0};
        // pre divides b and a by a0 beforehand, giving the normalised output. asIs uses the
        // coefficients with a0 set to 1.
        auto const pre = sp::filter(dvec({1.0 / c.a0, 0.5 / c.a0}), unit, x);
        GrelmVectorAR<double, 2> raw = {1.0, 0.5};
        auto const asIs = sp::filter(b, raw, x);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(y[i], c.normalised ? pre[i] : asIs[i]) << c.a0 << " at " << i;
    }
}

TEST(FiltersTest, PlainGainResizesAndTakesOrientation)
{
    auto x = dvec({1, 2, 3});
    x.setColumn(true);
    GrelmVectorAR<double, 2> a = {1.0};
    GrelmVector<double> z;
    GrelmVector<double> y(5, -1.0);
    // With a = {1} the state needs 0 values, so an empty z is accepted. y shrinks from 5 to 3,
    // takes x's column orientation, and holds 2x.
    sp::filter_vec(dvec({2}), a, x, z, y);
    EXPECT_EQ(y.size(), 3);
    EXPECT_TRUE(y.isColumn());
    EXPECT_EQ(std::vector<double>(y.begin(), y.end()), (std::vector<double>{2, 4, 6}));
}

TEST(FiltersTest, ShortOutputIsRefusedBeforeAnythingChanges)
{
    auto const b = dvec({0.5, 0.25});
    GrelmVectorAR<double, 2> a = {1.0, 0.5};
    GrelmVector<double> z(1, 3.0);
    GrelmVector<double> y(2);
    // The stderr capture checks the diagnostic that is printed before the throw.
    testing_support::CaptureStderr err;
    try {
        sp::filter_vec(b, a, dvec({1, 2, 3}), z, y);
        FAIL();
    } catch (grelm::error const& e) {
        EXPECT_STREQ(e.what(), "grelm error: ERROR:: output vector size too small \n");
    }
    EXPECT_EQ(err.text(), "filter_vec:: input size 3 does not fit in output container of size 2 \n");
    // z still holds 3.0, so the size check runs before the state is touched.
    EXPECT_EQ(z[0], 3.0);
}

// The state vector's length and non-empty coefficients are checked before the
// per-sample loop reads or writes past them.
TEST(FiltersTest, MisshapenStateOrCoefficientsAreRefused)
{
    auto const x = dvec({1, 2});
    GrelmVector<double> y(2);
    GrelmVectorAR<double, 3> a3 = {1.0, 0.5, 0.25};
    GrelmVector<double> shortState(1);
    // The refused inputs are: one state value where two are needed, an empty state, an empty a,
    // and an empty b.
    EXPECT_THROW(sp::filter_vec(dvec({1, 1}), a3, x, shortState, y), grelm::error);
    GrelmVector<double> noState;
    EXPECT_THROW(sp::filter_vec(dvec({1, 1}), a3, x, noState, y), grelm::error);
    GrelmVectorAR<double, 3> none;
    GrelmVector<double> state(1);
    EXPECT_THROW(sp::filter_vec(dvec({1, 1}), none, x, state, y), grelm::error);
    EXPECT_THROW(sp::filter_vec(GrelmVector<double>(), a3, x, state, y), grelm::error);

    GrelmVector<float> fir(3, 1.0f);
    GrelmVector<cplx<float>> firState(1);
    GrelmVector<cplx<float>> in(2);
    GrelmVector<cplx<float>> out(2);
    try {
        // The FIR overload takes real taps with complex data. Three taps need two state values.
        sp::filter_vec(fir, in, firState, out);
        FAIL();
    } catch (grelm::error const& e) {
        EXPECT_STREQ(e.what(), "grelm error: filter_vec:: state vector holds 1 elements where the filter needs 2 \n");
    }
    EXPECT_THROW(sp::filter_vec(GrelmVector<float>(), in, firState, out), grelm::error);
}

TEST(FiltersTest, ComplexFirMatchesReferenceAndFiltersConjugates)
{
    GrelmVector<float> b(3);
    b[0] = 0.5f;
    b[1] = -0.25f;
    b[2] = 0.125f;
    std::vector<cplx<float>> const xs = {{1, 2}, {-0.5f, 0}, {0.25f, -1}, {2, 0.5f}, {0, -1}};
    // scipy.signal.lfilter(b, [1], xs) in single precision
    std::vector<cplx<float>> const ref = {{0.5f, 1}, {-0.5f, -0.5f}, {0.375f, -0.25f}, {0.875f, 0.5f}, {-0.46875f, -0.75f}};
    GrelmVector<cplx<float>> x(5);
    for (int i = 0; i < 5; ++i)
        x[i] = xs[i];
    GrelmVector<cplx<float>> z(2);
    GrelmVector<cplx<float>> y(5);
    sp::filter_vec(b, x, z, y);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(y[i], ref[i]) << i;

    // Strided view in, strided view out, conjugated input.
    std::vector<cplx<float>> interleaved(10);
    for (int i = 0; i < 5; ++i)
        interleaved[2 * i] = xs[i];
    // The slice covers 5 elements with stride 2, so it reads the even slots of interleaved.
    VectorSlice<cplx<float>> in(interleaved.data(), 5, 2);
    std::vector<cplx<float>> outStore(10);
    VectorSlice<cplx<float>> out(outStore.data() + 1, 5, 2);
    GrelmVector<cplx<float>> z2(2);
    // The output slice fills the odd slots from index 1. Because the taps are real, filtering
    // conj(in) gives the conjugate of the reference.
    sp::filter_vec(b, conj(in), z2, out);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(outStore[2 * i + 1], grelm::grelm_cplx_class::conj(ref[i])) << i;
}

TEST(FiltersTest, PolynomialDivision)
{
    GrelmVectorAR<double, 2> divisor = {1, -1};
    GrelmVector<double> q(7, 9.0);
    // (x² − 1)/(x − 1) = x + 1. q is resized from 7 to 2 and made a row.
    sp::deconv(dvec({1, 0, -1}), divisor, q);
    EXPECT_EQ(std::vector<double>(q.begin(), q.end()), (std::vector<double>{1, 1}));
    EXPECT_FALSE(q.isColumn());

    GrelmVectorAR<double, 3> longer = {1, 2, 3};
    GrelmVector<double> kept(4, 9.0);
    // When the divisor is longer than the dividend, kept keeps its size of 4 and is zero-filled.
    sp::deconv(dvec({1, 2}), longer, kept);
    EXPECT_EQ(std::vector<double>(kept.begin(), kept.end()), (std::vector<double>{0, 0, 0, 0}));

    // (2x^2 + 3x + 1) / (2x + 1) = x + 1
    GrelmVectorAR<double, 2> scaled = {2, 1};
    // The leading divisor coefficient 2 is divided out, giving quotient 1, 1.
    sp::deconv(dvec({2, 3, 1}), scaled, q);
    EXPECT_EQ(std::vector<double>(q.begin(), q.end()), (std::vector<double>{1, 1}));
}

} // namespace
