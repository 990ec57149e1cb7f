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
            trial = trialIndex == firstTrialCount ? 7 : trial + 2;
            // Every smaller prime is divided out, so past the square root the rest is prime.
            if (static_cast<long long>(trial) * trial > remaining)
                trial = remaining;
        }
        while (remaining % trial == 0) {
            remaining /= trial;
            table[2 + count] = trial;
            ++count;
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

} // namespace libfft_implementation::netlib
