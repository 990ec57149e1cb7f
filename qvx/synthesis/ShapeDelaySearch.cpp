/*
 * Finds the delay at which a frame is placed for shape invariance by scoring candidate lags on a
 * circular lag array. search resets the record and stores this frame's sinusoid amplitudes. When
 * asked to search, it fills mLagArray in one of two ways: from the phase mismatches of partials
 * matched with the last frame (peakBased), or by transforming a cross-spectrum with the last
 * sinusoid spectrum. placeDelay then picks a position through chooseShapeDelay, refines it and
 * turns it into a delay. mLagArray holds complex bins before the transform and is read as M
 * floats; keepCurrentAmplitudes must carry amplitudes between frames, and reset clears them.
 */
#include "synthesis/ShapeDelaySearch.h"

#include <algorithm>
#include <cmath>

#include "analysis/CartoFreq.h"
#include "fft/libfft.h"
#include "framework/DataFrameAna.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"
#include "grelm/Sorting.h"
#include "grelm/error.h"
#include "synthesis/ShapeDelayChoice.h"

namespace {

using Cplx = DataFrame::Cplx;
using FloatVector = ShapeDelaySearch::FloatVector;

constexpr float kFloatEps = 1.1920929e-07f;
constexpr double kTwoPi = 6.283185307179586;

// Views the complex vector as interleaved floats, twice as many as it has values.
float* floats(ShapeDelaySearch::CplxVector& v) { return reinterpret_cast<float*>(v.data()); }

// The peaks of a frame that has none, made when the library is loaded: made
// on the first search, they would take from the heap on the audio thread.
grelm::Container::GrelmVectorDC<int> const noPeaks;

} // namespace

void ShapeDelaySearch::setup(std::vector<SWindow> const& windows, int fftSize, double sampleRate)
{
    int const N = fftSize;
    int const s = mParams.oversampling;
    mFftSize = fftSize;
    mSampleRate = sampleRate;
    makeLagTables(windows, fftSize);
    // The lag search transforms N s points, or 2 N s where the frame is not zero-padded by 2.
    mPlans.resolve(s * N);
    mPlans.resolve(2 * s * N);
    mLagArray.reserve(2 * s * N);
    mPreviousSpectrum.reserve(2 * N);
    // The partial search scores 2C + 1 lags, C about 0.3 of an oversampled window.
    mLagScores.reserve(s * N + 2);
    for (FloatVector* v : {&mPartialWeight, &mPartialOmega, &mPartialMismatch, &mSortedWeight})
        v->reserve(N / 2 + 1);
    // The sinusoids' amplitudes of this frame and the last, up to the last sinusoid bin.
    mCurrentSinAmp.reserve(N / 2 + 1);
    mLastSinAmp.reserve(N / 2 + 1);
    mPartialOrder.reserve(N);
    int longest = 0;
    for (FloatVector const& k : mTables.interpKernel)
        longest = std::max(longest, k.size());
    // The interpolator is sized for the longest kernel over N + 2 bins.
    mInterpolator.setup(longest, N + 2);
}

void ShapeDelaySearch::reset()
{
    mLastSinAmp.clear();
    mLagArray.clear();
}

void ShapeDelaySearch::keepCurrentAmplitudes(int L)
{
    // Keeps up to L + 1 bins, or fewer when this frame's amplitudes are shorter.
    int const a = std::min(L + 1, mCurrentSinAmp.size());
    mLastSinAmp.resize(a);
    for (int i = 0; i < a; ++i)
        mLastSinAmp[i] = mCurrentSinAmp[i];
}

bool ShapeDelaySearch::search(Frame const& f, bool search)
{
    DataFrame const& in = f.in;
    bool const peakBased = mParams.peakBased;
    int const L = f.lastSinBin;
    auto const& map = in.mInfoInts;
    // offsetL is the map entry at L, or 0 when the map is empty or too short.
    int const offsetL = map.empty() || L >= map.size() ? 0 : map[L];
    int const W = in.mWindowSize;
    // E is -1 when there are no last amplitudes, which marks the search below as skipped.
    int const E = std::min(mLastSinAmp.size() - 1, L);
    int const B = std::min(f.lastSinSpectrum.size() - 1, L + offsetL);

    ShapeDelayInfo& info = mRecord;
    // The record must have mValid cleared between searches; searching again without clearing it
    // throws.
    if (info.mValid)
        throw qvx_2_99_94::InternalError("Module_Synthese::getDelay", "should not be called with a valid mShapeDelayInfo",
                                         -1);
    info.mSkipped = false;
    info.mFound = false;
    info.mValid = true;
    // Without a search result the delay stays at the nominal position.
    info.mDelay = f.nominal;
    info.mAltDelay = 0;
    info.mAltWeight = 0;

    if (peakBased && L > 0) {
        // Amplitudes are taken before the search flag is checked, so frames that are not searched
        // can still serve as the next frame's last amplitudes.
        mCurrentSinAmp.resize(L + 1);
        int const n = std::min(L + 1, in.mInfoCplx.size());
        float const* spectrum = reinterpret_cast<float const*>(in.mInfoCplx.data());
        carToAmpNP(n, spectrum, mCurrentSinAmp.data(), grelm::false_tag{});
    }
    if (!search)
        return false;
    if ((peakBased && E <= 0) || (!peakBased && B <= 0)) {
        info.mSkipped = true;
        return false;
    }

    int const S = mParams.oversampling;
    // K is 0.3 of the oversampled window: S = 2 and W = 1024 give K = 614 and C = 615, so 1231
    // lags are scored.
    int const K = static_cast<int>(std::nearbyint(S * W * 0.3));
    int const C = K + 1;
    long long const p = std::llrint(S * f.nominal);
    FloatVector const* weighting = &mTables.weighting[f.win];
    // spectrumLagScores may double M; the half-bin weighting then replaces the default one.
    int M = mFftSize * S;
    float norm = 0.f;
    if (peakBased) {
        norm = peakLagScores(f, E, C, M);
    } else {
        norm = spectrumLagScores(f, B, M);
        if (M != mFftSize * S)
            weighting = &mTables.halfBinWeighting[f.win];
    }
    return placeDelay(in, M, *weighting, p, C, K, W, norm, f.nominal, f.transient);
}

float ShapeDelaySearch::peakLagScores(Frame const& f, int E, int C, int M)
{
    DataFrame const& in = f.in;
    int const W = in.mWindowSize;
    double const hop = in.mHop;
    // The hop is rounded and used only when it lies in (0, W/2); otherwise it is 0.
    int const h = hop > 0 && hop < W / 2.0 ? static_cast<int>(std::nearbyint(hop)) : 0;
    int const lastLooked = collectPartials(f, E, h);
    float const norm = partialsNorm(in, lastLooked, E);
    scorePartialLags(strongestPartials(), C);
    writeLagArray(f.win, f.nominal, C, M, h);
    return norm;
}

int ShapeDelaySearch::collectPartials(Frame const& f, int E, int h)
{
    DataFrame const& in = f.in;
    double const nominal = f.nominal;
    auto const& freq = in.mEnvB.empty() ? in.mFreq : in.mEnvB;
    FloatVector const& synPhase = f.synthesisPhase;
    bool const headerPhases = !in.mEnvA.empty();
    auto anaPhase = [&](int n) { return headerPhases ? in.mEnvA[n] : in.mPha[n]; };
    auto const& map = in.mInfoInts;
    float const binAngle = static_cast<float>(kTwoPi / mFftSize);
    float const freqAngle = static_cast<float>(kTwoPi * h / mSampleRate);
    float const lead = static_cast<float>(nominal) - static_cast<float>(h);

    // The partials: weight, angular frequency and phase mismatch.
    FloatVector& weight = mPartialWeight;
    FloatVector& omega = mPartialOmega;
    FloatVector& phi = mPartialMismatch;
    weight.clear();
    omega.clear();
    phi.clear();
    if (mCurrentSinAmp.empty())
        grelm::GrelmError("min/max_elem called for empty vector \n");
    // The index of the strongest current amplitude, which decides which peaks count towards the
    // limit of 20.
    int const strongest =
        static_cast<int>(std::max_element(mCurrentSinAmp.begin(), mCurrentSinAmp.end()) - mCurrentSinAmp.begin());

    bool const ana = in.mFrameKind == 1 || in.mFrameKind == 3;
    // Only frames of kind 1 or 3 carry peaks; other frames collect nothing, so lastLooked stays -1
    // and the norm is 0.
    auto const& peaks = ana ? static_cast<DataFrameAna const&>(in).mPeakPos : noPeaks;
    auto const& bounds = ana ? static_cast<DataFrameAna const&>(in).mPeakBounds : noPeaks;
    int counted = 0;
    int lastLooked = -1;
    for (int i = 0; i < peaks.size() && counted < 20; ++i) {
        int const b = peaks[i];
        if (b >= E)
            break;
        if (mCurrentSinAmp[b] == 0.f)
            continue;
        lastLooked = i;
        int const r0 = bounds[i];
        // A peak's region runs from its bound to one before the next bound, cut at E, so bounds
        // needs one more entry than the peaks looked at.
        int const r1 = std::min(bounds[i + 1] - 1, E);
        if (r1 < r0)
            grelm::GrelmError("min/max_elem called for empty vector \n");
        // Skips a peak whose region had no amplitude in the last frame.
        if (*std::max_element(mLastSinAmp.begin() + r0, mLastSinAmp.begin() + r1 + 1) == 0.f)
            continue;
        for (int n = r0; n <= r1; ++n) {
            float const w = mCurrentSinAmp[n] * mLastSinAmp[n];
            // The negated test also rejects a NaN product.
            if (!(w > 0.f))
                continue;
            float const o = static_cast<float>(n + (map.empty() ? 0 : map[n])) * binAngle;
            weight.push_back(w);
            omega.push_back(o);
            phi.push_back(o * lead + freq[n] * freqAngle + synPhase[n] - anaPhase(n));
        }
        if (r0 >= strongest)
            ++counted;
    }
    return lastLooked;
}

float ShapeDelaySearch::partialsNorm(DataFrame const& in, int lastLooked, int E) const
{
    if (lastLooked < 0)
        return 0.f;
    auto const& bounds = static_cast<DataFrameAna const&>(in).mPeakBounds;
    int const Q = std::min(bounds[lastLooked + 1], E);
    float cur = 0.f, prev = 0.f;
    for (int n = 1; n <= Q; ++n) {
        cur += mCurrentSinAmp[n] * mCurrentSinAmp[n];
        prev += mLastSinAmp[n] * mLastSinAmp[n];
    }
    // The geometric mean of the two energies; 0 makes placeDelay report nothing found.
    return std::sqrt(cur * prev);
}

int ShapeDelaySearch::strongestPartials()
{
    FloatVector& weight = mPartialWeight;
    if (weight.empty())
        return 0;
    // Sorts a copy in descending order into mSortedWeight, with the original indices in
    // mPartialOrder.
    grelm::base_algo::sort(weight, mSortedWeight, mPartialOrder, "descend");
    float total = 0.f;
    for (float w : weight)
        total += w;
    // Keeps the fewest strongest partials whose weights reach ampSumThreshold of the total:
    // weights 5, 3, 2 with threshold 0.7 keep two, since 8 reaches 7.
    float const wanted = mParams.ampSumThreshold * total;
    int retained = 0;
    if (wanted > 0.f) {
        float sum = 0.f;
        while (retained < weight.size()) {
            sum += mSortedWeight[retained++];
            if (sum >= wanted)
                break;
        }
    }
    return retained;
}

void ShapeDelaySearch::scorePartialLags(int retained, int C)
{
    // score(k) = sum of w cos(phi + k s), by the three-term recurrence from
    // k = 0 and +-1 outwards.
    FloatVector const& weight = mPartialWeight;
    FloatVector const& omega = mPartialOmega;
    FloatVector const& phi = mPartialMismatch;
    int const lags = 2 * C + 1;
    FloatVector& score = mLagScores;
    score.resize(lags);
    std::fill(score.begin(), score.end(), 0.f);
    for (int r = 0; r < retained; ++r) {
        int const j = mPartialOrder[r];
        float const w = weight[j];
        // The phase step of one oversampled lag.
        float const step = omega[j] / static_cast<float>(mParams.oversampling);
        // cos(x + (k+1)s) = 2 cos s cos(x + ks) - cos(x + (k-1)s), so each further lag costs one
        // multiply and one subtract per direction.
        float const twoCos = 2.f * std::cos(step);
        float const x0 = w * std::cos(phi[j]);
        float up0 = x0, up1 = w * std::cos(phi[j] + step);
        float down0 = x0, down1 = w * std::cos(phi[j] - step);
        score[C] += x0;
        for (int k = 1; k <= C; ++k) {
            score[C + k] += up1;
            score[C - k] += down1;
            float const up2 = twoCos * up1 - up0;
            float const down2 = twoCos * down1 - down0;
            up0 = up1;
            up1 = up2;
            down0 = down1;
            down1 = down2;
        }
    }
}

void ShapeDelaySearch::writeLagArray(int win, double nominal, int C, int M, int h)
{
    FloatVector const& score = mLagScores;
    // M / 2 complex values provide the M floats that R spans.
    mLagArray.resize(M / 2);
    float* R = floats(mLagArray);
    std::fill(R, R + M, 0.f);
    if (2 * C + 1 > M)
        throw qvx_2_99_94::InternalError("Module_Synthese::prepareShapeInvariant:: lastPartInterpReal too small !\n",
                                         -1);
    long long const p = std::llrint(mParams.oversampling * nominal);
    // Lags sit around p = round(S nominal) and wrap on the circle: with M = 4096, p = 4000 and k =
    // 200, the score lands at 104.
    for (int k = -C; k <= C; ++k)
        R[wrapLag(p + k, M)] = score[C + k];
    FloatVector const& normaliser = mTables.normaliser[win];
    for (int n = 0; n < M; ++n)
        R[n] *= normaliser[wrapLag(n - h, M)];
}

float ShapeDelaySearch::spectrumLagScores(Frame const& f, int B, int& M)
{
    DataFrame const& in = f.in;
    int const win = f.win;
    int const L = f.lastSinBin;
    int const W = in.mWindowSize;
    SinSpectrum& last = f.lastSinSpectrum;
    int const N = mFftSize;
    int const S = mParams.oversampling;
    // X extension bins past B, at most 100 and never reaching N/2.
    int const X = std::min(N / 2 - B - 1, 100);
    int const G = B + X;
    int const old = last.size();
    // The last spectrum is zero-padded to cover the extension.
    last.resize(B + X + 1);
    for (int b = old; b < last.size(); ++b)
        last[b] = Cplx(0.f, 0.f);
    auto const& Y = f.mapped.of(in.mInfoInts, in.mInfoCplx, W, L, in.mRunningTime, in.mInfoCount, N);
    int const top = std::min(G, Y.size() - 1);

    float prev = 0.f, cur = 0.f;
    for (int b = 1; b < last.size(); ++b)
        prev += last[b].real() * last[b].real() + last[b].imag() * last[b].imag();
    for (int b = 1; b <= top; ++b)
        cur += Y[b].real() * Y[b].real() + Y[b].imag() * Y[b].imag();
    float const half = static_cast<float>(N / 2);
    // The geometric mean of the per-bin energies, divided by the oversampling.
    float const norm = std::sqrt((prev / half) * cur / half) / static_cast<float>(S);

    // The current spectrum goes to the lag array's store, the previous one
    // to the second work vector, interpolated to half bins when the frame is
    // not zero-padded by 2.
    int const r = 2 * W > N ? 2 : 1;
    CplxVector& current = mLagArray;
    current.resize(G + 1);
    for (int b = 0; b <= G; ++b)
        current[b] = b <= top ? Y[b] : Cplx(0.f, 0.f);
    FloatVector const& kernel = mTables.interpKernel[win];
    float const centre = mTables.interpCentre[win];
    if (r == 2) {
        mInterpolator.interpolate2(kernel, centre, current, current, G);
        mInterpolator.interpolate2(kernel, centre, last, mPreviousSpectrum, G);
    } else {
        mPreviousSpectrum.resize(last.size());
        for (int b = 0; b < last.size(); ++b)
            mPreviousSpectrum[b] = last[b];
    }

    // Cross-spectrum, faded over the extension, then the lags.
    int const end = G * r;
    current[0] = Cplx(0.f, 0.f);
    for (int b = 1; b <= end; ++b)
        current[b] = mPreviousSpectrum[b] * grelm::grelm_cplx_class::conj(current[b]);
    if (X > 0)
        for (int i = 0; B * r + i <= end; ++i)
            current[B * r + i] = current[B * r + i] * (static_cast<float>(X * r - i) / static_cast<float>(X * r));
    M = N * S * r;
    current.resize(M / 2);
    for (int b = end + 1; b < M / 2; ++b)
        current[b] = Cplx(0.f, 0.f);
    float* R = floats(current);
    // An in-place real transform of M points, through the plan resolved in setup.
    libfft::realfft(R, R, M, -1, mPlans.forSize(M));
    FloatVector const& normaliser = r == 2 ? mTables.halfBinNormaliser[win] : mTables.normaliser[win];
    for (int n = 0; n < M; ++n)
        R[n] *= normaliser[n];
    return norm;
}

bool ShapeDelaySearch::placeDelay(DataFrame const& in, int M, FloatVector const& q, long long p, int C, int K, int W,
                                  float norm, double nominal, bool transient)
{
    ShapeDelayInfo& info = mRecord;
    float const* R = floats(mLagArray);
    ShapeDelayChoice const choice = chooseShapeDelay(R, M, q, p, C, K, W, transient, mParams.interpCorrThreshold);
    info.mHasAlt = choice.hasAlt;
    if (choice.hasAlt)
        info.mAltWeight = choice.altWeight;
    int const primary = choice.primary;
    // Fails when there is no position, when the norm is negligible, or when the peak is under half
    // the norm.
    if (primary < 0 || !(norm > kFloatEps && R[primary] / norm >= 0.5f))
        return false;
    double position = refineShapePeak(R, M, primary);
    // Positions past M / 2 are negative lags.
    if (primary > M / 2)
        position -= M;
    info.mFound = true;
    int const S = mParams.oversampling;
    if (info.mHasAlt) {
        double alt = refineShapePeak(R, M, choice.second);
        if (alt > M / 2)
            alt -= M;
        info.mAltDelay = nominal - alt / S;
    }
    // The delay is nominal minus the lag in samples: position 100 at S = 2 with nominal 512 gives
    // 462.
    info.mDelay = nominal - position / S;

    if (mJitter.mValid) {
        // The jitter amplitude is scaled by rate times 0.001, from milliseconds to samples.
        double const a = mJitter(in.mTime, in.mRtParams) * mSampleRate * 0.001;
        double const u = mRandom() * 4.656612873077393e-10;
        double const jitter = 2 * (u - 0.5) * a;
        info.mDelay += jitter;
        // The same jitter shifts both delays, so the gap between them stays the same.
        if (info.mHasAlt)
            info.mAltDelay += jitter;
    }
    return info.mFound;
}

