/*
 * Estimates the Rd glottal-shape value of voiced frames. initParams parses the option string,
 * checks it, builds the Rd grid and then a table of LF model spectra per candidate; it must run
 * before any frame is analysed. Per frame, getRdFromSpectrum extracts harmonics through mHarmonics
 * and getRdFromHarmonics scores candidate Rd values. Scoring divides the harmonic spectrum by the
 * model, removes the quotient's minimum phase with a precomputed operator, and measures how far
 * the remaining phase is from linear. The best score is picked on the grid, optionally queued for
 * Viterbi smoothing, or found by Brent search. mLastRd, mLastTime and mLastErr carry results
 * between frames.
 */
#include "transform/EstimRdData.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "grelm/FloatLanes.h"
#include "grelm/LangMessages.h"
#include "grelm/Phase.h"
#include "grelm/QVXError.h"
#include "transform/Spec2MinPhaseSpec3.h"

namespace qvx_internal {

namespace {

// Back-tracking keeps candidate indices in 16 bits.
constexpr double kMaxCandidates = 32767;

template <class... Args>
std::string format(char const* fmt, Args... args)
{
    // Longer messages are cut at 2047 characters.
    char text[2048];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

[[noreturn]] void refuse(std::string const& context, std::string const& text)
{
    // An empty context selects the single-text form of the error.
    if (context.empty())
        throw qvx_2_99_94::ParameterError(text, -1);
    throw qvx_2_99_94::ParameterError(context, text, -1);
}

std::string tooFewPartials(int extracted, int used)
{
    return format("number of harmonic partials to be extracted from the signal (%d) is required to be larger than "
                  "number of partials to be used for rd analysis (%d) ",
                  extracted, used);
}

float argOf(EstimRdData::Cplx const& z) { return std::atan2(z.im, z.re); }

float magnitude(EstimRdData::Cplx const& z) { return grelm::grelm_cplx_class::abs(z); }

// A zero value gives -infinity; residualError floors such values.
float logMagnitude(EstimRdData::Cplx const& z) { return std::log(std::hypot(z.re, z.im)); }

// Half the log of the float epsilon, the floor of the power; and the log of
// the largest float, past which a magnitude is not finite.
constexpr float kLogFloor = -7.9711924f;
constexpr float kLogMax = 88.722839f;

// x brought into [-pi, pi] (a multiple of 2 pi away), without a call: adding
// and taking away 1.5 * 2^23 rounds to the nearest whole number of turns.
inline float wrapped(float x)
{
    // Correct only while the add and the subtract are evaluated as written in float. Example: x =
    // 7 gives 1.114 turns, rounded to 1, and 7 - 6.283 = 0.717.
    constexpr float kRound = 12582912.0f;
    float const turns = x * 0.15915494f;
    float const whole = (turns + kRound) - kRound;
    return x - 6.2831855f * whole;
}

template <class V>
void sizeTo(V& v, int n)
{
    if (v.size() != n)
        v.resize(n);
}

} // namespace

EstimRdData::RDGrid::RDGrid(double rdMin, double rdStep, double rdMax, double transStd)
    : mRdMin(rdMin), mRdMax(rdMax), mRdStep(rdStep), mRdTransStd(transStd)
{
}

void EstimRdData::RDGrid::finalizeInit()
{
    // Example: the defaults 0.3..5.5 in steps of 0.01 give 520 + 1 = 521 candidates.
    mNumRd = static_cast<int>(std::nearbyint((mRdMax - mRdMin) / mRdStep)) + 1;
    mRdValues.resize(mNumRd);
    for (int i = 0; i < mNumRd; ++i)
        mRdValues[i] = static_cast<float>(mRdMin + i * mRdStep);
    mTransCost.resize(2 * mNumRd - 1);
    // Index m covers jumps of m - (mNumRd - 1) steps, from -(mNumRd - 1) to +(mNumRd - 1), each
    // costing minus the squared jump in Rd. Example: one step of 0.01 costs -0.0001.
    for (int m = 0; m < 2 * mNumRd - 1; ++m) {
        double const jump = mRdStep * (m - mNumRd + 1);
        mTransCost[m] = static_cast<float>(-(jump * jump));
    }
}

// The grid starts at 0.3..5.5 in steps of 0.01 with a transition deviation of 0.03; options may
// change these before finalizeInit.
EstimRdData::EstimRdData(int tableHarmonics) : mGrid(0.3, 0.01, 5.5, 0.03), mTableHarmonics(tableHarmonics) {}

void EstimRdData::initParams(std::string const& options)
{
    int residualMethod = 0;
    bool tokenSeen = false;
    std::size_t pos = 0;
    while (pos < options.size()) {
        // Leading spaces and separators are skipped, and a token ends only at , ; or /, so a space
        // inside a token stays part of it.
        pos = options.find_first_not_of(",;/ ", pos);
        if (pos == std::string::npos)
            break;
        std::size_t const end = std::min(options.find_first_of(",;/", pos), options.size());
        std::string const token = options.substr(pos, end - pos);
        pos = end;
        tokenSeen = true;
        applyOption(token, options, residualMethod);
    }
    // A non-empty string made only of separators is refused.
    if (!tokenSeen && !options.empty())
        refuse("EstimRdData::initParams\n", format("bad parameter for envelope estimation: <%s>", options.c_str()));
    float const sum = checkSettings();

    mGrid.finalizeInit();
    // Runs before createTable and while mInitialised is false, so it only records the count that
    // the table is then built with.
    if (residualMethod > 0)
        setResidualMethod(static_cast<ResidualMethodE>(residualMethod), mGrid.mNumRd);
    createTable();
    // The weights are scaled to sum to 1; checkSettings has already refused a sum that is not
    // positive.
    mWD2I0 /= sum;
    mWD2I1 /= sum;
    mWD2I2 /= sum;
    mInitialised = true;
}

void EstimRdData::applyOption(std::string const& token, std::string const& options, int& residualMethod)
{
    struct Key {
        char const* name;
        char const* digits;
    };
    static constexpr char const* kReal = ".0123456789";
    static constexpr char const* kInt = "0123456789";
    static Key const keys[] = {
        {"rmax", kReal},  {"rmin", kReal},  {"rstep", kReal}, {"resmet", kInt}, {"optmet", kInt},   {"mhfreq", kReal},
        {"mhpart", "-0123456789"}, {"ohmin", kInt}, {"ohmax", kInt}, {"wd2i0", kReal}, {"wd2i1", kReal},
        {"wd2i2", kReal}, {"vit", ""}, {"ldt", kReal}, {"v_estd", kReal}, {"v_rstd", kReal},
    };
    Key const* key = nullptr;
    // The first key that prefixes the token wins. The number is read from the first allowed
    // character after the key, so "rmax5.0" gives 5.0, "mhpart-1" gives -1, and a token without
    // digits reads 0.
    for (Key const& k : keys)
        if (token.compare(0, std::strlen(k.name), k.name) == 0) {
            key = &k;
            break;
        }
    if (!key)
        refuse("", format("EnvelopeProcessor:unknown parameter <%s> in parameter string <%s>\n", token.c_str(),
                          options.c_str()));
    std::string const name = key->name;
    if (name == "vit") {
        mViterbi = true;
        return;
    }
    std::size_t const at = token.find_first_of(key->digits, name.size());
    char const* number = at == std::string::npos ? "0" : token.c_str() + at;
    double const real = std::strtod(number, nullptr);
    int const whole = static_cast<int>(std::strtol(number, nullptr, 10));

    if (name == "rmax")
        mGrid.mRdMax = real;
    else if (name == "rmin")
        mGrid.mRdMin = real;
    else if (name == "rstep")
        mGrid.mRdStep = real;
    else if (name == "resmet") {
        // Only even residual methods are accepted.
        if (whole % 2 != 0)
            refuse("", format("EnvelopeProcessor:residual methods 1 and 3 are currently disabled due to "
                              "systematic errors <%s>\n",
                              token.c_str()));
        residualMethod = whole;
    } else if (name == "optmet")
        setOptimizationMethod(static_cast<OptimMethodE>(whole));
    else if (name == "mhfreq")
        mModelMaxFreq = static_cast<float>(real);
    else if (name == "mhpart")
        mModelMaxPart = whole;
    else if (name == "ohmin")
        mOptimMinPart = whole;
    else if (name == "ohmax")
        mOptimMaxPart = whole;
    else if (name == "wd2i0")
        mWD2I0 = static_cast<float>(real);
    else if (name == "wd2i1")
        mWD2I1 = static_cast<float>(real);
    else if (name == "wd2i2")
        mWD2I2 = static_cast<float>(real);
    else if (name == "ldt")
        mReplaceTimeDiff = real;
    else if (name == "v_estd")
        mRdErrStd = static_cast<float>(real);
    else if (name == "v_rstd")
        mGrid.mRdTransStd = real;
}

float EstimRdData::checkSettings() const
{
    char const* const context = "Error in EnvelopeProcessor::initParams::";
    // A positive model limit must exceed the number of partials used for the measure.
    if (mModelMaxPart > 0 && mModelMaxPart <= mOptimMaxPart)
        refuse(context, tooFewPartials(mModelMaxPart, mOptimMaxPart));
    // Settings that would divide by zero or size a table wrongly are refused
    // before anything is built.
    if (mOptimMinPart < 2)
        refuse(context, format("the error measure needs at least 2 partials, ohmin %d given", mOptimMinPart));
    double const span = (mGrid.mRdMax - mGrid.mRdMin) / mGrid.mRdStep;
    // The negated tests also refuse NaN settings.
    if (!(mGrid.mRdStep > 0.0) || !(mGrid.mRdMax >= mGrid.mRdMin) || !(std::nearbyint(span) + 1 <= kMaxCandidates))
        refuse(context, format("rd grid rmin %g rmax %g rstep %g needs rstep > 0, rmax >= rmin and at most %d "
                               "candidates",
                               mGrid.mRdMin, mGrid.mRdMax, mGrid.mRdStep, static_cast<int>(kMaxCandidates)));
    if (mViterbi && !(mRdErrStd > 0.0f))
        refuse(context, format("viterbi smoothing needs an error deviation v_estd > 0, %g given",
                               static_cast<double>(mRdErrStd)));
    float const sum = mWD2I0 + mWD2I1 + mWD2I2;
    if (!(sum > 0.0f))
        refuse(context, format("part algo sum of weigts mWD2I0 + mWD2I1 + mWD2I2  (%g + %g + %g) = %g < 0",
                               static_cast<double>(mWD2I0), static_cast<double>(mWD2I1),
                               static_cast<double>(mWD2I2), static_cast<double>(sum)));
    return sum;
}

void EstimRdData::setResidualMethod(ResidualMethodE method, int count)
{
    mResidualMethod = method;
    // A count of zero or less, or an unchanged count, keeps the current table.
    if (count <= 0 || count == mTableHarmonics)
        return;
    mTableHarmonics = count;
    // A table already built would no longer match the count.
    if (mInitialised)
        createTable();
}

void EstimRdData::setOptimizationMethod(OptimMethodE method)
{
    // The method is stored before it is checked.
    mOptimMethod = method;
    if (method != OptimGrid && method != OptimBrent)
        refuse("EstimRdData::setOptimizationMethod::error\n",
               format("Glottal RD parameter optimization method <%d> is invalid valid range is [%d,%d] \n",
                      static_cast<int>(method), 1, 2));
}

void EstimRdData::setSize(int N)
{
    int const bins = N / 2 + 1;
    // The residual holds one value more than the harmonic spectrum.
    for (CplxVector* v : {&mModelSpec, &mHarmSpec, &mUnitLogSpectrum, &mMinPhaseLogSpectrum})
        v->reserve(bins + 1);
    for (FloatVector* v : {&mFoldedCepstrum, &mResidualPhase, &mUnwrapWork, &mGlottModel.mAngFreqs, &mHarmLogMag,
                           &mHarmArg, &mModelLogMag, &mModelArg, &mLogMag})
        v->reserve(2 * bins);
    // The stride is at least 8 and rounded up to a multiple of 4. Example: ohmax 10 gives 11,
    // rounded to 12.
    int const stride = (std::max(mOptimMaxPart + 1, 8) + 3) / 4 * 4;
    mPhaseOp.reserve((bins + 2) * stride);
    mMinPhase.reserve(stride);
    int const room = std::max(N / 2 - 3, 0);
    mHarmonics.mPeakAmps.reserve(room);
    mHarmonics.mPeakPhases.reserve(room);
    mHarmonics.mPeakFreqs.reserve(room);
    mHarmonics.mPeakClasses.reserve(room);
    mHarmonics.mHarmPeak.reserve(bins);
}

void EstimRdData::createTable()
{
    int const h = mTableHarmonics;
    // With no harmonics, all three tables are emptied.
    if (h < 1) {
        mTable.resize(0, 0, Cplx());
        mTableLogMag.resize(0, 0, 0.0f);
        mTableArg.resize(0, 0, 0.0f);
        return;
    }
    int const rows = mGrid.mNumRd;
    mTable.resize(rows, h + 1, Cplx());
    // The log tables are laid out harmonics by candidates; gridError reads candidate i's h + 1
    // values as one run starting at i · (h + 1).
    mTableLogMag.resize(h + 1, rows, 0.0f);
    mTableArg.resize(h + 1, rows, 0.0f);
    mGlottModel.setWFreqs(grelm::grelm_indices::Range<int>(0, h));
    for (int i = 0; i < rows; ++i) {
        float asym, te, ta, epsTa;
        float const alpha = mGlottModel.getGlottParsFromRd(mGrid.mRdValues[i], asym, te, ta, epsTa);
        mGlottModel.createLFModelSpectrum(te, asym, ta, 1.0f, alpha, epsTa, false, mModelSpec);
        Cplx& last = mModelSpec[h];
        float const sign = last.re > 0.0f ? 1.0f : last.re < 0.0f ? -1.0f : 0.0f;
        // The top harmonic is made real, keeping its magnitude and the sign of its real part.
        // Example: (-3, 4) becomes (-5, 0), and a zero real part gives 0.
        last = {magnitude(last) * sign, 0.0f};
        for (int c = 0; c <= h; ++c) {
            mTable(i, c) = mModelSpec[c];
            mTableLogMag(c, i) = logMagnitude(mModelSpec[c]);
            mTableArg(c, i) = argOf(mModelSpec[c]);
        }
    }
}

float EstimRdData::getRdFromSpectrum(Slice const& amp, Slice const& phase, Classes const& classes, double time,
                                     double hop, float sr, float f0)
{
    int n = mModelMaxPart;
    if (mModelMaxFreq > 0.0f) {
        // Example: mhfreq 5000, sr 16000 and f0 200 give min(5000, 8000) / 200 = 25 harmonics.
        int const x = static_cast<int>(std::round(std::min(mModelMaxFreq, 0.5f * sr) / f0));
        n = mModelMaxPart > 0 ? std::min(mModelMaxPart, x) : x;
    } else if (mModelMaxPart <= 0) {
        // No limit: every harmonic below Nyquist.
        n = static_cast<int>(std::floor(0.5f * sr / f0));
    }
    // The measure needs more harmonics than it uses.
    if (mOptimMaxPart >= n) {
        // Too high a fundamental for the measure: no estimate for this frame.
        if (!mWarnedFewHarmonics) {
            mWarnedFewHarmonics = true;
            ComplexWarning("\n*** WARNING: %s\n", tooFewPartials(n, mOptimMaxPart).c_str());
        }
        if (mViterbi && mOptimMethod == OptimGrid) {
            // A flat zero observation leaves this frame's choice to the neighbouring frames.
            FloatVector& obs = queueObservation(hop);
            std::fill(obs.begin(), obs.end(), 0.0f);
        }
        return mLastRd > 0.0 ? static_cast<float>(mLastRd) : 0.0f;
    }
    mHarmonics.mMaxHarm = n;
    int k = 0;
    mHarmonics.getHarmonics(amp, phase, classes, sr, f0, k, mHarmSpec);
    return getRdFromHarmonics(time, hop, f0, k);
}

float EstimRdData::getRdFromHarmonics(double time, double hop, float /*f0*/, int k)
{
    mPartsUsed = k;
    // A frame with few reliable harmonics reuses the last estimate when no Viterbi smoothing runs
    // and the estimate is less than ldt seconds old. mLastTime is not renewed, so the age counts
    // from the last real estimate.
    if (k < mOptimMinPart + 2 && !mViterbi && mLastRd > 0.0 && std::fabs(time - mLastTime) < mReplaceTimeDiff)
        return static_cast<float>(mLastRd);
    mPartsUsed = std::min(std::max(k, mOptimMinPart), mOptimMaxPart);

    int const c = mHarmSpec.size();
    int e = 2 * c - 2;
    // f is the largest power of two not above e. Example: 41 harmonic values give e = 80 and f =
    // 64; with 10 parts used, max(8, 20) < 64, so the spectrum is cut to 32 values.
    int const f = e > 0 ? 1 << static_cast<int>(std::floor(std::log2(static_cast<float>(e)))) : 0;
    bool const cut = f < e && std::max(8, 2 * mPartsUsed) < f;
    if (cut) {
        mHarmSpec.resize(f / 2);
        e = f;
    }
    mGlottModel.setWFreqs(grelm::grelm_indices::Range<int>(0, cut ? e / 2 - 1 : e / 2));
    // The measure never reads past the harmonics present.
    mPartsUsed = std::min(mPartsUsed, mHarmSpec.size() - 1);
    prepareHarmonics();

    float bestErr = -10.0f;
    float bestRd = 0.0f;
    if (mOptimMethod == OptimGrid) {
        FloatVector* obs = mViterbi ? &queueObservation(hop) : nullptr;
        for (int i = 0; i < mGrid.mNumRd; ++i) {
            float const rd = mGrid.mRdValues[i];
            float const err = gridError(i);
            if (obs)
                (*obs)[i] = err;
            // The initial -10 marks no result yet, and strict > keeps the first of equal errors.
            if (bestErr < -0.5f || bestErr > err) {
                bestErr = err;
                bestRd = rd;
            }
        }
        if (obs) {
            float const w = mObservations.back().first;
            // The errors become log scores -err / (v_estd · w · pi)², where w is stored with the
            // newest queued observation.
            float const scale = mRdErrStd * w * 3.1415927f;
            for (float& v : *obs)
                v = -v / (scale * scale);
        }
    } else {
        double a = mGrid.mRdMin;
        double b = mGrid.mRdMax;
        double x = (a + b) / 2;
        auto objective = [this](double rd) { return static_cast<double>((*this)(static_cast<float>(rd))); };
        double fx = objective(x);
        brent_state_t<double> s{};
        // The Brent state starts at the golden-section point of [rdMin, rdMax], with x at the
        // midpoint.
        s.v = s.w = a + 0.381966 * (b - a);
        s.fv = s.fw = objective(s.v);
        int steps = 0;
        do {
            brent_iterate(s, objective, &x, &fx, a, b);
            ++steps;
        } while (b - a > mGrid.mRdStep && steps < mBrentMaxIter);
        bestRd = static_cast<float>(x);
        bestErr = static_cast<float>(fx);
    }
    mLastErr = bestErr;
    mLastRd = bestRd;
    mLastTime = time;
    return bestRd;
}

void EstimRdData::modelSpectrum(float rd, int c)
{
    // Beyond the table's harmonics, the model is computed directly for rd instead of interpolated.
    if (c > mTable.cols()) {
        float asym, te, ta, epsTa;
        float const alpha = mGlottModel.getGlottParsFromRd(rd, asym, te, ta, epsTa);
        mGlottModel.createLFModelSpectrum(te, asym, ta, 1.0f, alpha, epsTa, false, mModelSpec);
        return;
    }
    if (mModelSpec.size() != c)
        mModelSpec.resize(c);
    int const K = mGrid.mNumRd;
    float const first = mGrid.mRdValues[0];
    float const last = mGrid.mRdValues[K - 1];
    // A single candidate has no span to interpolate over.
    float const p = K > 1 ? static_cast<float>(K - 1) * (rd - first) / (last - first) : 0.0f;
    int const i = static_cast<int>(p);
    // Indices up to 0, or from K - 1, take an end row as it is, so rd below the second candidate
    // uses row 0 unchanged. Example: K = 521 and rd = 1.005 give p = 70.5, i = 70 and t = 0.5.
    if (i >= K - 1 || i <= 0) {
        int const row = i >= K - 1 ? K - 1 : 0;
        for (int k = 0; k < c; ++k)
            mModelSpec[k] = mTable(row, k);
        return;
    }
    float const t = p - static_cast<float>(i);
    for (int k = 0; k < c; ++k) {
        Cplx const a = mTable(i, k);
        Cplx const b = mTable(i + 1, k);
        mModelSpec[k] = {(1.0f - t) * a.re + t * b.re, (1.0f - t) * a.im + t * b.im};
    }
}

void EstimRdData::prepareHarmonics()
{
    int const c = mHarmSpec.size();
    for (FloatVector* v : {&mHarmLogMag, &mHarmArg, &mModelLogMag, &mModelArg})
        sizeTo(*v, c);
    // One extra entry holds the value repeated past the last harmonic, which the phase operator
    // needs.
    sizeTo(mLogMag, c + 1);
    for (int k = 0; k < c; ++k) {
        mHarmLogMag[k] = logMagnitude(mHarmSpec[k]);
        mHarmArg[k] = argOf(mHarmSpec[k]);
    }
    // Phases are needed below bin min(mPartsUsed + 1, c); a map for the most
    // the options allow is kept while the harmonic count stays.
    int const rows = std::min(std::max(mPartsUsed + 1, mOptimMaxPart + 1), c);
    // The operator depends on the bin count and the rows, so it is rebuilt only when the bin count
    // changes or more rows are needed.
    if (mPhaseOpBins != c + 1 || mPhaseOpRows < rows) {
        mPhaseOpStride =
            minimumPhaseOperator(c + 1, rows, mPhaseOp, mUnitLogSpectrum, mFoldedCepstrum, mMinPhaseLogSpectrum);
        mPhaseOpBins = c + 1;
        mPhaseOpRows = rows;
    }
    sizeTo(mMinPhase, mPhaseOpStride);
}

float EstimRdData::gridError(int i)
{
    int const c = mHarmSpec.size();
    // A harmonic count past the table falls back to the model computed per candidate.
    if (c > mTableLogMag.rows())
        return (*this)(mGrid.mRdValues[i]);
    int const offset = i * mTableLogMag.rows();
    return residualError(mTableLogMag.data() + offset, mTableArg.data() + offset);
}

float EstimRdData::operator()(float rd)
{
    int const c = mHarmSpec.size();
    modelSpectrum(rd, c);
    int const phased = std::min(mPartsUsed + 1, c);
    for (int k = 0; k < c; ++k)
        mModelLogMag[k] = logMagnitude(mModelSpec[k]);
    // Only the phases residualError reads are computed.
    for (int k = 0; k < phased; ++k)
        mModelArg[k] = argOf(mModelSpec[k]);
    return residualError(mModelLogMag.data(), mModelArg.data());
}

float EstimRdData::residualError(float const* modelLogMag, float const* modelArg)
{
    int const c = mHarmSpec.size();
    int const n = c + 1;
    int const used = std::min(mPartsUsed + 1, n);
    float* L = mLogMag.data();
    for (int k = 0; k < c; ++k)
        L[k] = mHarmLogMag[k] - modelLogMag[k];
    // The quotient gets c + 1 values, the last repeating the top harmonic.
    L[c] = L[c - 1];
    // The model is 0 at DC, so the quotient's DC is taken from the first harmonic when it is not finite.
    if (!(L[0] < kLogMax))
        L[0] = L[1];
    // The floor keeps zero magnitudes from reaching the operator as -infinity.
    for (int k = 0; k < n; ++k)
        L[k] = std::max(L[k], kLogFloor);

    // The minimum phase of the quotient, four bins at a time.
    int const stride = mPhaseOpStride;
    float const* op = mPhaseOp.data();
    // Each pass of four fills four phase bins, each as the sum over j of op[j · stride + b] ·
    // L[j].
    for (int b = 0; b < stride; b += 4) {
        grelm::FloatLanes sum = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int j = 0; j < n; ++j)
            sum += grelm::loadLanes(op + j * stride + b) * L[j];
        grelm::storeLanes(mMinPhase.data() + b, sum);
    }

    // The residual's DC and Nyquist bins are real and positive.
    sizeTo(mResidualPhase, used);
    // used is mPartsUsed + 1, since mPartsUsed is at most c - 1.
    int const phased = std::min(used, c);
    mResidualPhase[0] = 0.0f;
    for (int k = 1; k < phased; ++k)
        mResidualPhase[k] = wrapped(mHarmArg[k] - modelArg[k] - mMinPhase[k]);
    if (used > c)
        mResidualPhase[c] = 0.0f;

    // The residual method selects the measure, and every other method falls to the regression.
    float const err = mResidualMethod == ResidualPhaseDifference ? phaseDifferenceError(mPartsUsed)
                                                                 : regressionError(mPartsUsed);
    mLastErr = err;
    return err;
}

float EstimRdData::phaseDifferenceError(int n)
{
    // D_k = r_k+1 r_k-1 / r_k^2, P its running product and Q that of P: only their arguments count.
    float const* phi = mResidualPhase.data();
    float p = 0.0f;
    float q = 0.0f;
    float sums[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 1; k < n; ++k) {
        // d is the argument of D_k, a second difference of the residual phase; q adds p before p
        // takes d. A linear residual phase gives d = p = q = 0 and an error of 0.
        float const d = wrapped(phi[k + 1] + phi[k - 1] - 2.0f * phi[k]);
        q = wrapped(q + p);
        p = wrapped(p + d);
        sums[0] += d * d;
        sums[1] += p * p;
        sums[2] += q * q;
    }
    float const last = wrapped(q + p);
    sums[2] += last * last;
    // With n = 1 there are no terms, and the count of 1 keeps the means at 0.
    float const count = static_cast<float>(std::max(n - 1, 1));
    mMeanD2I0 = sums[0] / count;
    mMeanD2I1 = sums[1] / count;
    mMeanD2I2 = sums[2] / count;
    return mWD2I0 * mMeanD2I0 + mWD2I1 * mMeanD2I1 + mWD2I2 * mMeanD2I2;
}

float EstimRdData::regressionError(int n)
{
    float const slope1 = n >= 1 ? mResidualPhase[1] : 0.0f;
    // Removing k times the first harmonic's phase takes out the delay it implies before
    // unwrapping.
    for (int k = 0; k <= n; ++k)
        mResidualPhase[k] -= static_cast<float>(k) * slope1;
    grelm::sig_proc::unwrap(mResidualPhase, mUnwrapWork);
    float num = 0.0f;
    for (int k = 0; k <= n; ++k)
        num += static_cast<float>(k) * mUnwrapWork[k];
    // This is the sum of k² over 0..n, for a least-squares slope through the origin. Example: n =
    // 3 gives 14.
    float const den = static_cast<float>(n) * (n + 1) * (2 * n + 1) / 6.0f;
    float const s = den > 0.0f ? num / den : 0.0f;
    float err = 0.0f;
    for (int k = 0; k <= n; ++k) {
        float const r = mUnwrapWork[k] - s * static_cast<float>(k);
        err += r * r;
    }
    // Returns the mean squared deviation from that line over the n + 1 phases.
    return err / static_cast<float>(n + 1);
}

int EstimRdData::print()
{
    int const m = mResidualMethod;
    // Only methods 2 and 4 have names here.
    char const* scheme = (m == 2 || m == 4) ? "(Sl/Gl) / (Sl/Gl)-" : "unknown";
    char const* measure = m == 2 ? "MSP2DI" : m == 4 ? "regression" : "unknown";
    ComplexParamMess("Glottic Puls Estimator :");
    ComplexParamMess("  Residual Method :  %s scheme with %s", scheme, measure);
    if (m == 2)
        ComplexParamMess("  Weights D2I0/D2I1/D2I2 :  %g/%g/%g", static_cast<double>(mWD2I0),
                         static_cast<double>(mWD2I1), static_cast<double>(mWD2I2));
    ComplexParamMess("  Optimization :  %s", mOptimMethod == 1 ? "Grid" : mOptimMethod == 2 ? "Brent" : "unknown");
    ComplexParamMess("  RdMin :  %g", mGrid.mRdMin);
    ComplexParamMess("  RdMax :  %g", mGrid.mRdMax);
    ComplexParamMess("  RdTol :  %g", mGrid.mRdStep);
    ComplexParamMess("  model max freq :  %g", static_cast<double>(mModelMaxFreq));
    ComplexParamMess("  model max part :  %d", mModelMaxPart);
    ComplexParamMess("  optim min part :  %d", mOptimMinPart);
    ComplexParamMess("  optim max part :  %d", mOptimMaxPart);
    ComplexParamMess("  PreRemLips :  %d", 0);
    if (mViterbi) {
        ComplexParamMess("  Viterbi Smoothing :  On");
        ComplexParamMess("    rd error std :  %f", static_cast<double>(mRdErrStd));
        ComplexParamMess("    rd trans std :  %f", mGrid.mRdTransStd);
    } else {
        ComplexParamMess("  Viterbi Smoothing :  Off");
        if (mReplaceTimeDiff > 0.0) {
            ComplexParamMess("  Replace unreliable: On ");
            ComplexParamMess("    replacement time diff :  %f", mReplaceTimeDiff);
        } else {
            ComplexParamMess("  Replace unreliable: Off ");
        }
    }
    return 0;
}

} // namespace qvx_internal
