#pragma once

// The library's wrapper of the platform LAPACK's general eigenvalue routine.

#include "grelm/cplx.h"

namespace grelm_lapack_interface {

// Eigenvalues w (and, as asked, eigenvectors) of the n x n column-major
// matrix A, which is overwritten; info receives the routine's status.
void geev(char jobvl, char jobvr, int n, double* A, int lda, grelm::grelm_cplx_class::cplx<double>* w, double* vl,
          int ldvl, double* vr, int ldvr, int& info);

} // namespace grelm_lapack_interface
