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
// The same for callers that read only the first outBins bins of the result:
// the later bins of out are left as they were.
CplxVector& Spec2MinPhaseSpec3(CplxVector const& in, CplxVector& out, CplxVector& logWork,
                               grelm::Container::GrelmVector<float>& cepstrumWork, CplxVector& specWork, int outBins);

} // namespace qvx_internal
