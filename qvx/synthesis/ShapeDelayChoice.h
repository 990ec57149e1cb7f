#pragma once

// Where on the circular lag array of the shape-invariance search the frame
// is placed: the best of three stretches of candidate positions around the
// nominal one, a second candidate when another stretch scores nearly as
// well, both moved up to their local peaks.

#include "grelm/GrelmVector.h"

struct ShapeDelayChoice {
    int primary = -1; // -1: no position could be chosen
    int second = -1;
    bool hasAlt = false;
    double altWeight = 0.0;
};

// R has M values; q is the lag weighting, p the nominal grid position, C the
// half range, K + 2 the length of the stretch of negative lags and W the
// window length (it bounds the climb). Positions whose weighting falls outside
// q score nothing, so displacements of most of a frame stay safe.
ShapeDelayChoice chooseShapeDelay(float const* R, int M, grelm::Container::GrelmVector<float> const& q, long long p,
                                  int C, int K, int W, bool transient, float corrTh);
// Index i on a circle of M positions.
int wrapLag(long long i, int M);
// Position of the peak at i refined by the parabola through its neighbours
// (none on a flat top).
double refineShapePeak(float const* R, int M, int i);
