#include <gtest/gtest.h>

#include <vector>

#include "FftReference.h"
#include "fft/PowerOfTwoFft.h"

using namespace fft_reference;
using libfft_implementation::PowerOfTwoFft;
using libfft_implementation::SimdLevel;

namespace {

std::vector<SimdLevel> levelsOfThisMachine()
{
    std::vector<SimdLevel> levels = {SimdLevel::Scalar, SimdLevel::Sse};
    if (libfft_implementation::bestSimdLevel() == SimdLevel::Avx)
        levels.push_back(SimdLevel::Avx);
    return levels;
}

template <class T>
void checkLevel(SimdLevel level, int n)
{
    SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(level) << ", n = " << n
                                    << (sizeof(T) == 4 ? ", float" : ", double"));
    const PowerOfTwoFft<T> fft(n, level);
    std::vector<T> a(PowerOfTwoFft<T>::workSize(n)), b(a.size());
    const std::vector<double> x = randomSignal(2L * n, 3);
    const std::vector<double> real(x.begin(), x.begin() + n);

    std::vector<T> in = as<T>(real), out(n), back(n);
    fft.realForward(in.data(), out.data(), a.data(), b.data());
    EXPECT_LT(relativeError(out.data(), packedRealDft(real)), tolerance<T>(n));
    fft.realInverse(out.data(), back.data(), a.data(), b.data());
    EXPECT_LT(relativeError(back.data(), real), tolerance<T>(n));

    std::vector<T> cin = as<T>(x), cout(2L * n), cback(2L * n);
    fft.complexForward(cin.data(), cout.data(), a.data(), b.data());
    EXPECT_LT(relativeError(cout.data(), complexDft(x)), tolerance<T>(n));
    fft.complexInverse(cout.data(), cback.data(), a.data(), b.data());
    EXPECT_LT(relativeError(cback.data(), x), tolerance<T>(n));
}

// Every kernel set this machine runs, at every size where the passes change shape (the
// scalar fall-back of small sizes, the first vector pass, an odd and an even count of
// radix-4 passes).
TEST(PowerOfTwoFft, EveryKernelSetMatchesTheReference)
{
    for (SimdLevel level : levelsOfThisMachine()) {
        for (int n = 1; n <= (1 << 15); n *= 2) {
            checkLevel<float>(level, n);
            checkLevel<double>(level, n);
        }
    }
}

} // namespace
