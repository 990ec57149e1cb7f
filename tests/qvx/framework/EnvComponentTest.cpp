/*
 * Tests the envelope component template in its amplitude (false) and phase (true) forms. It covers
 * assignment from vectors, strided slices and expressions, the check on the energy normalisation
 * factor, and adding or removing content bits together with the matching combination of values. It
 * also covers the floored difference of two log components and the static amplitude scaling. Most
 * tests build a component through the amp helper, call addComponent or remComponent, and compare
 * values, mCont and the log flag. Failures go through expectEnvError, which needs a QVXError whose
 * message matches in full.
 */
#include "framework/EnvComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fft/EnvScalingBase.h"
#include "grelm/QVXError.h"
#include "grelm/SpectralUtilities.h"

namespace {

using namespace qvx_2_99_94;
using grelm::Container::GrelmVectorDC;
using grelm::Container::VectorSlice;
using Amp = EnvComponent<float, false>;
using Pha = EnvComponent<float, true>;

// Copies a std::vector into a GrelmVectorDC of the same length and then sets its orientation; the
// default is a row vector, which the amp helper and most expectations rely on.
GrelmVectorDC<float> vec(std::vector<float> const& v, bool column = false)
{
    GrelmVectorDC<float> out(static_cast<int>(v.size()));
    for (int i = 0; i < out.size(); ++i)
        out[i] = v[i];
    out.setColumn(column);
    return out;
}

// Flattens a vector into a std::vector so that whole contents compare with EXPECT_EQ, whatever the
// orientation.
std::vector<float> elems(GrelmVectorDC<float> const& v) { return {v.begin(), v.end()}; }

// The whole failure: type 48, code -1 and the text.
template <class F>
void expectEnvError(F&& f, std::string const& text)
{
    // A normal return from f fails the test; an exception other than QVXError is not caught here
    // and reaches gtest.
    try {
        f();
        ADD_FAILURE() << "nothing thrown, expected " << text;
    } catch (QVXError const& e) {
        EXPECT_EQ(e.getType(), 48);
        EXPECT_EQ(e.getCode(), -1);
        EXPECT_EQ(std::string(e.what()), text);
    }
}

// Messages must match exactly, including the space before the newline in the add message; the
// amplitude and phase forms spell their template prefix differently.
std::string const kAmpAdd = "EnvComponent<IS_PHASE==false>::addComponent:: cannot add component that exists already \n";
std::string const kAmpRem = "EnvComponent<IS_PHASE==false>::remComponent:: cannot remove component that is not present\n";

// Builds a row-vector amplitude component with the given content bits and log flag, using the
// factor 0.5, which assignComponent accepts.
Amp amp(std::vector<float> const& v, int cont, bool isLog)
{
    Amp a;
    a.assignComponent(vec(v), cont, isLog, 0.5f);
    return a;
}

TEST(EnvComponentTest, NewComponentIsEmpty)
{
    Amp a;
    EXPECT_EQ(a.values.size(), 0);
    // A default component holds no storage at all, not just zero elements.
    EXPECT_EQ(a.values.data(), nullptr);
    EXPECT_EQ(a.mCont, 0);
    EXPECT_FALSE(a.mIsLog);
    EXPECT_EQ(a.enerNormFact, 0.0f);
    Pha p;
    EXPECT_EQ(p.mCont, 0);
}

TEST(EnvComponentTest, AssignTakesShapeOfEverySource)
{
    Amp a;
    a.assignComponent(vec({1, 2, 3}, true), 15);
    EXPECT_TRUE(a.values.isColumn());
    EXPECT_EQ(elems(a.values), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(a.mCont, 15);

    // A slice of stride 2 copies every second value and passes its flags.
    std::vector<float> pairs{1, 10, 2, 20, 3, 30, 4, 40};
    // Starting at pairs[1] with stride 2 over four elements picks 10, 20, 30, 40; the slice's row
    // flag replaces the column orientation left by the previous assignment.
    a.assignComponent(VectorSlice<float>(pairs.data() + 1, 4, 2, false), 5);
    EXPECT_FALSE(a.values.isColumn());
    EXPECT_EQ(elems(a.values), (std::vector<float>{10, 20, 30, 40}));
    EXPECT_EQ(a.mCont, 5);

    struct Case {
        int rows;
        int cols;
        bool column;
    };
    // A 4x1 expression gives a column, while 1x3 and 1x1 give rows; the double constant 2.5 is
    // stored as float.
    for (Case c : {Case{4, 1, true}, Case{1, 3, false}, Case{1, 1, false}}) {
        a.assignComponent(grelm::Expression::constant(2.5, c.rows, c.cols), 4);
        EXPECT_EQ(a.values.size(), c.rows * c.cols);
        EXPECT_EQ(a.values.isColumn(), c.column) << c.rows << "x" << c.cols;
        for (float v : elems(a.values))
            EXPECT_EQ(v, 2.5f);
    }
    // A single element keeps the orientation it had.
    a.values.setColumn(true);
    a.assignComponent(grelm::Expression::constant(1.0f, 1, 1), 4);
    EXPECT_TRUE(a.values.isColumn());

    // An empty 0x1 expression releases the storage rather than keeping an empty buffer.
    a.assignComponent(grelm::Expression::constant(0.0f, 0, 1), 0);
    EXPECT_EQ(a.values.data(), nullptr);

    // A 2x2 matrix is neither a row nor a column and is refused with grelm::error rather than
    // QVXError.
    EXPECT_THROW(a.assignComponent(grelm::Expression::constant(1.0f, 2, 2), 4), grelm::error);
}

TEST(EnvComponentTest, GrowingKeepsStorageAndAppendsZeros)
{
    Amp a;
    a.assignComponent(vec({1, 2, 3, 4}), 15);
    // Capacity is read after a four-element assignment so that the shorter reassignment can be
    // shown to reuse that buffer.
    int const capacity = a.values.capacity();
    a.assignComponent(vec({5, 6}), 15);
    EXPECT_EQ(a.values.capacity(), capacity);
    EXPECT_EQ(elems(a.values), (std::vector<float>{5, 6}));
}

TEST(EnvComponentTest, FactorMustMarkANormalisedSpectrum)
{
    // 1.0f + 1e-8f evaluates to exactly 1.0f, so it repeats the refusal of 1; 0.99999994f is the
    // float just below 1 and is refused, while the float just above 1 is accepted below.
    for (float refused : {1.0f, -1.0f, 0.0f, 1.0f + 1e-8f, 1e-8f, 0.99999994f}) {
        Amp a;
        // A non-default starting factor shows that a refused value leaves the previous factor in
        // place.
        a.enerNormFact = 3.0f;
        expectEnvError([&] { a.assignComponent(vec({1, 2}), 15, true, refused); },
                       "EnvComponent<IS_PHASE==false>::assignComponent::enerNormFact not initialized");
        // Everything but the factor has been replaced.
        EXPECT_EQ(elems(a.values), (std::vector<float>{1, 2}));
        EXPECT_EQ(a.mCont, 15);
        EXPECT_TRUE(a.mIsLog);
        EXPECT_EQ(a.enerNormFact, 3.0f) << refused;
    }
    // Accepted values include the float just above 1 and float epsilon, and each is stored
    // unchanged.
    for (float stored : {0.5f, 2.0f, 1.0000001f, 1.1920929e-07f}) {
        Amp a;
        a.assignComponent(vec({1}), 15, false, stored);
        EXPECT_EQ(a.enerNormFact, stored);
    }
}

TEST(EnvComponentTest, CopyKeepsTargetRepresentationAndFactor)
{
    Amp src = amp({1, 2, 3}, 10, true);
    src.enerNormFact = 4.0f;
    Amp dst;
    dst.assignComponent(vec({9}, true), 15, false, 2.0f);
    // Assignment takes values, row orientation and mCont from src, but the target keeps its own
    // log flag (false) and factor (2.0) instead of src's true and 4.0.
    dst = src;
    EXPECT_EQ(elems(dst.values), (std::vector<float>{1, 2, 3}));
    EXPECT_FALSE(dst.values.isColumn());
    EXPECT_EQ(dst.mCont, 10);
    EXPECT_FALSE(dst.mIsLog);
    EXPECT_EQ(dst.enerNormFact, 2.0f);
}

TEST(EnvComponentTest, AddingToEmptyCopiesAndExistingPartIsRefused)
{
    Amp a;
    // Adding to an empty component (mCont 0) copies the source and takes its bits.
    a.addComponent(vec({1, 2}), 4);
    EXPECT_EQ(a.mCont, 4);
    EXPECT_EQ(elems(a.values), (std::vector<float>{1, 2}));
    // Any bit overlap is refused: 4 repeats the stored bit and 5 contains it; values and bits stay
    // as they were.
    expectEnvError([&] { a.addComponent(vec({5, 5}), 4); }, kAmpAdd);
    expectEnvError([&] { a.addComponent(vec({5, 5}), 5); }, kAmpAdd);
    EXPECT_EQ(a.mCont, 4);
    EXPECT_EQ(elems(a.values), (std::vector<float>{1, 2}));

    Pha p;
    // The phase form follows the same bit rule: 1 overlaps 11, while 4 is new and gives 15, with
    // the values summed, 0.5 + 0.25.
    p.addComponent(vec({0.5f}), 11);
    expectEnvError([&] { p.addComponent(vec({1}), 1); },
                   "EnvComponent<true>::addComponent:: cannot add component that exists already \n");
    p.addComponent(vec({0.25f}), 4);
    EXPECT_EQ(p.mCont, 15);
    EXPECT_EQ(p.values[0], 0.75f);
}

TEST(EnvComponentTest, SourceCombinesInTheComponentsRepresentation)
{
    // The same source multiplies a linear component and adds to a log one.
    Amp lin = amp({2, 3}, 10, false);
    Amp lg = amp({2, 3}, 10, true);
    // Bits 10 and 5 do not overlap, so both adds succeed and give 15; the linear result is 2*4 and
    // 3*5, the log result 2+4 and 3+5.
    lin.addComponent(vec({4, 5}), 5);
    lg.addComponent(vec({4, 5}), 5);
    EXPECT_EQ(elems(lin.values), (std::vector<float>{8, 15}));
    EXPECT_EQ(elems(lg.values), (std::vector<float>{6, 8}));
    EXPECT_EQ(lin.mCont, 15);

    // Only the component's own length is written; longer sources are cut.
    Amp shortOne = amp({1, 1}, 10, true);
    // Only the first two source values, 1 and 2, are added to the two ones.
    shortOne.addComponent(vec({1, 2, 3, 4}), 1);
    EXPECT_EQ(elems(shortOne.values), (std::vector<float>{2, 3}));

    // A scalar repeated, then an integer range, stopping at the component's end.
    Amp rad = amp({0, 0, 0, 0, 0}, 11, true);
    using grelm::grelm_indices::Range;
    // The concatenation yields -1.5 twice and then the range values from 3 upward; added to five
    // zeros in log form, only the first five reach the component.
    rad.addComponent(grelm::Expression::horzcat(grelm::Expression::constant(-1.5f, 1, 2), Range<int>(3, 10)), 4);
    EXPECT_EQ(elems(rad.values), (std::vector<float>{-1.5f, -1.5f, 3, 4, 5}));
}

TEST(EnvComponentTest, ComponentArgumentsConvertBetweenRepresentations)
{
    struct Case {
        bool selfLog;
        bool otherLog;
        float added;  // this value (2 or ln 2) combined with the other (e or 1)
        float removed;
    };
    float const e = std::exp(1.0f);
    // A log self adds or subtracts the other's log value, so a linear e becomes 1 first; a linear
    // self multiplies or divides by the linear value, so a log 1 becomes e first. Each self form
    // therefore expects the same result for both forms of other.
    Case const cases[] = {
        {true, true, 2.0f + 1.0f, 2.0f - 1.0f},
        {false, false, 2.0f * e, 2.0f / e},
        {true, false, 2.0f + 1.0f, 2.0f - 1.0f},
        {false, true, 2.0f * e, 2.0f / e},
    };
    for (Case const& c : cases) {
        Amp self = amp({2, 2, 2, 2, 2}, 10, c.selfLog);
        Amp other = amp(std::vector<float>(5, c.otherLog ? 1.0f : e), 5, c.otherLog);
        Amp added = self;
        // The log flag is set explicitly rather than relying on the copy to carry it, since
        // assignment above is shown not to.
        added.mIsLog = c.selfLog;
        added.addComponent(other);
        Amp removed = self;
        removed.mIsLog = c.selfLog;
        // Removal needs every bit of other (5) to be present; starting from 15 leaves 10.
        removed.mCont = 15;
        removed.remComponent(other, "test");
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(added.values[i], c.added, 2e-6f) << c.selfLog << c.otherLog << " at " << i;
            EXPECT_NEAR(removed.values[i], c.removed, 2e-6f) << c.selfLog << c.otherLog << " at " << i;
        }
        EXPECT_EQ(added.mCont, 15);
        EXPECT_EQ(removed.mCont, 10);
    }
}

TEST(EnvComponentTest, RemovalNeedsEveryBit)
{
    Amp a = amp({6, 6}, 15, false);
    // Removing bits 5 from 15 divides the linear values, 6/2 and 6/3.
    a.remComponent(vec({2, 3}), 5, "step");
    EXPECT_EQ(a.mCont, 10);
    EXPECT_EQ(elems(a.values), (std::vector<float>{3, 2}));
    // The second removal fails because bit 1 of 5 is no longer present in 10.
    expectEnvError([&] { a.remComponent(vec({2, 3}), 5, "step"); }, kAmpRem);

    // Bit 4 present, bit 1 absent: refused, nothing changed.
    Amp rad = amp({6, 6}, 4, true);
    expectEnvError([&] { rad.remComponent(vec({1, 1}), 5, "step"); }, kAmpRem);
    EXPECT_EQ(rad.mCont, 4);
    EXPECT_EQ(elems(rad.values), (std::vector<float>{6, 6}));

    // A neutral source (content 0) changes no bits; exp(0) divides by one.
    Amp lin = amp({6, 7, 8, 9, 10, 11}, 15, false);
    Amp neutral = amp(std::vector<float>(6, 0.0f), 0, true);
    lin.remComponent(neutral, "neutral");
    EXPECT_EQ(lin.mCont, 15);
    EXPECT_EQ(elems(lin.values), (std::vector<float>{6, 7, 8, 9, 10, 11}));

    Pha p;
    p.assignComponent(vec({1, 2}), 11);
    // Phase values subtract, 1-0.5 and 2-0.5; removing bit 1 from 11 leaves 10, so bit 4 is then
    // absent.
    p.remComponent(vec({0.5f, 0.5f}), 1, "phase");
    EXPECT_EQ(elems(p.values), (std::vector<float>{0.5f, 1.5f}));
    expectEnvError([&] { p.remComponent(vec({0, 0}), 4, "phase"); },
                   "EnvComponent<IS_PHASE==true>::remComponent:: cannot remove component that is not present\n");
}

TEST(EnvComponentTest, DifferenceIsFloored)
{
    float const inf = std::numeric_limits<float>::infinity();
    float const lowest = std::numeric_limits<float>::lowest();
    Amp a = amp({1, -inf, 0}, 15, true);
    Amp b = amp({0.5f, 2, -inf}, 15, true);
    b.values.setColumn(true);
    Amp d;
    // The result is a column like b, keeps b's bits and takes the factor passed here.
    d.assignComponent(a - b, b.mCont, b.mIsLog, 2.0f);
    EXPECT_TRUE(d.values.isColumn());
    ASSERT_EQ(d.values.size(), 3);
    // 1 - 0.5 stays exact; -inf on either side still gives a finite result, lowest - 2.0f for the
    // first and -lowest for the second.
    EXPECT_EQ(d.values[0], 0.5f);
    EXPECT_EQ(d.values[1], lowest - 2.0f);
    EXPECT_TRUE(std::isfinite(d.values[1]));
    EXPECT_EQ(d.values[2], -lowest);
    EXPECT_EQ(d.mCont, 15);
    EXPECT_EQ(d.enerNormFact, 2.0f);

    // In place, as the processor turns its envelope into the correction.
    b.values.setColumn(false);
    // Assigning a - b into b itself must read b's old values before overwriting them: the first
    // element still comes out 0.5.
    b.assignComponent(a - b, b.mCont, true, 2.0f);
    EXPECT_EQ(b.values[0], 0.5f);
}

TEST(EnvComponentTest, DifferenceChecksContentThenRepresentation)
{
    Amp lg = amp({1}, 15, true);
    Amp lin = amp({1}, 15, false);
    Amp other = amp({1}, 10, true);
    std::string const noMatch = "EnvComponent::remComponent:: cannot subtract envelope components that do not match\n";
    std::string const notLog = "operator-(const EnvComponent&, const EnvComponent&) can only be applied to amplitude "
                               "components in log representation\n";
    // Both operands must be log: either order of a log and a linear component with equal bits
    // gives the representation message.
    expectEnvError([&] { (void)(lg - lin); }, notLog);
    expectEnvError([&] { (void)(lin - lg); }, notLog);
    expectEnvError([&] { (void)(lg - other); }, noMatch);
    Amp linOther = amp({1}, 10, false);
    // Two linear components with different bits give the matching message, not the log one, so the
    // content bits are compared before the representation.
    expectEnvError([&] { (void)(lin - linOther); }, noMatch);
}

// Linear values become floored logs; the scaling then works on the logs in place.
TEST(EnvComponentTest, ScaleAmpEnvTakesLogsThenScales)
{
    qvx_internal::EnvScalingBase base;
    base.mNumBins = 4;
    base.mMeanMode = MeanEnv_LogAmp;
    float const e = std::exp(1.0f);
    float linear[4] = {1.0f, e, e * e, 1.0f};
    // The logs 0, 1, 2, 0 each become 1 + 0.5 * (x - 1), which gives 0.5, 1, 1.5 and 0.5.
    Amp::scaleAmpEnv(&base, linear, 4, false, 0.5, 1.0);
    // Mean log level 1: half the contrast around it.
    EXPECT_NEAR(linear[0], 0.5f, 1e-6);
    EXPECT_NEAR(linear[1], 1.0f, 1e-6);
    EXPECT_NEAR(linear[2], 1.5f, 1e-6);
    EXPECT_NEAR(linear[3], 0.5f, 1e-6);

    float logs[4] = {0.0f, -3.0f, 2.0f, 0.0f};
    // With factor 1.0, input that is already in log form comes back unchanged.
    Amp::scaleAmpEnv(&base, logs, 4, true, 1.0, 1.0);
    EXPECT_EQ(elems(vec({logs[0], logs[1], logs[2], logs[3]})), (std::vector<float>{0.0f, -3.0f, 2.0f, 0.0f}));

    float silent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Zero linear amplitudes are floored to cEnvMin before the log is taken, so none becomes -inf.
    Amp::scaleAmpEnv(&base, silent, 4, false, 1.0, 1.0);
    EXPECT_EQ(silent[1], std::log(cEnvMin));
    // A length of 3 against the base's 4 bins throws QVXError.
    EXPECT_THROW(Amp::scaleAmpEnv(&base, silent, 3, true, 1.0, 1.0), QVXError);
}

} // namespace
