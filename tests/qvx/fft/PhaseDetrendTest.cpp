#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fft/PhaseDetrend.h"
#include "fft/PlanCaches.h"
#include "fft/libfft.h"

namespace {

std::vector<float> spectrum(int values)
{
    std::vector<float> x(static_cast<std::size_t>(values));
    unsigned state = 4321;
    for (float& v : x) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>((state >> 8) / double(1 << 24) - 0.5);
    }
    return x;
}

} // namespace

// Kept rotations turn a frame as phdetrendc does, to single-precision
// rounding, in place or not; sizes whose bin count leaves a partial block of
// four, both directions, odd and even window lengths, and a shorter span.
TEST(PhaseDetrendTest, TurnsAsPhdetrendcDoes)
{
    struct Case {
        int L, N, direction, values;
    } const cases[] = {{1024, 1024, -1, 1026}, {1023, 2048, -1, 2050}, {4096, 4096, 1, 4098},
                       {5, 8, -1, 10},         {7, 12, 1, 14},         {1024, 1024, -1, 600}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "L " << c.L << ", N " << c.N << ", direction " << c.direction << ", "
                                        << c.values << " values");
        std::vector<float> const x = spectrum(c.values);
        std::vector<float> want(x.size()), got(x.size()), inPlace = x;
        libfft::phdetrendc(x.data(), x.data() + x.size(), want.data(), c.L, c.N, c.direction);
        libfft::PhaseDetrend const d(c.L, c.N, c.direction);
        d.apply(x.data(), x.data() + x.size(), got.data());
        d.apply(inPlace.data(), inPlace.data() + inPlace.size(), inPlace.data());
        for (std::size_t i = 0; i < x.size(); ++i) {
            EXPECT_NEAR(got[i], want[i], 2e-7) << "value " << i;
            EXPECT_EQ(inPlace[i], got[i]) << "value " << i;
        }
    }
}

// Turning inside the inverse transform gives the samples of turning and then
// transforming, bit for bit, out of place and in place, and with a window
// those samples windowed (the first L of them); a size the vector transform
// does not take goes the step-by-step way.
TEST(PhaseDetrendTest, ApplyAndInvertEqualsTheStepsOneByOne)
{
    struct Case {
        int L, N;
    } const cases[] = {{1024, 1024}, {1023, 2048}, {4096, 4096}, {5, 8}, {7, 12}, {9, 18}};
    for (Case const& c : cases) {
        for (bool windowed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "L " << c.L << ", N " << c.N << (windowed ? ", windowed" : ""));
            std::vector<float> const x = spectrum(c.N + 2);
            std::vector<float> window(static_cast<std::size_t>(c.L));
            for (int i = 0; i < c.L; ++i)
                window[i] = static_cast<float>(0.5 - 0.5 * std::cos(6.283185307179586 * (i + 0.5) / c.L));
            libfft::PhaseDetrend const d(c.L, c.N, -1, windowed ? window.data() : nullptr);
            std::vector<float> want(x.size()), got(x.size()), inPlace = x;
            d.apply(x.data(), x.data() + x.size(), want.data());
            ASSERT_EQ(libfft::realfft(want.data(), want.data(), c.N, -1, nullptr), 1);
            for (int i = 0; windowed && i < c.L; ++i)
                want[i] *= window[i];
            libfft::PlanCaches plans;
            plans.resolve(c.N);
            d.applyAndInvert(x.data(), got.data(), nullptr);
            d.applyAndInvert(inPlace.data(), inPlace.data(), plans.forSize(c.N));
            for (int i = 0; i < c.N; ++i) {
                EXPECT_EQ(got[i], want[i]) << "sample " << i;
                EXPECT_EQ(inPlace[i], want[i]) << "sample " << i;
            }
        }
    }
}
