#pragma once

// The minimum-phase spectrum with the magnitude of a given half spectrum,
// by folding its real cepstrum.

#include "grelm/GrelmVector.h"
#include "grelm/cplx.h"

namespace qvx_internal {

using CplxVector = grelm::Container::GrelmVector<grelm::grelm_cplx_class::cplx<float>>;

// in holds bins 0..n-1 of a real spectrum of size 2n - 2; the power is
// floored at the float epsilon. The three work vectors are the caller's and
// keep their storage from call to call.
CplxVector& Spec2MinPhaseSpec3(CplxVector const& in, CplxVector& out, CplxVector& logWork,
                               grelm::Container::GrelmVector<float>& cepstrumWork, CplxVector& specWork);

// The minimum phase is a linear function of the log magnitude. For half
// spectra of n bins (n >= 2) this fills op with that map for the phases of
// bins 0..rows-1: column j (entries j * stride .. j * stride + rows - 1, with
// stride = rows rounded up to a multiple of 4 and the padding 0) holds the
// phases made by a log magnitude of 1 at bin j and 0 elsewhere. The phase at
// bin 0 and at the Nyquist bin is 0. Returns stride.
int minimumPhaseOperator(int n, int rows, grelm::Container::GrelmVector<float>& op, CplxVector& logWork,
                         grelm::Container::GrelmVector<float>& cepstrumWork, CplxVector& specWork);

} // namespace qvx_internal
