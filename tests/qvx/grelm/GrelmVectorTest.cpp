/*
 * Tests the dense vectors GrelmVector, whose copies share a reference-counted store, and
 * GrelmVectorDC, whose copies are deep, through one typed suite. Further tests cover copying,
 * nested vectors, range and slice views, Slice counting and the fixed-capacity GrelmVectorAR. Each
 * vector carries a column flag and a text flag besides its elements. ref() makes vectors share a
 * store, and use_count reports the sharers. Resizing, reinitialising or changing size through
 * assignment detaches a shared vector, while a same-size assignment writes through to all sharers.
 */
#include "grelm/GrelmVector.h"

#include <gtest/gtest.h>

#include <vector>

#include "grelm/Expression.h"
#include "grelm/GrelmVectorAR.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/basic_ops.h"

namespace {

using grelm::Container::GrelmVector;
using grelm::Container::GrelmVectorAR;
using grelm::Container::GrelmVectorDC;
using grelm::grelm_indices::Range;
using grelm::grelm_indices::Slice;

template <class V>
V makeVec(std::vector<float> const& values, bool column = false)
{
    // The vector is sized first so element writes stay in bounds; orientation is set last.
    V v(static_cast<int>(values.size()));
    for (int i = 0; i < v.size(); ++i)
        v[i] = values[i];
    v.setColumn(column);
    return v;
}

template <class V>
std::vector<float> elems(V const& v)
{
    return std::vector<float>(v.begin(), v.end());
}

template <class V>
class DenseVectorTest : public ::testing::Test {};
using DenseVectors = ::testing::Types<GrelmVector<float>, GrelmVectorDC<float>>;
TYPED_TEST_SUITE(DenseVectorTest, DenseVectors);

TYPED_TEST(DenseVectorTest, NewVectorIsAnEmptyRow)
{
    TypeParam v;
    EXPECT_EQ(v.size(), 0);
    EXPECT_EQ(v.data(), nullptr);
    EXPECT_FALSE(v.isColumn());
    EXPECT_FALSE(v.isText());
    EXPECT_EQ(v.use_count(), 1);
    // A 0 x 0 shape leaves the store null but sets the column flag.
    grelm::basic_ops::zeros(0, 0, v);
    EXPECT_EQ(v.size(), 0);
    EXPECT_EQ(v.data(), nullptr);
    EXPECT_TRUE(v.isColumn());
}

TYPED_TEST(DenseVectorTest, AdjustSizeTakesOneDimensionalShapes)
{
    struct Case {
        int rows, cols;
        bool startColumn;
        int size;
        bool column;
    } const cases[] = {
        {1, 5, true, 5, false},
        {5, 1, false, 5, true},
        {1, 1, true, 1, true},
        {1, 1, false, 1, false},
        {0, 3, false, 0, false},
    };
    // Rules by case: 1 x N gives a row, N x 1 a column, and 1 x 1 keeps the starting orientation.
    // 0 x 3 gives an empty row with no store.
    for (Case const& c : cases) {
        TypeParam v;
        v.setColumn(c.startColumn);
        v.try_to_adjust_size(c.rows, c.cols);
        EXPECT_EQ(v.size(), c.size);
        EXPECT_EQ(v.isColumn(), c.column);
        for (float x : elems(v))
            EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(v.data() == nullptr, c.size == 0);
    }
}

TYPED_TEST(DenseVectorTest, AdjustSizeRefusesTwoDimensionalShapes)
{
    auto v = makeVec<TypeParam>({1, 2, 3});
    // The expected message text differs between the two types.
    int const line = std::is_same_v<TypeParam, GrelmVector<float>> ? 1020 : 1743;
    try {
        v.try_to_adjust_size(2, 3);
        FAIL();
    } catch (grelm::error const& e) {
        EXPECT_EQ(std::string(e.what()),
                  "grelm error: in file grelm_dense_vector " + std::to_string(line) + "\n2d resize of vector requested.");
    }
    // A refused resize leaves the elements and orientation as they were.
    EXPECT_EQ(elems(v), (std::vector<float>{1, 2, 3}));
    EXPECT_FALSE(v.isColumn());
}

TYPED_TEST(DenseVectorTest, ResizeKeepsPrefixAndZeroFills)
{
    auto v = makeVec<TypeParam>({1, 2, 3});
    // Growth zero-fills and shrinking drops the tail. The fill value 7 reaches only the new slots,
    // and resizing to 0 frees the store.
    v.resize(5);
    EXPECT_EQ(elems(v), (std::vector<float>{1, 2, 3, 0, 0}));
    v.resize(2);
    EXPECT_EQ(elems(v), (std::vector<float>{1, 2}));
    v.resize(4, 7.0f);
    EXPECT_EQ(elems(v), (std::vector<float>{1, 2, 7, 7}));
    v.resize(0);
    EXPECT_EQ(v.data(), nullptr);
}

TYPED_TEST(DenseVectorTest, RefWithItselfKeepsStore)
{
    auto v = makeVec<TypeParam>({1, 2});
    float* before = v.data();
    // Referencing itself changes nothing: same store, count still 1.
    v.ref(v);
    EXPECT_EQ(v.data(), before);
    EXPECT_EQ(v.use_count(), 1);
    EXPECT_EQ(elems(v), (std::vector<float>{1, 2}));
}

TYPED_TEST(DenseVectorTest, SwapExchangesStoresAndFlags)
{
    auto a = makeVec<TypeParam>({1, 2, 3}, true);
    auto b = makeVec<TypeParam>({9});
    b.setText(true);
    // sharer raises a's count to 2. After the swap that count travels with the store to b.
    TypeParam sharer(a.size());
    sharer.ref(a);
    a.swap(b);
    EXPECT_EQ(elems(a), (std::vector<float>{9}));
    EXPECT_TRUE(a.isText());
    EXPECT_FALSE(a.isColumn());
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(elems(b), (std::vector<float>{1, 2, 3}));
    EXPECT_TRUE(b.isColumn());
    EXPECT_EQ(b.use_count(), 2);
}

TYPED_TEST(DenseVectorTest, ReinitDetachesAndKeepsFlags)
{
    auto a = makeVec<TypeParam>({1, 2, 3}, true);
    a.setText(true);
    TypeParam b;
    b.ref(a);
    // reinit gives a an empty, unshared state but keeps both flags. b becomes the sole owner of
    // the old elements.
    a.reinit();
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_TRUE(a.isColumn());
    EXPECT_TRUE(a.isText());
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(elems(b), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(b.use_count(), 1);
}

TYPED_TEST(DenseVectorTest, AssignmentCopiesElementsIntoSharedStore)
{
    auto target = makeVec<TypeParam>({0, 0, 0});
    TypeParam sharer;
    sharer.ref(target);
    auto source = makeVec<TypeParam>({4, 5, 6}, true);
    source.setText(true);
    // The flags are copied, and since both sizes are 3 the values go into the store target already
    // shares.
    target = source;
    EXPECT_TRUE(target.isColumn());
    EXPECT_TRUE(target.isText());
    // Same size: the store keeps its identity and the sharer sees the new values.
    EXPECT_EQ(elems(sharer), (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(target.use_count(), 2);
    // Only elements were copied, so later changes to source do not reach target.
    source[0] = 40;
    EXPECT_EQ(target[0], 4.0f);
}

// Growing a shared store used to leave the other sharers pointing into the
// released block; the resizing vector now takes a private copy instead.
TYPED_TEST(DenseVectorTest, ResizingSharedStoreLeavesSharersIntact)
{
    auto a = makeVec<TypeParam>({1, 2, 3});
    TypeParam b;
    b.ref(a);
    // Growing to 4096 while shared gives a a private store with its prefix kept, and drops both
    // counts to 1.
    a.resize(4096);
    EXPECT_EQ(a.size(), 4096);
    EXPECT_EQ(a[2], 3.0f);
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(b.use_count(), 1);
    EXPECT_EQ(elems(b), (std::vector<float>{1, 2, 3}));

    TypeParam c;
    c.ref(b);
    // A size change through assignment (1000 against 3) detaches c instead of writing into b's
    // store.
    c = makeVec<TypeParam>(std::vector<float>(1000, 5.0f));
    EXPECT_EQ(elems(b), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(c.size(), 1000);

    TypeParam d;
    d.ref(b);
    // d detaches on push_back. Later growth of d and zeros on b then stay independent.
    d.push_back(4);
    d.try_to_adjust_size(1, 9000);
    grelm::basic_ops::zeros(1, 9001, b);
    EXPECT_EQ(d.size(), 9000);
    EXPECT_EQ(d[3], 4.0f);
    EXPECT_EQ(b.size(), 9001);
}

TYPED_TEST(DenseVectorTest, ExpressionAssignmentSetsOrientation)
{
    auto x = makeVec<TypeParam>({1, 2, 3}, true);
    TypeParam y;
    y.setText(true);
    // Expression assignment takes its orientation from the expression and clears the text flag.
    y = x * 2.0f;
    EXPECT_TRUE(y.isColumn());
    EXPECT_FALSE(y.isText());
    EXPECT_EQ(elems(y), (std::vector<float>{2, 4, 6}));
    y = grelm::basic_ops::helper::Make_Row(x) + 1.0f;
    EXPECT_FALSE(y.isColumn());
    EXPECT_EQ(elems(y), (std::vector<float>{2, 3, 4}));
    // A 1 x 1 source leaves the orientation as it was.
    y.setColumn(true);
    y = Range<int>(5, 5) * 1.0f;
    EXPECT_TRUE(y.isColumn());
    EXPECT_EQ(elems(y), (std::vector<float>{5}));
}

TYPED_TEST(DenseVectorTest, TwoDimensionalExpressionIsRefused)
{
    auto x = makeVec<TypeParam>({1, 2});
    TypeParam y = makeVec<TypeParam>({7});
    // This builds a 2 x 2 no-op expression over x directly, to reach the refusal path.
    auto twoD = grelm::Expression::Expr<grelm::vec_fun::vec_noop, grelm::Expression::operand_t<TypeParam>>(
        grelm::vec_fun::vec_noop{}, grelm::Expression::operand(x), 2, 2);
    std::string const name = std::is_same_v<TypeParam, GrelmVector<float>> ? "GrelmVector" : "GrelmVectorDC";
    try {
        y = twoD;
        FAIL();
    } catch (grelm::error const& e) {
        EXPECT_EQ(std::string(e.what()), "grelm error: " + name +
                                             ":: adjustment of orientation failed for 2d argument object "
                                             "Vector<>::operator=(OBJS)\n");
    }
    // The failed assignment and the refused zeros(2, 2) both leave y's single element untouched.
    EXPECT_EQ(elems(y), (std::vector<float>{7}));
    EXPECT_THROW(grelm::basic_ops::zeros(2, 2, y), grelm::error);
    EXPECT_EQ(elems(y), (std::vector<float>{7}));
}

TEST(GrelmVectorTest, CopySharesTheStore)
{
    auto a = makeVec<GrelmVector<float>>({1, 2, 3});
    GrelmVector<float> b(a);
    EXPECT_EQ(a.use_count(), 2);
    b[1] = 20;
    EXPECT_EQ(a[1], 20.0f);
    EXPECT_EQ(a.data(), b.data());
}

TEST(GrelmVectorDCTest, CopyIsDeep)
{
    auto a = makeVec<GrelmVectorDC<float>>({1, 2, 3}, true);
    GrelmVectorDC<float> b(a);
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(b.use_count(), 1);
    EXPECT_TRUE(b.isColumn());
    b[1] = 20;
    EXPECT_EQ(a[1], 2.0f);
}

TEST(GrelmVectorTest, ResizingVectorOfVectorsGivesIndependentElements)
{
    GrelmVector<GrelmVector<float>> outer;
    // Each new inner vector starts empty and unshared, so writing one leaves the others alone.
    outer.resize(3);
    ASSERT_EQ(outer.size(), 3);
    for (auto& inner : outer) {
        EXPECT_EQ(inner.size(), 0);
        EXPECT_EQ(inner.use_count(), 1);
    }
    outer[0].resize(2, 1.0f);
    EXPECT_EQ(outer[1].size(), 0);
    // Elements moved by a reallocation keep their values.
    outer.resize(100);
    EXPECT_EQ(elems(outer[0]), (std::vector<float>{1, 1}));
    outer.resize(1);
    EXPECT_EQ(outer.size(), 1);

    GrelmVectorDC<GrelmVectorDC<double>> nested;
    nested.resize(2);
    nested[0].resize(3, 2.0);
    // A deep copy reaches into the inner vectors too.
    GrelmVectorDC<GrelmVectorDC<double>> copy(nested);
    copy[0][0] = 9.0;
    EXPECT_EQ(nested[0][0], 2.0);
}

TEST(GrelmVectorTest, ViewsReadAndWriteTheStore)
{
    auto v = makeVec<GrelmVector<float>>({0, 1, 2, 3, 4, 5});
    // Range<int>(1, 3) is a three-element view, and writes through it land in v.
    auto range = v(Range<int>(1, 3));
    EXPECT_EQ(range.size(), 3);
    range[0] = 10;
    EXPECT_EQ(v[1], 10.0f);
    // Slice(0, 2, 5) picks indices 0, 2 and 4. Assigning slice × 10 writes each element back in
    // place.
    auto slice = v(Slice(0, 2, 5));
    ASSERT_EQ(slice.size(), 3);
    EXPECT_EQ(slice[2], 4.0f);
    slice = slice * 10.0f;
    EXPECT_EQ(elems(v), (std::vector<float>{0, 10, 20, 3, 40, 5}));
}

TEST(GrelmIndicesTest, StridedIndexCounts)
{
    struct Case {
        int start, step, end, count, last;
    } const cases[] = {
        {0, 2, 5, 3, 4}, {5, -2, 0, 3, 1}, {0, 1, 0, 1, 0}, {0, -1, 3, 0, -1}, {3, 1, 0, 0, 2}, {2, 3, 11, 4, 11},
    };
    for (Case const& c : cases) {
        Slice s(c.start, c.step, c.end);
        EXPECT_EQ(s.count(), c.count) << c.start << ":" << c.step << ":" << c.end;
        // last() is checked only for non-empty slices.
        if (c.count) {
            EXPECT_EQ(s.last(), c.last);
        }
    }
    try {
        Slice(0, 0, 4);
        FAIL();
    } catch (grelm::error const& e) {
        EXPECT_STREQ(e.what(), "grelm error: Slice<INDEX>:: creating slice with offset 0 is not supported\n");
    }
}

TEST(GrelmVectorARTest, InlineStorageGrowsWithZeros)
{
    // The vector starts empty within its capacity of 3, and growth zero-fills. A copy keeps its
    // own inline storage, and growing past the capacity throws.
    GrelmVectorAR<double, 3> v;
    EXPECT_EQ(v.size(), 0);
    v.resize(2);
    v[0] = 5;
    v.resize(3);
    EXPECT_EQ(v[2], 0.0);
    GrelmVectorAR<double, 3> copy(v);
    EXPECT_EQ(copy.data(), &copy[0]);
    EXPECT_EQ(copy.size(), 3);
    EXPECT_EQ(copy[0], 5.0);
    EXPECT_THROW(v.resize(4), grelm::error);
}

} // namespace
