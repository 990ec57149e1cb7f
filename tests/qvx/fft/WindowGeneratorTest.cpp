/*
 * Checks the window generator. Sample values are compared against reference tables. The companion
 * arrays are checked on small hand-worked cases and against finite differences of a finely sampled
 * window. Other tests cover refused requests, sizes 0 and 1, and the in-place multiply by a
 * window. As the tests show, the companions are tw = w·(i − (n−1)/2), dw and ddw (the first and
 * second derivative per sample), and tdw = dw·(i − (n−1)/2). libfft::window returns 1 when it
 * writes a window and 0 when it refuses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fft/WindowGenerator.h"
#include "fft/libfft.h"

namespace {

// Reference windows computed once with scipy.signal.windows (symmetric forms).
struct ScipyWindow {
    // The window type under test.
    lf_WindowType type;
    // The shape parameter for Kaiser and Gaussian; 0 where the type takes none.
    double parameter;
    // The expected values; their count is the window size passed to the generator.
    std::vector<double> samples;
};

// The sizes 7, 8 and 9 mix odd and even windows. Even sizes have no centre sample, so their peak
// values stay below 1.
const std::vector<ScipyWindow> kScipyWindows = {
    {lf_Hanning, 0,
     {0.0, 0.14644660940672627, 0.5, 0.8535533905932738, 1.0, 0.8535533905932738, 0.5, 0.14644660940672627, 0.0}},
    {lf_Hamming, 0,
     {0.08000000000000007, 0.2531946911449827, 0.6423596296199047, 0.9544456792351128, 0.9544456792351128,
      0.6423596296199047, 0.2531946911449827, 0.08000000000000007}},
    {lf_Blackman, 0,
     {-1.3877787807814457e-17, 0.06644660940672624, 0.34, 0.7735533905932739, 0.9999999999999999,
      0.7735533905932739, 0.34, 0.06644660940672624, -1.3877787807814457e-17}},
    {lf_Kaiser, 6.0,
     {0.014873337104763207, 0.16360756459825043, 0.4829556064106269, 0.840684747095503, 1.0, 0.840684747095503,
      0.4829556064106269, 0.16360756459825043, 0.014873337104763207}},
    {lf_Kaiser, 8.6,
     {0.0013325139979024198, 0.09113651292826536, 0.45964377459338085, 0.9204615832581574, 0.9204615832581574,
      0.45964377459338085, 0.09113651292826536, 0.0013325139979024198}},
    {lf_Triangular, 0,
     {0.0, 0.3333333333333333, 0.6666666666666666, 1.0, 0.6666666666666667, 0.33333333333333326, 0.0}},
    {lf_Nuttall4MinimumSideLobe, 0,
     {0.0003628000000000381, 0.03777576895352032, 0.34272761996881956, 0.8918518610776603, 0.8918518610776603,
      0.34272761996881956, 0.03777576895352032, 0.0003628000000000381}},
    {lf_BlackmanHarris4MinimumSideLobe, 0,
     {6.0000000000001025e-05, 0.03339172347815124, 0.33283350429856506, 0.8893697722232837, 0.8893697722232837,
      0.33283350429856506, 0.03339172347815124, 6.0000000000001025e-05}},
    {lf_Gaussian, 3.0,
     {0.4375647377002693, 0.6925693242051978, 0.9122540768285452, 1.0, 0.9122540768285452, 0.6925693242051978,
      0.4375647377002693}},
};

TEST(WindowGenerator, WindowsMatchTheScipyReferences)
{
    for (const ScipyWindow& ref : kScipyWindows) {
        const int n = static_cast<int>(ref.samples.size());
        std::vector<double> wd(n);
        std::vector<float> wf(n);
        // Null companion pointers ask for the window alone.
        ASSERT_EQ(libfft::window(ref.type, n, wd.data(), ref.parameter, nullptr, nullptr, nullptr, nullptr), 1);
        ASSERT_EQ(lf_window_f(ref.type, n, wf.data(), static_cast<float>(ref.parameter), nullptr, nullptr, nullptr,
                              nullptr),
                  1);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(wd[i], ref.samples[i], 1e-14) << "type " << ref.type << ", sample " << i;
            // The float variant is held only to 1e-6 against the double-precision references.
            EXPECT_NEAR(wf[i], ref.samples[i], 1e-6) << "type " << ref.type << ", sample " << i;
        }
    }
}

struct Companions {
    // Each array starts at −9, so any position the generator does not write stays visible.
    explicit Companions(int n) : w(n, -9), tw(n, -9), dw(n, -9), tdw(n, -9), ddw(n, -9) {}
    int make(lf_WindowType type, double p)
    {
        // Every call asks for all four companions, all with the window's own length.
        return libfft::window(type, static_cast<int>(w.size()), w.data(), p, tw.data(), dw.data(), tdw.data(),
                              ddw.data());
    }
    std::vector<double> w, tw, dw, tdw, ddw;
};

void expectValues(const std::vector<double>& got, const std::vector<double>& want, const char* what)
{
    // Sizes are asserted first so that a short result stops the check before it indexes past the
    // end.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12) << what << " " << i;
}

TEST(WindowGenerator, CompanionsOfTheDocumentedExamples)
{
    Companions hann(5);
    ASSERT_EQ(hann.make(lf_Hanning, 0), 1);
    expectValues(hann.w, {0, 0.5, 1, 0.5, 0}, "hann w");
    expectValues(hann.tw, {0, -0.5, 0, 0.5, 0}, "hann tw");
    // The phase advance per sample, 2π/(n − 1) with n = 5. For Hann, dw = 0.5·step·sin(step·i),
    // giving step·0.5 at i = 1. Likewise ddw = 0.5·step²·cos(step·i), giving −0.5·step² at i = 2.
    const double step = 2 * M_PI / 4;
    expectValues(hann.dw, {0, step * 0.5, 0, -step * 0.5, 0}, "hann dw");
    expectValues(hann.ddw, {step * step * 0.5, 0, -step * step * 0.5, 0, step * step * 0.5}, "hann ddw");

    Companions rect(4);
    ASSERT_EQ(rect.make(lf_Rectangular, 0), 1);
    expectValues(rect.w, {1, 1, 1, 1}, "rect w");
    // For a rectangle tw is simply the offset from the centre 1.5, that is i − 1.5.
    expectValues(rect.tw, {-1.5, -0.5, 0.5, 1.5}, "rect tw");
    expectValues(rect.dw, {0, 0, 0, 0}, "rect dw");
    expectValues(rect.ddw, {0, 0, 0, 0}, "rect ddw");

    Companions triangle(4);
    ASSERT_EQ(triangle.make(lf_Triangular, 0), 1);
    expectValues(triangle.w, {0, 2.0 / 3, 2.0 / 3, 0}, "triangle w");
    // The end samples carry the slope ±2/3, the inner ones 0, and ddw is zero everywhere.
    expectValues(triangle.dw, {2.0 / 3, 0, 0, -2.0 / 3}, "triangle dw");
    expectValues(triangle.ddw, {0, 0, 0, 0}, "triangle ddw");

    Companions kaiser(6);
    // With parameter 0 Kaiser is flat. Its second derivative is only required not to be NaN.
    ASSERT_EQ(kaiser.make(lf_Kaiser, 0), 1);
    expectValues(kaiser.w, std::vector<double>(6, 1), "kaiser w");
    expectValues(kaiser.dw, std::vector<double>(6, 0), "kaiser dw");
    for (double v : kaiser.ddw)
        EXPECT_FALSE(std::isnan(v));

    Companions gauss(3);
    ASSERT_EQ(gauss.make(lf_Gaussian, 3), 1);
    const double e = std::exp(-0.5);
    // Gaussian with parameter 3 and n = 3: the ends are e^(−1/2), dw is ±e at the ends, and ddw is
    // −1 at the centre.
    expectValues(gauss.w, {e, 1, e}, "gauss w");
    expectValues(gauss.dw, {e, 0, -e}, "gauss dw");
    expectValues(gauss.ddw, {0, -1, 0}, "gauss ddw");
}

// The derivative companions are the derivatives of the window: central differences of a
// finely sampled window agree with them.
TEST(WindowGenerator, DerivativesAgreeWithDifferencesOfTheWindow)
{
    // 4001 samples make one-sample central differences close to the derivatives. Sampling every
    // 97th point from 100 to n − 100 keeps away from the ends.
    const int n = 4001;
    for (int type : {2, 3, 5, 6, 11, 17}) {
        Companions c(n);
        ASSERT_EQ(c.make(static_cast<lf_WindowType>(type), 7.0), 1);
        for (int i = 100; i < n - 100; i += 97) {
            EXPECT_NEAR(c.dw[i], (c.w[i + 1] - c.w[i - 1]) / 2, 1e-6) << "type " << type << ", sample " << i;
            EXPECT_NEAR(c.ddw[i], c.w[i + 1] - 2 * c.w[i] + c.w[i - 1], 1e-7) << "type " << type << ", " << i;
            // The centre offset here is (4001 − 1)/2 = 2000.
            EXPECT_NEAR(c.tdw[i], c.dw[i] * (i - (n - 1) / 2.0), 1e-9);
        }
    }
}

TEST(WindowGenerator, TypesEightAndFourteenAreTheSameWindow)
{
    Companions a(33), b(33);
    a.make(static_cast<lf_WindowType>(8), 0);
    b.make(static_cast<lf_WindowType>(14), 0);
    EXPECT_EQ(a.w, b.w);
    EXPECT_EQ(a.ddw, b.ddw);
    // This also pins the cosine-sum table at 18 entries.
    EXPECT_EQ(std::size(libfft_window::kCosineSums), 18u);
}

TEST(WindowGenerator, RefusedRequestsWriteNothing)
{
    // Types 18 and −1 are refused, and type 4 refuses the parameters 0 and NaN. A refused call
    // leaves w and tw at −9.
    for (auto [type, p] : {std::pair{18, 0.0}, {-1, 0.0}, {4, 0.0}, {4, std::nan("")}}) {
        Companions c(4);
        EXPECT_EQ(c.make(static_cast<lf_WindowType>(type), p), 0) << type;
        EXPECT_EQ(c.w, std::vector<double>(4, -9));
        EXPECT_EQ(c.tw, std::vector<double>(4, -9));
    }
}

// Sizes 0 and 1 divide by N − 1 in the formulas and index sample N − 1: size 0 writes
// nothing, size 1 is the single centre sample 1.
TEST(WindowGenerator, SizesZeroAndOneAreDefined)
{
    // Every type from 0 to 17 is tried. The buffers are offset by one so that a write outside the
    // requested range changes a −9 sentinel.
    for (int type = 0; type <= 17; ++type) {
        std::vector<double> w(3, -9), tw(3, -9), dw(3, -9);
        EXPECT_EQ(libfft::window(static_cast<lf_WindowType>(type), 0, w.data() + 1, 2.0, tw.data() + 1,
                                 dw.data() + 1, nullptr, nullptr),
                  1);
        EXPECT_EQ(w, std::vector<double>(3, -9)) << type;
        EXPECT_EQ(libfft::window(static_cast<lf_WindowType>(type), 1, w.data() + 1, 2.0, tw.data() + 1,
                                 dw.data() + 1, nullptr, nullptr),
                  1);
        EXPECT_EQ(w, (std::vector<double>{-9, 1, -9})) << type;
        EXPECT_EQ(tw, (std::vector<double>{-9, 0, -9})) << type;
        EXPECT_EQ(dw, (std::vector<double>{-9, 0, -9})) << type;
    }
}

TEST(WindowGenerator, ApplyingAWindowMultipliesInPlace)
{
    std::vector<float> x = {1, 2, 3}, w = {0.5f, 0.25f, 2};
    // Each x[i] is multiplied by w[i] in place. The call with count 0 that follows is only made;
    // nothing is checked after it.
    lf_applyWindow_f(x.data(), w.data(), 3);
    EXPECT_EQ(x, (std::vector<float>{0.5f, 0.5f, 6}));
    lf_applyWindow_f(x.data(), w.data(), 0);
    std::vector<double> y = {2, 4}, v = {0.5, 0.5};
    lf_applyWindow_d(y.data(), v.data(), 2);
    EXPECT_EQ(y, (std::vector<double>{1, 2}));
}

} // namespace
