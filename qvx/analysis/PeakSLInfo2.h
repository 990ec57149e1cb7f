#pragma once

// The sinusoidal-peak estimator of one analysis window: the window's bias
// correction for the quadratic interpolation of log amplitude and phase, the
// analysis bin spacing, and a table of spectra of the window applied to
// linear chirps of rising slope, from which a model peak of any slope is
// read. Built once per window and reference FFT size (shared by the channels
// of a window set), then only read while frames run.

#include "fft/libfft.h"
#include "grelm/GrelmVector.h"
#include "grelm/VectorRange.h"
#include "grelm/cplx.h"

template <class T>
class PeakSLInfo2 {
public:
    template <class E>
    using Vector = grelm::Container::GrelmVector<E>;
    using CplxD = grelm::grelm_cplx_class::cplx<double>;
    using Cplx = grelm::grelm_cplx_class::cplx<T>;
    using Range = grelm::Container::VectorRange<Cplx>;

    PeakSLInfo2() = default;

    // Window w (length L), reference size M = N f, oversampling f, window
    // type and parameter, slope count K (at least 1) and largest slope S.
    template <class W>
    void init(W const& w, int M, int f, lf_WindowType type, int K, double S, double parameter, fft_list_s* plans)
    {
        initWindow(w.data(), w.size(), M, f, type, K, S, parameter, plans);
    }
    void initBiasCorrection(lf_WindowType type, double parameter);
    // A unit chirp of out's length with phase 0 at its centre, at a quarter
    // of the sampling rate there, falling by 2 pi s over the whole chirp.
    template <class V>
    static void fmlinnt(double s, V& out);

    // Frequency (cycles per sample), phase, amplitude and slope of the peak at
    // bin k from the log amplitudes and phases of bins k - 1, k, k + 1.
    void getAbeSmithEst(double aLow, double aMid, double aHigh, double pLow, double pMid, double pHigh, int k,
                        double& freq, double& phase, double& amp, double& slope) const;
    // The vertex of the amplitude and phase parabolas, bias-corrected when
    // the window has all nine coefficients.
    void abesmith(double A2, double A1, double A0, double P2, double P1, double P0, double scale, double& amp,
                  double& offset, double& beta, double& phase) const;
    // The model peak of a table slope over relative bins [first, last], at
    // the bin centre or moved by x analysis bins.
    Range& getPeakCplx(double slope, int first, int last, Range& out) const;
    Range& getPeakCplx(double slope, double x, int first, int last, Range& out) const;

    int mCentreBin = 0;
    Vector<CplxD> mFftBuffer;
    Vector<CplxD> mChirp;
    Vector<Vector<Cplx>> mSlopeSpectra;
    double mSlopeStep = 0.0;
    double mMaxSlope = 0.0;
    Vector<double> mBiasCorrection;
    int mWindowLength = 0;
    int mWindowType = -1;
    int mOversampling = 1;
    double mBinRadians = 0.0;
    // 2 / sum of the window: the amplitude scale with which model peaks are
    // rebuilt on the spectrum's magnitude scale.
    double mWindowNorm = 0.0;

private:
    void initWindow(float const* w, int L, int M, int f, lf_WindowType type, int K, double S, double parameter,
                    fft_list_s* plans);
    // The two table entries around |slope| and their weights.
    void slopeEntries(double slope, int& lo, int& hi, T& wLo, T& wHi) const;
    // The mixed entries at table bins c_T + (first + j) v - shift.
    Range& readTable(double slope, double shift, int first, int last, Range& out) const;
};

template <class T>
template <class V>
void PeakSLInfo2<T>::fmlinnt(double s, V& out)
{
    int const P = out.size();
    double const b = P - 1;
    double const pi = 3.141592653589793;
    for (int n = 0; n < P; ++n) {
        double const x = n - b / 2;
        double const phi = x * pi / 2 - (s * pi / b) * x * x;
        out[n] = {std::cos(phi), std::sin(phi)};
    }
}

extern template class PeakSLInfo2<float>;

// Deletes an estimator made by the analysis or synthesis connection, for the
// run record's owning pointers.
void deletePeakSLInfo2(PeakSLInfo2<float>* info);
