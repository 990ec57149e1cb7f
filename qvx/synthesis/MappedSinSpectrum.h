#pragma once

// A frame's sinusoid spectrum as the synthesis places it: each bin moved by
// the frame's bin offsets and brought to the synthesis phase reference. Both
// the delay search and the memory of the last sinusoid spectrum ask for it
// while the same frame stays, so the result is kept and handed out again
// until another frame comes.

#include "framework/DataFrame.h"
#include "grelm/GrelmVectorDC.h"

class MappedSinSpectrum {
public:
    using Cplx = DataFrame::Cplx;
    using Spectrum = grelm::Container::GrelmVectorDC<Cplx>;
    using Offsets = grelm::Container::GrelmVectorDC<int>;

    // Room for a spectrum of fftSize; main thread, at connect.
    void setup(int fftSize) { mMapped.reserve(fftSize / 2 + 1); }
    void reset() { mMapped.clear(); }

    // S itself where nothing moves it (no bin up to last, no offsets and the
    // reference already the synthesis one); else S moved by offset up to bin
    // last and, unless ref is 1, its window-centre phase (window L of an
    // fftSize transform) removed; the kept result for the same frame (time
    // t and the same first bin). ref 0 is refused: the frame never set it.
    Spectrum const& of(Offsets const& offset, Spectrum const& S, int L, int last, double t, int ref, int fftSize);

private:
    bool sameFrame(Spectrum const& S, double t) const;

    Spectrum mMapped;
    // What identifies the frame mMapped was made from: its time, its first
    // non-zero bin and that bin's value.
    double mTime = 0.0;
    int mRefIndex = 0;
    Cplx mRefValue{0.f, 0.f};
};
