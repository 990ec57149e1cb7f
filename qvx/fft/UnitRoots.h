#pragma once

// Unit roots for transform tables, computed in long double.

namespace libfft_implementation {

// cos and sin of 2π·num/den, reduced to the first octant so that symmetric twiddles come
// out exactly symmetric. num >= 0, den >= 1.
void unitRoot(long num, long den, long double& c, long double& s);

} // namespace libfft_implementation
