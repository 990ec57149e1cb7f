// The polar form of a frame whose complex spectrum the peak shifting
// rewrote, with each bin's frequency moved by the change of the phase
// offset that the shifting gave it, so that frequencies and phases agree
// from frame to frame.

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

#include "analysis/CartoFreq.h"
#include "analysis/PeakProcessor.h"
#include "framework/DataFrameAna.h"

namespace {

// Bins first to last - 1 of the frequency correction, one at a time.
void correctFrequencies(int first, int last, float const* ampPha, float* mem, float* change, float* freq, float c)
{
    for (int k = first; k < last; ++k) {
        float const phi = ampPha[2 * k + 1];
        float const d1 = phi - mem[k];
        float const d2 = d1 - change[k];
        mem[k] = phi;
        change[k] = d1;
        freq[k] += qvx_internal::wrapRint(d2) * c;
    }
}

// The same four bins a step from bin 0; returns the first bin left over.
int correctFrequencies4(int last, float const* ampPha, float* mem, float* change, float* freq, float c)
{
    __m128 const twoPi = _mm_set1_ps(6.2831855f), inv = _mm_set1_ps(0.15915494f), scale = _mm_set1_ps(c);
    int k = 0;
    for (; k + 4 <= last; k += 4) {
        __m128 const a = _mm_loadu_ps(ampPha + 2 * k), b = _mm_loadu_ps(ampPha + 2 * k + 4);
        __m128 const phi = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        __m128 const d1 = _mm_sub_ps(phi, _mm_loadu_ps(mem + k));
        __m128 const d2 = _mm_sub_ps(d1, _mm_loadu_ps(change + k));
        __m128 const m = _mm_cvtepi32_ps(_mm_cvtps_epi32(_mm_mul_ps(d2, inv)));
        __m128 const wrapped = _mm_sub_ps(d2, _mm_mul_ps(twoPi, m));
        _mm_storeu_ps(mem + k, phi);
        _mm_storeu_ps(change + k, d1);
        _mm_storeu_ps(freq + k, _mm_add_ps(_mm_loadu_ps(freq + k), _mm_mul_ps(wrapped, scale)));
    }
    return k;
}

} // namespace

void PeakProcessor::reconstructAPF(DataFrameAna* frame, Vector<float>& phaseMemory, Vector<float>& phaseChangeMemory,
                                   bool trackPhase, bool vectorCode)
{
    if (!frame->mHasExt)
        frame->throwError("PeakProcessor::reconstructAPF", "cannot retrieve extended header info\n");
    bool const tracking = trackPhase && !frame->mNoUnwrap;
    if (tracking)
        phaseMemory = frame->mPha;
    int const n = mFftSize;
    auto const* spectrum = reinterpret_cast<float const*>(frame->mCplx.data());
    if (vectorCode)
        carToPol(n, spectrum, frame->mBD.data(), grelm::true_tag{});
    else
        carToPol(n, spectrum, frame->mBD.data(), grelm::false_tag{});
    frame->mInfoCount = 1;
    frame->mInfoCplx = mApfSpectrum;
    if (tracking) {
        int const half = n / 2;
        float const c = static_cast<float>(mSampleRate / (frame->mHop2 * 6.283185307179586));
        float const* ap = frame->mBD.data();
        float* mem = phaseMemory.data();
        float* change = phaseChangeMemory.data();
        float* freq = frame->mFreq.data();
        float const f0 = freq[0];
        // Bin 0 keeps its frequency; the four-bin form runs over it and
        // leaves its phase change behind.
        int first = 1;
        if (vectorCode) {
            first = std::max(1, correctFrequencies4(half, ap, mem, change, freq, c));
            freq[0] = f0;
        }
        mem[0] = ap[1];
        correctFrequencies(first, half, ap, mem, change, freq, c);
        float const d1 = ap[2 * half + 1] - mem[half];
        if (std::fabs(qvx_internal::wrapRint(d1)) < 0.1f) {
            double const h = 0.5 * mSampleRate;
            freq[half] = static_cast<float>(freq[half] < h ? h : h - 0.1);
        }
    } else {
        phaseMemory = frame->mPha;
        for (auto& v : phaseChangeMemory)
            v = 0.0f;
    }
    if (!frame->mEnvB.empty()) {
        frame->mEnvB = frame->mFreq;
        frame->mEnvA = frame->mPha;
    }
}
