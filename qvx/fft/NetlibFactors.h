#pragma once

namespace libfft_implementation::netlib {

// Entries of a factor table: [0] the size, [1] the number of factors, then the factors.
// Room for 30 factors: no int size has more (only one factor may be 2, every other one is
// at least 3), so no size can overrun the table.
constexpr int kFactorTableSize = 32;

// Factors n by trial division, trying `firstTrials` in order and then the odd numbers from
// 7; a 2 found after other factors is moved to the front. Fills table[0 .. count + 1] and
// returns the count. n must be at least 1.
int factorize(int n, int* table, const int* firstTrials, int firstTrialCount);

// The products of the factors before (l1) and after (ido) each factor of a table, made by
// multiplying, as a pass's divisions would cost more than a small transform's butterflies.
struct PassShapes {
    explicit PassShapes(const int* table);
    int before[kFactorTableSize];
    int after[kFactorTableSize];
};

} // namespace libfft_implementation::netlib
