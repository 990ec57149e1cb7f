/*
 * Factors a size into a table by trial division, and PassShapes turns a filled table into each
 * pass's products of the factors before and after it.
 */
#include "fft/NetlibFactors.h"

namespace libfft_implementation::netlib {

int factorize(int n, int* table, const int* firstTrials, int firstTrialCount)
{
    int remaining = n;
    int count = 0;
    int trial = 0;
    for (int trialIndex = 0; remaining > 1; ++trialIndex) {
        if (trialIndex < firstTrialCount) {
            trial = firstTrials[trialIndex];
        } else {
            // The odd trials from 7 include composites such as 9, which never divide, as their
            // prime factors are already gone.
            trial = trialIndex == firstTrialCount ? 7 : trial + 2;
            // Every smaller prime is divided out, so past the square root the rest is prime.
            if (static_cast<long long>(trial) * trial > remaining)
                trial = remaining;
        }
        while (remaining % trial == 0) {
            remaining /= trial;
            table[2 + count] = trial;
            ++count;
            // For trials {4, 2, 3, 5} and n = 8, the table holds 4, 2, and the shift makes it 2,
            // 4.
            if (trial == 2 && count > 1) {
                for (int i = count - 1; i > 0; --i)
                    table[2 + i] = table[2 + i - 1];
                table[2] = 2;
            }
        }
    }
    table[0] = n;
    table[1] = count;
    return count;
}

PassShapes::PassShapes(const int* table)
{
    const int count = table[1];
    const int* factors = table + 2;
    int product = 1;
    for (int k = 0; k < count; ++k) {
        before[k] = product;
        product *= factors[k];
    }
    product = 1;
    // For factors 2, 4, 3 this gives before 1, 2, 8 and after 12, 3, 1.
    for (int k = count - 1; k >= 0; --k) {
        after[k] = product;
        product *= factors[k];
    }
}

} // namespace libfft_implementation::netlib
