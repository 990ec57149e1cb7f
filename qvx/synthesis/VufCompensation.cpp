/*
 * Builds the gain tables for randomised phases. loadFits copies the tabulated polynomial fits into
 * a matrix with one column per fitted overlap factor. setup then walks the overlap factors 2, 4, 8
 * and so on up to maxOverlap. For each factor it records the factor and its exact gain at full
 * randomisation in the run's globals. For factors up to 32 it also evaluates the fit at every
 * amount row into that factor's column of the run's table. prepareFrame calls setup lazily, for
 * the first frame that carries a cut-off while the overlap list is still empty.
 */
#include "synthesis/VufCompensation.h"

#include <cmath>
#include <iterator>

#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "grelm/Polynomials.h"
#include "grelm/VectorRange.h"

namespace {

// The fits' abscissa: x = (alpha - mean) / scale.
constexpr double kPolyMean = 0.5826446180624;
constexpr double kPolyScale = 0.3260694395169;

constexpr int kPolyOrder = 10;
// One column for each of the overlap factors 2, 4, 8, 16 and 32.
constexpr int kPolyColumns = 5;

// Column k: the coefficients, highest power first, of the gain over alpha
// for overlap factor 2^(k+1) of the hanning window.
constexpr double kHanningFits[] = {
    -0.0004462351119251, -0.000717361916296, 0.002213934090363, 0.00318937161872, -0.004714355971355,
    -0.007850598443962, -0.0004894018439167, 0.04941447135402, 0.1643307769632, 1.144001673621,
    0.0009531105631739, 0.003040326505364, 0.0008517085666907, -0.003139288793161, -0.0006259439695132,
    -0.0156731184157, -0.0569187895988, 0.02738948007453, 0.3103152782487, 1.303256342827,
    -0.001333795062757, -0.001551122422946, 0.0134048494734, 0.0255809693434, -0.02778564260676,
    -0.1172027732531, -0.103727514306, 0.179114428712, 0.6310084546189, 1.513301146813,
    0.00723436947438, 0.03108972156946, 0.02278536289782, -0.08043248725362, -0.1765985644987,
    -0.1216163795095, 0.07759037498448, 0.483069871203, 0.9430274156625, 1.663576367331,
    0.02122987679791, 0.06432221087156, -0.04319236719956, -0.3107147865754, -0.256952923888,
    0.154658256249, 0.4547641489946, 0.7968670290156, 1.183242582217, 1.763902770834,
};
static_assert(std::size(kHanningFits) == kPolyOrder * kPolyColumns, "one fit of 10 coefficients per overlap factor");

// The only overlap factors with a fit: 2 to 32.
constexpr int kLargestFittedOverlap = 32;

} // namespace

// Column c takes entries c·10 to c·10 + 9, with row 0 holding the highest power. With numerical
// fits enabled, the loaded fits are also kept as the reference.
void VufCompensation::loadFits()
{
    mFitAbscissa.resize(2);
    mFitAbscissa[0] = kPolyMean;
    mFitAbscissa[1] = kPolyScale;
    mFits.resize(kPolyOrder, kPolyColumns, 0.0);
    for (int c = 0; c < kPolyColumns; ++c)
        for (int r = 0; r < kPolyOrder; ++r)
            mFits(r, c) = kHanningFits[c * kPolyOrder + r];
    if (mParams.numericalFits) {
        mReferenceFits = mFits;
        mReferenceAbscissa = mFitAbscissa;
    }
}

// The table has lastRow + 1 rows (101 by default) and five columns. column only advances for
// factors up to 32, so it stays within those five columns.
void VufCompensation::setup(int maxOverlap)
{
    Globals& g = mGlobals;
    loadFits();
    g.mVUFCompTable.resize(mParams.lastRow + 1, kPolyColumns, 0.0f);
    g.mvVUFCompOverlaps.clear();
    g.mvVUFCompFullGains.clear();
    g.mvVUFCompOverlaps.reserve(maxOverlap + 2);
    g.mvVUFCompFullGains.reserve(maxOverlap + 2);
    int column = 0;
    for (int ov = 2; ov <= maxOverlap; ov *= 2) {
        mOverlapWindow.init(ov + 2, 0.0f);
        auto const& w = mOverlapWindow.window();
        float S2 = 0.0f, S4 = 0.0f;
        for (int j = 0; j < ov; ++j) {
            float const sq = w[j + 1] * w[j + 1];
            S2 += sq;
            S4 += sq * sq;
        }
        g.mvVUFCompOverlaps.push_back(static_cast<float>(ov));
        // The gain at full randomisation is the sum of the squared inner weights over the square
        // root of the sum of their fourth powers. For example, four equal weights give 4w²/(2w²) =
        // 2.
        g.mvVUFCompFullGains.push_back(S2 / std::sqrt(S4));
        if (ov <= kLargestFittedOverlap) {
            if (mParams.numericalFits)
                MessageDie("Module_Synthese::initVUFCompensationNum unavailabe in distributed targets.\n");
            tabulateFit(column++, mFits, mFitAbscissa);
        }
        // The next doubling would overflow before the loop test sees it.
        if (ov > maxOverlap / 2)
            break;
    }
}

// Runs setup only when the frame has a cut-off and the overlap list is empty. After a setup with
// maxOverlap >= 2 the list holds at least factor 2, so later frames skip it.
void VufCompensation::prepareFrame(double vuf, int maxOverlap)
{
    if (vuf >= 0 && mGlobals.mvVUFCompOverlaps.empty())
        setup(maxOverlap);
}

// Row i stands for amount amountStep·i, mapped to x = (amount - mean)/scale and evaluated by the
// column's polynomial. For example, row 50 gives amount 0.5 and x ≈ -0.253. A negative lastRow
// yields no rows.
void VufCompensation::tabulateFit(int column, Fits const& fits, Abscissa const& abscissa)
{
    int const rows = mParams.lastRow < 0 ? 0 : mParams.lastRow + 1;
    mRowAbscissa.resize(rows);
    for (int i = 0; i < rows; ++i)
        mRowAbscissa[i] = static_cast<float>(
            (static_cast<double>(mParams.amountStep * static_cast<float>(i)) - abscissa[0]) / abscissa[1]);
    grelm::Container::VectorRange<double> const p(const_cast<double*>(&fits(0, column)), fits.rows());
    grelm::Container::VectorRange<float> y(&mGlobals.mVUFCompTable(0, column), rows);
    grelm::poly::polyval(p, mRowAbscissa, y);
}
