#pragma once

// What the FFT module writes: every representation of one transform at once
// (the packed complex spectrum with and without its linear-phase trend, the
// amplitude/phase pairs, auxiliary per-bin values). The frame's views point
// into these members rather than into the data vector.

#include "framework/DataFrame.h"

class FftFrame : public DataFrame {
public:
    template <class T>
    using Vec = grelm::Container::GrelmVectorDC<T>;

    explicit FftFrame(Allocator const& alloc);
    FftFrame(int size, Allocator const& alloc);
    explicit FftFrame(DataFrame const& src);
    FftFrame(FftFrame const& src);

    FftFrame* clone() const override;
    DataFrame& assignTo(DataFrame const& src) override;

    // n complex pairs, shown by the complex view.
    void initCplx(unsigned long n);
    // n + 2 values of (amplitude, phase) pairs, shown by the views asked for.
    void initAmpPha(unsigned long n, bool amp, bool pha);
    // Room for every representation of an n-point transform: which ones a
    // run asks for is known only once all its stages have connected.
    void reserveSpectra(int n);

    Vec<Cplx> mCplx;
    Vec<Cplx> mCplxTrend;
    Vec<float> mAmpPha;
    Vec<float> mAuxA;
    Vec<float> mAuxB;
    Vec<float> mAuxC;
    float mWinEnergyNorm = -1.0f;

private:
    void viewAmpPha(bool amp, bool pha);
};
