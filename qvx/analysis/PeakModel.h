#pragma once

// The model of one sinusoidal peak shared by the peak operations: its
// estimate from the bins around a maximum and its rebuilt complex spectrum.

#include "grelm/GrelmVector.h"
#include "grelm/cplx.h"

class DataFrameAna;
class PeakProcessor;
template <class T>
class PeakSLInfo2;

namespace qvx_internal {

// The region of peak i: the analysis's adjusted minima when it has them.
int peakRegionLow(DataFrameAna const* frame, int i);
int peakRegionHigh(DataFrameAna const* frame, int i);

// The sinusoid degree of bin k, 0 (noise) to 63, from its class byte.
int sinusoidDegree(DataFrameAna const* frame, int k);

// Whether bin k has any class at all (its byte is not 0).
bool classified(DataFrameAna const* frame, int k);

// Whether the frame carries restart marks; marks without a complete
// transient record are an InternalError with the given text.
bool checkedRestartMarks(DataFrameAna const* frame, char const* text);

// Frequency (cycles per sample), amplitude (on the spectrum's magnitude
// scale), phase at the window centre and slope of peak i: the interpolated
// estimate when the peak is a clean maximum, else its bin's own values.
void estimateSinusoidalParams(PeakProcessor* processor, DataFrameAna const* frame, PeakSLInfo2<float> const* est,
                              int i, double& freq, double& amp, double& phase, double& slope);

// The spectrum of a model peak at bin k + x over bins [lo, hi] into out,
// scaled to amplitude a and turned to phase ph; windowNorm is 2 / sum(w).
void getCplxPeakForSlope(DataFrameAna const* frame, PeakSLInfo2<float> const* est, int k, int lo, int hi,
                         grelm::Container::GrelmVector<grelm::grelm_cplx_class::cplx<float>>& out, double ph,
                         double sl, double x, double a, int M, double windowNorm);

} // namespace qvx_internal
