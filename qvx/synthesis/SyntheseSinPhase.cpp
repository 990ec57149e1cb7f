// The sinusoid spectrum of a frame as the synthesis places it, and the
// region-wise phase randomisation of a complex spectrum: each region from a
// rise to the end of its descent turns by one random angle whose spread
// grows with the amount, and its gain keeps the level that the randomised
// overlap would otherwise lose.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "analysis/CartoFreq.h"
#include "fft/libfft.h"
#include "grelm/Phase.h"
#include "grelm/QVXError.h"
#include "synthesis/Module_Synthese.h"

namespace {

using Cplx = SynthFrame::Cplx;

float wrapRegion(float x) { return x - 6.2831855f * std::nearbyint(x * 0.15915494f); }

float power(Cplx const& v) { return v.real() * v.real() + v.imag() * v.imag(); }

bool isZero(Cplx const& v) { return v.real() == 0.f && v.imag() == 0.f; }

// Once per process, whichever module gets there first.
std::atomic<bool> overflowWarned{false};

} // namespace

grelm::Container::GrelmVectorDC<Cplx> const&
Module_Synthese::mappedSinCplx(grelm::Container::GrelmVectorDC<int> const& offset,
                               grelm::Container::GrelmVectorDC<Cplx> const& S, int L, int last, double t, int ref)
{
    if (S.empty() || last == 0 || (offset.empty() && ref == 1))
        return S;
    int const n = S.size();
    if (mvMappedSinCplx.size() == n && t == mMappedSinTime && mMappedSinRefIdx < n &&
        S[mMappedSinRefIdx].real() == mMappedSinRefValue.real() &&
        S[mMappedSinRefIdx].imag() == mMappedSinRefValue.imag())
        return mvMappedSinCplx;
    if (ref == 0)
        throw qvx_2_99_94::InternalError("Module_Synthese::mappedSinCplx:: RefPos is uninitialized \n", -1);

    int const top = std::min(last, n - 1);
    mMappedSinRefIdx = 0;
    mMappedSinRefValue = S[0];
    mMappedSinTime = t;
    int first = top + 1;
    for (int i = 0; i <= top; ++i)
        if (!isZero(S[i])) {
            first = i;
            mMappedSinRefIdx = i;
            mMappedSinRefValue = S[i];
            break;
        }

    if (!offset.empty()) {
        mvMappedSinCplx.resize(n);
        for (Cplx& v : mvMappedSinCplx)
            v = Cplx(0.f, 0.f);
        for (int i = first; i <= top; ++i)
            mvMappedSinCplx[i + offset[i]] += S[i];
    } else {
        mvMappedSinCplx = S;
    }
    if (ref != 1) {
        float* data = reinterpret_cast<float*>(mvMappedSinCplx.data());
        libfft::phdetrendc(data, data + 2 * (top + 1), data, L, mFFTSize, 1);
    }
    return mvMappedSinCplx;
}

void Module_Synthese::randomize_phase(grelm::Container::VectorRange<Cplx>& X, FloatVector& P, int lowBin,
                                      float lowAmount, float sinAmount, float belowAmount, int highBin,
                                      FloatVector const& Q, grelm::Container::VectorRange<float>& R,
                                      grelm::Container::VectorRange<float> const& F, FloatVector const& C,
                                      grelm::Container::GrelmVector<unsigned char> const& B, float hop)
{
    if (P.size() != Q.size())
        P.resize(Q.size());
    float const k = static_cast<float>(hop * 6.283185307179586 / mSampleRate);
    for (int i = 0; i < Q.size(); ++i)
        P[i] = Q[i] + F[i] * k;

    int const n = X.size();
    int s = 0;
    while (s < n) {
        // Ascent (bin s always), then descent; a NaN ends the ascent and
        // continues the descent.
        int j = s + 1;
        float prev = power(X[s]);
        while (j < n && power(X[j]) >= prev)
            prev = power(X[j++]);
        while (j < n && !(power(X[j]) > prev))
            prev = power(X[j++]);
        int const end = j;

        float E = 0.f, D = 0.f, Ef = 0.f;
        for (int i = s; i < end; ++i) {
            float const e = power(X[i]);
            E += e;
            D += e * wrapRegion(P[i] - R[i]);
            if (B[i] != 0)
                Ef += e;
        }
        bool const flagged = static_cast<double>(Ef) > 0.25 * static_cast<double>(E);
        float alpha = sinAmount;
        if (flagged) {
            int const c = s + (end - s) / 2;
            if (c <= lowBin)
                alpha = belowAmount;
            else if (c >= highBin)
                alpha = 1.f;
            else
                alpha = std::min(1.f, static_cast<float>(c - lowBin) * (1.f - lowAmount) /
                                              static_cast<float>(highBin - lowBin) +
                                          lowAmount);
        }
        if (alpha > 1.1920929e-07f) {
            float m = std::fabs(E) > 1.1754944e-38f ? D / E : 0.f;
            int row = static_cast<int>(std::nearbyint(alpha / mRndStep));
            if (row > mRndTableMaxIndex) {
                if (!overflowWarned.exchange(true))
                    std::fprintf(stderr, "ampcompensation overflow alpha = %f alind %d \n", alpha, row);
                row = mRndTableMaxIndex;
            }
            float const u = mRandom();
            float phi = ((u - 0.5f) * (mRndPhaseRange * alpha)) * 2.f;
            float const g = C[row];
            if (flagged) {
                m *= alpha;
                phi += m;
                for (int i = s; i < end; ++i)
                    R[i] = wrapRegion(R[i] + m);
            }
            Cplx const turn(g * std::cos(phi), g * std::sin(phi));
            for (int i = s; i < end; ++i)
                X[i] = X[i] * turn;
        }
        s = end;
    }
}

int Module_Synthese::getLastSinBin(DataFrame const& in) const
{
    if (!in.mHasExt)
        in.throwError("Module_Synthese::getLastSinBin", "cannot retrieve extended header info\n");
    int const cap = in.mInfoCplx.size() - 1;
    int b = std::min(static_cast<int>(std::nearbyint(in.mVuf / mBinWidth + 0.5)), cap);
    if (mShapeInv != 0 && mTransMode != 0 && b > 0)
        b = std::max(b, std::min(in.mExtI, cap));
    return b;
}

void Module_Synthese::keepLastSinSpectrum(DataFrame const& in, int L)
{
    int const b = getLastSinBin(in);
    mLastSinBin = b;
    if (b <= 0) {
        mvLastSinCplx.clear();
        mvLastSinAmp.clear();
        return;
    }
    if (shapePeakBased()) {
        mvLastSinAmp.resize(b + 1);
        carToAmpNP(b + 1, reinterpret_cast<float const*>(in.mInfoCplx.data()), mvLastSinAmp.data(),
                   grelm::false_tag{});
    }
    auto const& map = in.mInfoInts;
    auto const& S = mappedSinCplx(map, in.mInfoCplx, L, b, in.mRunningTime, in.mInfoCount);
    int const shift = map.empty() || b >= map.size() ? 0 : map[b];
    int const c = std::min(shift + b < 0 ? 0 : shift + b + 1, S.size());
    mvLastSinCplx.resize(c);
    for (int i = 0; i < c; ++i)
        mvLastSinCplx[i] = S[i];
    if (c > 0)
        mvLastSinCplx[0] = Cplx(0.f, 0.f);
}

void Module_Synthese::updateLastSinPhase()
{
    if (mShapeInv == 0 || mvLastSinCplx.empty())
        return;
    int const n = mvLastSinCplx.size();
    FloatVector const& phi = mvPhaseWork.empty() ? mvLastSinPhase : mvPhaseWork;
    if (!mCurrentInput->mHasExt)
        mCurrentInput->throwError("Module_Synthese::updateLastSinPhase", "cannot retrieve extended header info\n");
    auto const& map = mCurrentInput->mInfoInts;
    for (int j = 1; j < n && j < phi.size(); ++j) {
        int const target = map.empty() ? j : (j < map.size() ? j + map[j] : -1);
        if (target < 0 || target >= n)
            continue;
        Cplx& v = mvLastSinCplx[target];
        if (isZero(v))
            continue;
        // The magnitude without overflow of the squares.
        float const a = std::fabs(v.real()), b = std::fabs(v.imag());
        float const big = std::max(a, b), small = std::min(a, b);
        float const r = big > 0.f ? small / big : 0.f;
        float const magnitude = big * std::sqrt(1.f + r * r);
        v = Cplx(magnitude * std::cos(phi[j]), magnitude * std::sin(phi[j]));
    }
    mvLastSinCplx[0] = Cplx(0.f, 0.f);
}

void Module_Synthese::interpolPhaseVectors(grelm::Container::VectorRange<float>& a,
                                           grelm::Container::VectorRange<float> const& b, double w)
{
    int const n = std::min(a.size(), b.size());
    mvSiWorkD.resize(n);
    for (int i = 0; i < n; ++i)
        mvSiWorkD[i] = b[i] - a[i];
    grelm::sig_proc::wrapPhase(mvSiWorkD);
    for (int i = 0; i < n; ++i)
        a[i] = grelm::sig_proc::detail::wrapOne(static_cast<float>(a[i] + w * mvSiWorkD[i]));
}
