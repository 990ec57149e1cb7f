/*
 * Tests GrelmMatrix, a column-major dense matrix whose copies share one reference-counted store,
 * and GrelmMatrixDC, whose copies are deep. Covered are construction, resize keeping the top-left
 * block and filling new cells, reserve letting columns grow without moving the store, and
 * assignment giving the target its own store.
 */
#include "grelm/GrelmMatrix.h"

#include <gtest/gtest.h>

#include "grelm/GrelmMatrixDC.h"

namespace {

using grelm::Container::GrelmMatrix;
using grelm::Container::GrelmMatrixDC;

// Fills element (r, c) with 10 r + c + 1 so that every value tells its place.
template <class M>
void number(M& m)
{
    // The fill goes column by column, and each value tells its own (r, c).
    for (int c = 0; c < m.cols(); ++c)
        for (int r = 0; r < m.rows(); ++r)
            m(r, c) = static_cast<float>(10 * r + c + 1);
}

TEST(GrelmMatrixTest, NewMatrixIsEmptyWithOneColumn)
{
    GrelmMatrix<float> m;
    EXPECT_EQ(m.rows(), 0);
    EXPECT_EQ(m.cols(), 1);
    EXPECT_EQ(m.data(), nullptr);
    GrelmMatrix<double> filled(2, 3, 1.5);
    EXPECT_EQ(filled.size(), 6);
    EXPECT_EQ(filled(1, 2), 1.5);
    // Element (r, c) sits at data() + r + c × rows, so (1, 2) in a 2-row matrix is at offset 5.
    EXPECT_EQ(&filled(1, 2), filled.data() + 1 + 2 * 2);
}

TEST(GrelmMatrixTest, ResizeKeepsTopLeftBlock)
{
    struct Case {
        int r0, c0, r, c;
    } const cases[] = {{2, 2, 3, 3}, {3, 2, 2, 2}, {2, 3, 4, 1}, {3, 3, 1, 4}, {2, 2, 2, 2}, {4, 4, 0, 0}};
    for (Case const& k : cases) {
        GrelmMatrix<float> m(k.r0, k.c0, 0.0f);
        number(m);
        m.resize(k.r, k.c, -1.0f);
        ASSERT_EQ(m.rows(), k.r);
        ASSERT_EQ(m.cols(), k.c);
        for (int c = 0; c < k.c; ++c)
            for (int r = 0; r < k.r; ++r) {
                // Cells inside both the old and new shapes keep their numbers; all others take the
                // fill value −1.
                float const expected = (r < k.r0 && c < k.c0) ? static_cast<float>(10 * r + c + 1) : -1.0f;
                EXPECT_EQ(m(r, c), expected) << k.r0 << "x" << k.c0 << " to " << k.r << "x" << k.c << " at " << r
                                             << "," << c;
            }
    }
}

// Room reserved ahead lets columns be added in place, values kept; a shared
// store is left to its sharers.
TEST(GrelmMatrixTest, ReservedColumnsAreAddedInPlace)
{
    GrelmMatrix<float> m(3, 2, 0.0f);
    number(m);
    // Reserving 18 floats lets the 3-row matrix reach 6 columns with no reallocation, so data()
    // stays put.
    m.reserve(3 * 6);
    float const* const block = m.data();
    for (int c = 3; c <= 6; ++c) {
        m.resize(3, c, -1.0f);
        EXPECT_EQ(m.data(), block);
    }
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(m(r, c), c < 2 ? static_cast<float>(10 * r + c + 1) : -1.0f) << r << "," << c;

    GrelmMatrix<float> shared(m);
    // Reserving while shared gives m a private copy, leaving shared on the old block.
    m.reserve(3 * 20);
    EXPECT_NE(m.data(), shared.data());
    EXPECT_EQ(m(2, 1), shared(2, 1));
    EXPECT_EQ(shared.data(), block);
}

TEST(GrelmMatrixTest, CopiesShareAndDeepCopiesDoNot)
{
    GrelmMatrix<float> a(2, 2, 1.0f);
    GrelmMatrix<float> shared(a);
    shared(0, 0) = 5;
    EXPECT_EQ(a(0, 0), 5.0f);
    EXPECT_EQ(a.use_count(), 2);
    // A resize of the shared store leaves the other sharer's elements where they were.
    shared.resize(3, 3, 0.0f);
    EXPECT_EQ(a.rows(), 2);
    EXPECT_EQ(a(1, 1), 1.0f);
    EXPECT_EQ(a.use_count(), 1);

    GrelmMatrixDC<float> d(2, 2, 1.0f);
    GrelmMatrixDC<float> deep(d);
    deep(0, 0) = 5;
    EXPECT_EQ(d(0, 0), 1.0f);
}

TEST(GrelmMatrixTest, AssignCopiesShapeAndElements)
{
    GrelmMatrix<float> src(3, 2, 0.0f);
    number(src);
    GrelmMatrix<float> dst(1, 1, 9.0f);
    dst = src;
    ASSERT_EQ(dst.rows(), 3);
    ASSERT_EQ(dst.cols(), 2);
    // Worked: (2, 1) is 10 × 2 + 1 + 1 = 22.
    EXPECT_EQ(dst(2, 1), 22.0f);
    EXPECT_NE(dst.data(), src.data());
}

} // namespace
