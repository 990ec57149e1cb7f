#pragma once

// The four-lane forms of the synthesis frame's per-bin loops. Counts are
// multiples of 4; no alignment is asked of the memory.

namespace qvx_internal {

// phase[k] := wrap(phase[k] + freq[k] * factor) in the portable form's
// single-precision steps, so that the results are the same to the bit.
void advancePhases4(int count, float const* freq, float* phase, float factor);

// out[2k], out[2k + 1] := amp[k] (cos, sin) phase[k] where amp[k] > 0, else
// zeros. Sine and cosine come from single-precision polynomials and differ
// from the library's by an ulp or two.
void polarToPairs4(int count, float const* amp, float const* phase, float* out);

} // namespace qvx_internal
