// The delay search of shape invariance: which displacement of the current
// frame lines its partials up with the sinusoids already synthesised. Each
// candidate displacement (1/S sample apart around the nominal one) gets a
// score, either straight from the partials (a sum of weighted cosines) or
// from the cross-spectrum of the previous and current sinusoid spectra; a
// window-shaped weighting favours small deviations, and two nearly equal
// candidates are both kept and blended.

#include <algorithm>
#include <cmath>

#include "analysis/CartoFreq.h"
#include "fft/libfft.h"
#include "framework/DataFrameAna.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"
#include "grelm/Sorting.h"
#include "grelm/error.h"
#include "synthesis/Module_Synthese.h"
#include "synthesis/ShapeDelayChoice.h"

namespace {

using Cplx = SynthFrame::Cplx;

constexpr float kFloatEps = 1.1920929e-07f;
constexpr double kTwoPi = 6.283185307179586;

float* floats(SynthFrame::CplxVector& v) { return reinterpret_cast<float*>(v.data()); }

int wrapIndex(long long i, int M)
{
    long long const r = i % M;
    return static_cast<int>(r < 0 ? r + M : r);
}

} // namespace

bool Module_Synthese::shapePeakBased() const
{
    return mShapeInv != 0 && (mShapeOverlapMethod == 1 || (mShapeOverlapMethod == 2 && mTransMode != 0));
}

bool Module_Synthese::getShapeInvDelay(int win, double nominal, bool transient, long long, double, bool search)
{
    DataFrame& in = *mCurrentInput;
    if (!in.mHasExt)
        in.throwError("Module_Synthese::prepareShapeInvariant", "cannot retrieve extended header info\n");
    bool const peakBased = shapePeakBased();
    int const L = getLastSinBin(in);
    auto const& map = in.mInfoInts;
    int const offsetL = map.empty() || L >= map.size() ? 0 : map[L];
    int const W = in.mWindowSize;
    int const E = std::min(mvLastSinAmp.size() - 1, L);
    int const B = std::min(mvLastSinCplx.size() - 1, L + offsetL);
    mvAltAnaPhase.clear();

    ShapeDelayInfo& info = mShapeDelayInfo;
    if (info.mValid)
        throw qvx_2_99_94::InternalError("Module_Synthese::getDelay", "should not be called with a valid mShapeDelayInfo",
                                         -1);
    info.mSkipped = false;
    info.mFound = false;
    info.mValid = true;
    info.mDelay = nominal;
    info.mAltDelay = 0;
    info.mAltWeight = 0;

    if (peakBased && L > 0) {
        mvCurSinAmp.resize(L + 1);
        int const n = std::min(L + 1, in.mInfoCplx.size());
        float const* spectrum = reinterpret_cast<float const*>(in.mInfoCplx.data());
        carToAmpNP(n, spectrum, mvCurSinAmp.data(), grelm::false_tag{});
    }
    if (!search)
        return false;
    if ((peakBased && E <= 0) || (!peakBased && B <= 0)) {
        info.mSkipped = true;
        return false;
    }

    int const S = mShapeInv;
    int const K = static_cast<int>(std::nearbyint(S * W * 0.3));
    int const C = K + 1;
    long long const p = std::llrint(S * nominal);
    FloatVector const* weighting = &mvShapeKernels2[win];
    int M = mFFTSize * S;
    float norm = 0.f;
    if (peakBased) {
        norm = peakLagScores(in, win, nominal, E, C, M);
    } else {
        norm = spectrumLagScores(in, win, L, B, W, M);
        if (M != mFFTSize * S)
            weighting = &mvShapeKernels4[win];
    }
    return placeDelay(M, *weighting, p, C, K, W, norm, nominal, transient);
}

float Module_Synthese::peakLagScores(DataFrame const& in, int win, double nominal, int E, int C, int M)
{
    int const W = in.mWindowSize;
    double const hop = in.mHop;
    int const h = hop > 0 && hop < W / 2.0 ? static_cast<int>(std::nearbyint(hop)) : 0;
    int const lastLooked = collectPartials(in, nominal, E, h);
    float const norm = partialsNorm(in, lastLooked, E);
    scorePartialLags(strongestPartials(), C);
    writeLagArray(win, nominal, C, M, h);
    auto const& map = in.mInfoInts;
    mvBinWork.resize(map.size());
    for (int i = 0; i < map.size(); ++i)
        mvBinWork[i] = map[i];
    return norm;
}

int Module_Synthese::collectPartials(DataFrame const& in, double nominal, int E, int h)
{
    auto const& freq = in.mEnvB.empty() ? in.mFreq : in.mEnvB;
    FloatVector const& synPhase = mvPhaseWork.empty() ? mvLastSinPhase : mvPhaseWork;
    bool const headerPhases = !in.mEnvA.empty();
    auto anaPhase = [&](int n) { return headerPhases ? in.mEnvA[n] : in.mPha[n]; };
    auto const& map = in.mInfoInts;
    float const binAngle = static_cast<float>(kTwoPi / mFFTSize);
    float const freqAngle = static_cast<float>(kTwoPi * h / mSampleRate);
    float const lead = static_cast<float>(nominal) - static_cast<float>(h);

    // The partials: weight, angular frequency and phase mismatch.
    FloatVector& weight = mvSiHalf1;
    FloatVector& omega = mvSiHalf2;
    FloatVector& phi = mvSiHalf3;
    weight.clear();
    omega.clear();
    phi.clear();
    if (mvCurSinAmp.empty())
        grelm::GrelmError("min/max_elem called for empty vector \n");
    int const strongest =
        static_cast<int>(std::max_element(mvCurSinAmp.begin(), mvCurSinAmp.end()) - mvCurSinAmp.begin());

    bool const ana = in.mFrameKind == 1 || in.mFrameKind == 3;
    static grelm::Container::GrelmVectorDC<int> const none;
    auto const& peaks = ana ? static_cast<DataFrameAna const&>(in).mPeakPos : none;
    auto const& bounds = ana ? static_cast<DataFrameAna const&>(in).mPeakBounds : none;
    int counted = 0;
    int lastLooked = -1;
    for (int i = 0; i < peaks.size() && counted < 20; ++i) {
        int const b = peaks[i];
        if (b >= E)
            break;
        if (mvCurSinAmp[b] == 0.f)
            continue;
        lastLooked = i;
        int const r0 = bounds[i];
        int const r1 = std::min(bounds[i + 1] - 1, E);
        if (r1 < r0)
            grelm::GrelmError("min/max_elem called for empty vector \n");
        if (*std::max_element(mvLastSinAmp.begin() + r0, mvLastSinAmp.begin() + r1 + 1) == 0.f)
            continue;
        for (int n = r0; n <= r1; ++n) {
            float const w = mvCurSinAmp[n] * mvLastSinAmp[n];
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

float Module_Synthese::partialsNorm(DataFrame const& in, int lastLooked, int E) const
{
    if (lastLooked < 0)
        return 0.f;
    auto const& bounds = static_cast<DataFrameAna const&>(in).mPeakBounds;
    int const Q = std::min(bounds[lastLooked + 1], E);
    float cur = 0.f, prev = 0.f;
    for (int n = 1; n <= Q; ++n) {
        cur += mvCurSinAmp[n] * mvCurSinAmp[n];
        prev += mvLastSinAmp[n] * mvLastSinAmp[n];
    }
    return std::sqrt(cur * prev);
}

int Module_Synthese::strongestPartials()
{
    FloatVector& weight = mvSiHalf1;
    if (weight.empty())
        return 0;
    grelm::base_algo::sort(weight, mvSiHalf4, mvSiIndexA, "descend");
    float total = 0.f;
    for (float w : weight)
        total += w;
    float const wanted = mShapeAmpSumTh * total;
    int retained = 0;
    if (wanted > 0.f) {
        float sum = 0.f;
        while (retained < weight.size()) {
            sum += mvSiHalf4[retained++];
            if (sum >= wanted)
                break;
        }
    }
    return retained;
}

void Module_Synthese::scorePartialLags(int retained, int C)
{
    // score(k) = sum of w cos(phi + k s), by the three-term recurrence from
    // k = 0 and +-1 outwards.
    FloatVector const& weight = mvSiHalf1;
    FloatVector const& omega = mvSiHalf2;
    FloatVector const& phi = mvSiHalf3;
    int const lags = 2 * C + 1;
    FloatVector& score = mvSiWorkA;
    score.resize(lags);
    std::fill(score.begin(), score.end(), 0.f);
    for (int r = 0; r < retained; ++r) {
        int const j = mvSiIndexA[r];
        float const w = weight[j];
        float const step = omega[j] / static_cast<float>(mShapeInv);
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

void Module_Synthese::writeLagArray(int win, double nominal, int C, int M, int h)
{
    FloatVector const& score = mvSiWorkA;
    mvSiCplxA.resize(M / 2);
    float* R = floats(mvSiCplxA);
    std::fill(R, R + M, 0.f);
    if (2 * C + 1 > M)
        throw qvx_2_99_94::InternalError("Module_Synthese::prepareShapeInvariant:: lastPartInterpReal too small !\n",
                                         -1);
    long long const p = std::llrint(mShapeInv * nominal);
    for (int k = -C; k <= C; ++k)
        R[wrapIndex(p + k, M)] = score[C + k];
    FloatVector const& normaliser = mvShapeKernels1[win];
    for (int n = 0; n < M; ++n)
        R[n] *= normaliser[wrapIndex(n - h, M)];
}

float Module_Synthese::spectrumLagScores(DataFrame const& in, int win, int L, int B, int W, int& M)
{
    int const N = mFFTSize;
    int const S = mShapeInv;
    int const X = std::min(N / 2 - B - 1, 100);
    int const G = B + X;
    int const old = mvLastSinCplx.size();
    mvLastSinCplx.resize(B + X + 1);
    for (int b = old; b < mvLastSinCplx.size(); ++b)
        mvLastSinCplx[b] = Cplx(0.f, 0.f);
    auto const& Y = mappedSinCplx(in.mInfoInts, in.mInfoCplx, W, L, in.mRunningTime, in.mInfoCount);
    int const top = std::min(G, Y.size() - 1);

    float prev = 0.f, cur = 0.f;
    for (int b = 1; b < mvLastSinCplx.size(); ++b)
        prev += mvLastSinCplx[b].real() * mvLastSinCplx[b].real() + mvLastSinCplx[b].imag() * mvLastSinCplx[b].imag();
    for (int b = 1; b <= top; ++b)
        cur += Y[b].real() * Y[b].real() + Y[b].imag() * Y[b].imag();
    float const half = static_cast<float>(N / 2);
    float const norm = std::sqrt((prev / half) * cur / half) / static_cast<float>(S);

    // The current spectrum goes to the lag array's store, the previous one
    // to the second work vector, interpolated to half bins when the frame is
    // not zero-padded by 2.
    int const r = 2 * W > N ? 2 : 1;
    mvSiCplxA.resize(G + 1);
    for (int b = 0; b <= G; ++b)
        mvSiCplxA[b] = b <= top ? Y[b] : Cplx(0.f, 0.f);
    if (r == 2) {
        freqInterpol2(mvInterpKernels1[win], mvNormVector[win], mvSiCplxA, mvSiCplxA, G);
        freqInterpol2(mvInterpKernels1[win], mvNormVector[win], mvLastSinCplx, mvSiCplxB, G);
    } else {
        mvSiCplxB = mvLastSinCplx;
    }

    // Cross-spectrum, faded over the extension, then the lags.
    int const last = G * r;
    mvSiCplxA[0] = Cplx(0.f, 0.f);
    for (int b = 1; b <= last; ++b)
        mvSiCplxA[b] = mvSiCplxB[b] * grelm::grelm_cplx_class::conj(mvSiCplxA[b]);
    if (X > 0)
        for (int i = 0; B * r + i <= last; ++i)
            mvSiCplxA[B * r + i] = mvSiCplxA[B * r + i] * (static_cast<float>(X * r - i) / static_cast<float>(X * r));
    M = N * S * r;
    mvSiCplxA.resize(M / 2);
    for (int b = last + 1; b < M / 2; ++b)
        mvSiCplxA[b] = Cplx(0.f, 0.f);
    float* R = floats(mvSiCplxA);
    libfft::realfft(R, R, M, -1, mTransform.plans().forSize(M));
    FloatVector const& normaliser = r == 2 ? mvShapeKernels3[win] : mvShapeKernels1[win];
    for (int n = 0; n < M; ++n)
        R[n] *= normaliser[n];
    return norm;
}

bool Module_Synthese::placeDelay(int M, FloatVector const& q, long long p, int C, int K, int W, float norm,
                                 double nominal, bool transient)
{
    ShapeDelayInfo& info = mShapeDelayInfo;
    float const* R = floats(mvSiCplxA);
    ShapeDelayChoice const choice = chooseShapeDelay(R, M, q, p, C, K, W, transient, mShapeInterpCorrTh);
    info.mHasAlt = choice.hasAlt;
    if (choice.hasAlt)
        info.mAltWeight = choice.altWeight;
    int const primary = choice.primary;
    if (primary < 0 || !(norm > kFloatEps && R[primary] / norm >= 0.5f))
        return false;
    double position = refineShapePeak(R, M, primary);
    if (primary > M / 2)
        position -= M;
    info.mFound = true;
    int const S = mShapeInv;
    if (info.mHasAlt) {
        double alt = refineShapePeak(R, M, choice.second);
        if (alt > M / 2)
            alt -= M;
        info.mAltDelay = nominal - alt / S;
    }
    info.mDelay = nominal - position / S;

    if (mShapeRand.mValid) {
        DataFrame const& in = *mCurrentInput;
        double const a = mShapeRand(in.mTime, in.mRtParams) * mSampleRate * 0.001;
        double const u = mRandomEngine() * 4.656612873077393e-10;
        double const jitter = 2 * (u - 0.5) * a;
        info.mDelay += jitter;
        if (info.mHasAlt)
            info.mAltDelay += jitter;
    }
    return info.mFound;
}

namespace {

// One stretch of candidate positions: the best weighted score and where.
struct Stretch {
    float value = 0.f;
    int index = -1;
};

// Positions first .. last, each scored R[n] x q[n + shift]; a position whose
// weighting index falls outside q scores nothing.
Stretch scoreStretch(float const* R, Module_Synthese::FloatVector const& q, int first, int last, long long shift)
{
    Stretch s;
    bool any = false;
    for (int n = first; n <= last; ++n) {
        long long const k = n + shift;
        if (k < 0 || k >= q.size())
            continue;
        float const v = R[n] * q[static_cast<int>(k)];
        if (!any || v > s.value) {
            s.value = v;
            s.index = n;
            any = true;
        }
    }
    return s;
}

// Climbs R from i to the right, then to the left, while a neighbour is
// strictly larger, at most `steps` moves in all.
int climb(float const* R, int M, int i, int steps)
{
    int moves = 0;
    while (moves < steps && R[wrapIndex(i + 1, M)] > R[i]) {
        i = wrapIndex(i + 1, M);
        ++moves;
    }
    while (moves < steps && R[wrapIndex(i - 1, M)] > R[i]) {
        i = wrapIndex(i - 1, M);
        ++moves;
    }
    return i;
}


} // namespace

ShapeDelayChoice chooseShapeDelay(float const* R, int M, grelm::Container::GrelmVector<float> const& q, long long p,
                                  int C, int K, int W, bool transient, float corrTh)
{
    ShapeDelayChoice choice;
    if (p <= 0) {
        choice.primary = static_cast<int>(std::max_element(R, R + M) - R);
        return choice;
    }
    int const Q = q.size();
    Stretch const A = scoreStretch(R, q, 0, static_cast<int>(std::min<long long>(p - 1, C)), M - p);
    Stretch const B = scoreStretch(R, q, Q - K - 2, Q - 1, -p);
    Stretch const Cs = p > C ? Stretch{} : scoreStretch(R, q, static_cast<int>(p), C, -p);
    Stretch const* win = nullptr;
    Stretch const* alt = nullptr;
    if (A.value >= Cs.value && A.value >= B.value) {
        win = &A;
        alt = Cs.value > B.value ? &Cs : &B;
    } else if (Cs.value >= A.value && Cs.value >= B.value) {
        win = &Cs;
        alt = A.value > B.value ? &A : &B;
    } else if (B.value >= A.value && B.value >= Cs.value) {
        win = &B;
        alt = Cs.value > A.value ? &Cs : &A;
    } else {
        MessageDie("prepareShapeInv:: Error the impossible happened\n");
    }
    // A stretch without a scored position has nowhere to place the frame.
    if (win->index < 0)
        return choice;
    choice.primary = win->index;
    if (!transient) {
        float const V = win->value;
        float const U = alt->value;
        if (U > corrTh * V && alt->index >= 0) {
            choice.hasAlt = true;
            choice.altWeight = (U - corrTh * V) / (2 * (1 - corrTh) * V);
            choice.second = alt->index;
        }
    }
    int const steps = W / 16;
    choice.primary = climb(R, M, choice.primary, steps);
    if (choice.hasAlt) {
        choice.second = climb(R, M, choice.second, steps);
        if (choice.second == choice.primary) {
            choice.hasAlt = false;
            choice.second = -1;
        }
    }
    return choice;
}

double refineShapePeak(float const* R, int M, int i)
{
    double const y0 = R[i];
    double const ym = R[wrapIndex(i - 1, M)];
    double const yp = R[wrapIndex(i + 1, M)];
    double const offset = yp + ym >= 2 * y0 ? 0.0 : (yp - ym) / (2 * (yp + ym - 2 * y0));
    return i - offset;
}
