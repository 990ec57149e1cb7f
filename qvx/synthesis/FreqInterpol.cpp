// The half-bin interpolation and the search's lag tables under the names the
// synthesis module gives them.

#include "synthesis/Module_Synthese.h"

using FloatVector = Module_Synthese::FloatVector;
using CplxVector = SynthFrame::CplxVector;

// Forwards to the interpolator held by delaySearch(); the unnamed int is not used.
void Module_Synthese::create_freq_interpolator_kernel(int n, int, FloatVector& kernel, float& centre,
                                                      float attenuation, float transition)
{
    delaySearch().interpolator().designKernel(n, kernel, centre, attenuation, transition);
}

void Module_Synthese::create_freq_interpolator_kernel(int n, FloatVector const& window, FloatVector& kernel)
{
    delaySearch().interpolator().windowKernel(n, window, kernel);
}

// The half-bin taps are the window kernel's odd entries, laid out symmetrically like a designed
// kernel.
void Module_Synthese::create_freq_interpolator_kernel(int n, FloatVector const& window, FloatVector& kernel,
                                                      FloatVector& halfBinKernel)
{
    delaySearch().interpolator().windowKernel(n, window, kernel, halfBinKernel);
}

// Static, so it reads no module state.
void Module_Synthese::freqInterpol1(FloatVector const& kernel, CplxVector const& in, CplxVector& out, int maxBin)
{
    FreqInterpolator::interpolate1(kernel, in, out, maxBin);
}

// Built from the first configured window and the module's FFT size, so at least one window must be
// set.
void Module_Synthese::create_norm_vector() { delaySearch().makeLagTables(mGlobals->windows[0], mFFTSize); }

char const* version_freqinterpol() { return "freqinterpol 1.0"; }
