#include "synthesis/SynthFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "QvxTestSupport.h"
#include "analysis/CartoFreq.h"
#include "framework/Connexion.h"
#include "grelm/QVXError.h"
#include "synthesis/Module_Synthese.h"

namespace {

constexpr double kPi = 3.141592653589793;

// One module with a single window of odd length L (its centre falls on a
// sample) over an FFT of size N, and analysis frames to decode.
struct DecodeRig {
    DecodeRig(int windowLength, int fftSize) : globals(0, nullptr), L(windowLength), N(fftSize)
    {
        qvx_test::loadBuiltCatalogue();
        globals.channels = 1;
        globals.buildWindowSet(0, L, L);
        globals.windowsBuilt[0].markBuilt();
        module = std::make_unique<Module_Synthese>(&globals, 0);
        input.reset(new_connexion(N + 2, 0x400, true, DataFrame::Allocator{}));
        input->mSampleRate = sr;
        module->connect(input.get());
        frame = std::make_unique<SynthFrame>(module.get(), L, L, N, sr, DataFrame::Allocator{});
    }

    // The analysis spectrum of x windowed, its phase referred to the window
    // centre.
    std::vector<std::complex<double>> centredSpectrum(std::vector<double> const& x) const
    {
        std::vector<float> const& w = window();
        std::vector<std::complex<double>> S(N / 2 + 1);
        for (int k = 0; k <= N / 2; ++k) {
            std::complex<double> sum = 0;
            for (int n = 0; n < L; ++n)
                sum += x[n] * w[n] * std::polar(1.0, -2 * kPi * k * n / N);
            // DC and Nyquist stay real: the centre reference turns only the bins between.
            S[k] = k < N / 2 ? sum * std::polar(1.0, k * (L - 1) * kPi / N) : sum;
        }
        return S;
    }
    std::vector<float> window() const
    {
        auto const& w = globals.windows[0][0].window();
        return std::vector<float>(w.begin(), w.end());
    }
    void setCode(int code)
    {
        input->mCode = code;
        input->resize(N + 2, false);
        input->mSilent = false;
    }

    Globals globals;
    int L, N;
    double sr = 16000.0;
    std::unique_ptr<Module_Synthese> module;
    std::unique_ptr<DataFrame> input;
    std::unique_ptr<SynthFrame> frame;
};

std::vector<double> testSignal(int L)
{
    std::vector<double> x(L);
    for (int n = 0; n < L; ++n)
        x[n] = 0.6 * std::sin(0.37 * n + 0.2) + 0.3 * std::cos(1.9 * n) + 0.05 * (n % 3);
    return x;
}

} // namespace

// Complex and amplitude/phase input of the same centred spectrum both give
// the frame's samples windowed twice, at their original places.
TEST(SynthFrameTest, ComplexAndPolarInputGiveTheWindowedSamplesBack)
{
    for (int code : {0x100, 0x200}) {
        DecodeRig rig(15, 16);
        std::vector<double> const x = testSignal(rig.L);
        auto const S = rig.centredSpectrum(x);
        rig.setCode(code);
        float* d = rig.input->mBD.data();
        for (int k = 0; k <= rig.N / 2; ++k) {
            if (code == 0x100) {
                d[2 * k] = static_cast<float>(S[k].real());
                d[2 * k + 1] = static_cast<float>(S[k].imag());
            } else {
                d[2 * k] = static_cast<float>(std::abs(S[k]));
                d[2 * k + 1] = static_cast<float>(std::arg(S[k]));
            }
        }
        if (code == 0x100)
            d[1] = static_cast<float>(S[rig.N / 2].real());
        rig.frame->decode(rig.module.get(), rig.input.get(), 0, false, true, 4.0);
        ASSERT_EQ(rig.frame->mCode, 0x1000);
        std::vector<float> const w = rig.window();
        for (int n = 0; n < rig.N; ++n) {
            double const expected = n < rig.L ? x[n] * w[n] * w[n] : 0.0;
            EXPECT_NEAR(rig.frame->mBD[n], expected, 2e-6) << "code " << code << " sample " << n;
        }
    }
}

TEST(SynthFrameTest, EmptyFrameGivesZerosAndClearsTheRunningPhases)
{
    struct Case {
        int code;
        bool phaseOnly;
        int result;
    } const cases[] = {{0x400, false, 0x1000}, {0x400, true, 0x200}, {0x100, true, 0x1000}};
    for (Case const& c : cases) {
        DecodeRig rig(15, 16);
        rig.setCode(c.code);
        rig.input->mSilent = true;
        rig.module->decodeContext().runningPhase.resize(9, 1.5f);
        for (float& v : rig.frame->mBD)
            v = 7.f;
        rig.frame->decode(rig.module.get(), rig.input.get(), 0, c.phaseOnly, true, 4.0);
        EXPECT_EQ(rig.frame->mCode, c.result);
        for (float v : rig.frame->mBD)
            EXPECT_EQ(v, 0.f);
        for (float p : rig.module->decodeContext().runningPhase)
            EXPECT_EQ(p, 0.f);
    }
}

TEST(SynthFrameTest, PolarToPackedAmplitudesAndNyquistSign)
{
    DecodeRig rig(9, 8);
    SynthFrame& f = *rig.frame;
    float* d = f.mBD.data();
    // A negative amplitude (the sign a remix turned) sounds turned; NaN gives nothing.
    float const amps[] = {2.f, -1.f, std::numeric_limits<float>::quiet_NaN(), 3.f, -5.f};
    for (int k = 0; k < 5; ++k)
        d[2 * k] = amps[k];
    SynthFrame::FloatVector phase(5);
    phase[0] = 0.f;
    phase[3] = static_cast<float>(kPi / 2);
    struct Case {
        float nyquistAmp, nyquistPhase, packed;
    } const cases[] = {{-5.f, 0.f, -5.f}, {-5.f, 2.f, 5.f}, {4.f, 2.f, -4.f}, {4.f, 1.5f, 4.f}, {4.f, 6.2f, 4.f}};
    for (Case const& c : cases) {
        for (int k = 0; k < 5; ++k)
            d[2 * k] = amps[k];
        d[8] = c.nyquistAmp;
        phase[4] = c.nyquistPhase;
        f.amppha_to_carpac(f.mAmp, phase);
        EXPECT_FLOAT_EQ(d[0], 2.f);
        EXPECT_FLOAT_EQ(d[1], c.packed);
        EXPECT_EQ(d[2], -1.f) << "negative amplitude";
        EXPECT_EQ(d[3], 0.f);
        EXPECT_EQ(d[4], 0.f) << "NaN amplitude";
        EXPECT_EQ(d[5], 0.f);
        EXPECT_NEAR(d[6], 0.f, 1e-6);
        EXPECT_FLOAT_EQ(d[7], 3.f);
    }
    // With a window of 9 over N = 8, bin k turns by -k (9 - 1) pi / 8 = -k pi.
    for (int k = 0; k < 5; ++k)
        d[2 * k] = 1.f;
    SynthFrame::FloatVector zero(5);
    f.amppha_to_carpac(f.mAmp, zero, 9);
    EXPECT_NEAR(d[2], -1.f, 1e-6);
    EXPECT_NEAR(d[4], 1.f, 1e-6);
    EXPECT_NEAR(d[6], -1.f, 1e-6);
    EXPECT_FLOAT_EQ(d[0], 1.f);
    EXPECT_FLOAT_EQ(d[1], 1.f);
}

TEST(SynthFrameTest, MappedBinsAddAndTheNyquistTargetIsDropped)
{
    DecodeRig rig(9, 8);
    SynthFrame& f = *rig.frame;
    float* d = f.mBD.data();
    for (int i = 0; i < 10; ++i)
        d[i] = static_cast<float>(i + 1);
    grelm::Container::GrelmVectorDC<int> map;
    // One offset per bin pair of the frame.
    for (int offset : {0, 1, 0, 1, 0})
        map.push_back(offset);
    SynthFrame::CplxVector work;
    f.mapBins(map, work);
    float const expected[] = {1, 0, 0, 0, 3 + 5, 4 + 6, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(d[i], expected[i]) << i;
}

TEST(SynthFrameTest, FrequenciesAdvanceThePhasesByTheHop)
{
    DecodeRig rig(15, 16);
    rig.setCode(0x400);
    SynthFrame& f = *rig.frame;
    f.mHop2 = 4.0;
    struct Case {
        int bin;
        float freq;
    } const bins[] = {{1, 1000.f}, {3, 3010.f}, {7, 7000.f}};
    for (Case const& c : bins)
        rig.input->mFreq[c.bin] = c.freq;
    rig.input->mBD[1] = 3.0f; // DC phase near pi
    struct Nyquist {
        float freq;
        float phase;
    } const nyquist[] = {{8000.f, 0.f}, {7900.f, static_cast<float>(kPi)}};
    for (Nyquist const& q : nyquist) {
        rig.input->mFreq[8] = q.freq;
        SynthFrame::FloatVector p(9, 0.5f);
        f.decodeFreq(*rig.input, rig.input->mFreq, p, 4.0);
        EXPECT_FLOAT_EQ(p[0], static_cast<float>(kPi));
        for (Case const& c : bins) {
            double const advanced = 0.5 + c.freq * 2 * kPi * 4.0 / rig.sr;
            double const wrapped = advanced - 2 * kPi * std::nearbyint(advanced / (2 * kPi));
            EXPECT_NEAR(p[c.bin], wrapped, 1e-5) << c.bin;
        }
        EXPECT_FLOAT_EQ(p[8], q.phase);
    }
}

// At the analysis hop a frequency that the analysis moved by whole turns of
// the hop (sr / hop) advances the phase exactly as the frequency it made its
// phase reference of, also where the move crossed powers of two and rounded
// the moved value. Phases that no longer follow the analysis' still turn by
// the same angle.
TEST(SynthFrameTest, FrequenciesMovedByWholeTurnsAdvanceAsTheAnalysisDid)
{
    DecodeRig rig(15, 16);
    rig.setCode(0x400);
    double const hop = 4.0;
    rig.input->mHop2 = hop;
    float const turn = static_cast<float>(rig.sr / hop);
    float const step = static_cast<float>(2 * kPi * hop / rig.sr);
    struct Case {
        int bin;
        float original;
        float turns;
    } const cases[] = {
        {1, 1000.5f, 1.f},
        // Up across 4096 Hz and across 2048 and 4096 Hz: the sums are rounded.
        {3, std::nextafter(3010.f, 4000.f), 1.f},
        {2, std::nextafter(1999.f, 0.f), 2.f},
        {5, 5020.25f, -1.f},
        {6, 6100.f, 0.f},
    };
    SynthFrame::FloatVector previous(9, 0.f), p(9, 0.f);
    for (int k = 0; k < 9; ++k)
        previous[k] = 0.1f * static_cast<float>(k) - 0.4f;
    for (Case const& c : cases) {
        rig.input->mFreq[c.bin] = c.original + c.turns * turn;
        rig.input->mPha[c.bin] = qvx_internal::wrapRint(previous[c.bin] + c.original * step);
    }
    p = previous;
    rig.frame->decodeFreq(*rig.input, rig.input->mFreq, p, hop);
    for (Case const& c : cases)
        EXPECT_EQ(p[c.bin], rig.input->mPha[c.bin]) << c.bin;

    for (Case const& c : cases)
        rig.input->mPha[c.bin] = 3.f;
    p = previous;
    rig.frame->decodeFreq(*rig.input, rig.input->mFreq, p, hop);
    for (Case const& c : cases) {
        double const advanced = previous[c.bin] + c.original * 2 * kPi * hop / rig.sr;
        EXPECT_NEAR(p[c.bin], advanced - 2 * kPi * std::nearbyint(advanced / (2 * kPi)), 1e-5) << c.bin;
    }
}

TEST(SynthFrameTest, RefusedDecodings)
{
    struct Case {
        int code;
        char const* text;
    } const cases[] = {
        {0x100, "cannot use phase only decoding for QVX_COMPLEX"},
        {0x200, "cannot use phase only decoding for AMPPHASE"},
    };
    for (Case const& c : cases) {
        DecodeRig rig(15, 16);
        rig.setCode(c.code);
        std::string const text = qvx_test::thrownText<qvx_2_99_94::InternalError>(
            [&] { rig.frame->decode(rig.module.get(), rig.input.get(), 0, true, true, 4.0); });
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
    DecodeRig rig(15, 16);
    rig.setCode(0x1000);
    std::string const text = qvx_test::thrownText<qvx_2_99_94::QVXError>(
        [&] { rig.frame->decode(rig.module.get(), rig.input.get(), 0, false, true, 4.0); });
    EXPECT_NE(text.find("cannot decode this spectrum encoding"), std::string::npos) << text;

    DataFrame plain(18, 0x400, false, DataFrame::Allocator{});
    std::string const assign =
        qvx_test::thrownText<qvx_2_99_94::QVXError>([&] { rig.frame->assignTo(plain); });
    EXPECT_NE(assign.find("cannot retrieve extended header info"), std::string::npos) << assign;
}

// A run holds hundreds of waiting frames at its lowest stretch and
// transposition: a decoded frame keeps its samples and none of the input's
// per-bin vectors, whose copies (the bin map, the sync data kept for the
// alignment across channels) stay with the channel.
TEST(SynthFrameTest, ADecodedFrameKeepsNoneOfTheInputsVectors)
{
    for (bool phaseOnly : {false, true}) {
        DecodeRig rig(15, 16);
        rig.setCode(0x800);
        DataFrame& in = *rig.input;
        int const bins = rig.N / 2 + 1;
        for (int k = 0; k < bins; ++k) {
            in.mAmp[k] = 1.f;
            in.mFreq[k] = 1000.f;
            in.mSyncOffset[k] = k == 2 ? -1 : 0;
        }
        in.mChanSync.resize(3, 0);
        in.mBinMask.resize(bins, false);
        in.mBinClass.resize(bins, 1);
        in.mInfoInts.resize(bins - 1, 0);
        in.mInfoInts[3] = 1;
        for (auto* v : {&in.mInfoValues, &in.mEnvA, &in.mEnvB})
            v->resize(bins, 0.5f);
        in.mInfoCplx.resize(bins);
        in.mMapTimes.resize(2, 0.0);
        in.mExtData.init(0, 8);
        rig.frame->decode(rig.module.get(), &in, 0, phaseOnly, true, 4.0);
        SynthFrame const& f = *rig.frame;
        EXPECT_EQ(f.mCode, phaseOnly ? 0x200 : 0x1000);
        EXPECT_EQ(f.mBD.size(), rig.N + 2);
        long const kept = f.mFreq.capacity() + f.mSyncOffset.capacity() + f.mChanSync.capacity() +
                          f.mBinMask.capacity() + f.mBinClass.capacity() + f.mInfoInts.capacity() +
                          f.mInfoValues.capacity() + f.mInfoCplx.capacity() + f.mEnvA.capacity() +
                          f.mEnvB.capacity() + f.mExtData.pool().capacity() + f.mMapTimes.capacity();
        EXPECT_EQ(kept, 0) << "phase only " << phaseOnly;
        SynthDecodeContext ctx = rig.module->decodeContext();
        ASSERT_EQ(ctx.binMap.size(), bins - 1);
        EXPECT_EQ(ctx.binMap[3], 1);
        EXPECT_EQ(ctx.alignment.codes.size(), phaseOnly ? 3 : 0);
        // An input without an extended header brings no map of its own.
        in.mHasExt = false;
        rig.frame->decode(rig.module.get(), &in, 0, phaseOnly, true, 4.0);
        EXPECT_TRUE(rig.module->decodeContext().binMap.empty()) << "phase only " << phaseOnly;
    }
}

// The four-bin forms against the portable ones: the phases to the bit, the
// packed spectrum within the sines' and cosines' ulps, over sizes that run
// four at a time and one (N = 12) that falls back to the portable form.
TEST(SynthFrameTest, FourWideFormsGiveThePortableResults)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    for (int N : {8, 12, 16, 1024}) {
        DecodeRig rig(N - 1, N);
        SynthFrame& portable = *rig.frame;
        SynthFrame vector(rig.module.get(), rig.L, rig.L, N, rig.sr, DataFrame::Allocator{});
        int const M = N / 2 + 1;

        // Amplitudes with zeros and negatives (a negative DC among them), phases over several turns.
        std::vector<float> amps(M);
        SynthFrame::FloatVector phase(M);
        for (int k = 0; k < M; ++k) {
            amps[k] = unit(random) < 0.2f ? 0.f : 2.5f * unit(random) - 0.5f;
            phase[k] = 40.f * unit(random) - 20.f;
        }
        amps[0] = -1.5f;
        for (int winSize : {0, N - 1}) {
            for (SynthFrame* f : {&portable, &vector})
                for (int k = 0; k < M; ++k)
                    f->mBD[2 * k] = amps[k];
            if (winSize) {
                portable.amppha_to_carpac(portable.mAmp, phase, winSize);
                vector.vec_amppha_to_carpac(vector.mAmp, phase, winSize);
            } else {
                portable.amppha_to_carpac(portable.mAmp, phase);
                vector.vec_amppha_to_carpac(vector.mAmp, phase);
            }
            for (int i = 0; i < N; ++i)
                EXPECT_NEAR(vector.mBD[i], portable.mBD[i], 1e-6) << "N " << N << " window " << winSize << " " << i;
        }

        // Frequencies, some moved by a turn of the analysis hop, and recorded phases that half the bins follow.
        rig.setCode(0x400);
        double const hop = N / 4.0;
        rig.input->mHop2 = portable.mHop2 = vector.mHop2 = hop;
        float const step = static_cast<float>(2 * kPi * hop / rig.sr);
        SynthFrame::FloatVector previous(M);
        for (int k = 0; k < M; ++k) {
            previous[k] = 6.f * unit(random) - 3.f;
            float const original = static_cast<float>(rig.sr / 2) * unit(random);
            bool const moved = unit(random) < 0.3f;
            rig.input->mFreq[k] = moved ? original + static_cast<float>(rig.sr / hop) : original;
            rig.input->mPha[k] =
                unit(random) < 0.5f ? qvx_internal::wrapRint(previous[k] + original * step) : 3.f * unit(random);
        }
        for (double h : {hop, 1.5 * hop}) {
            SynthFrame::FloatVector a = previous, b = previous;
            portable.decodeFreq(*rig.input, rig.input->mFreq, a, h);
            vector.vec_decodeFreq(*rig.input, rig.input->mFreq, b, h);
            for (int k = 0; k < M; ++k)
                EXPECT_EQ(b[k], a[k]) << "N " << N << " hop " << h << " bin " << k;
        }
    }
}

// A run's vector-unit switch selects the four-bin forms for whole decodings:
// the windowed samples agree within a few ulps of the frame's level.
TEST(SynthFrameTest, DecodingWithTheVectorSwitchGivesThePortableSamples)
{
    std::vector<float> samples[2];
    for (bool vector : {false, true}) {
        DecodeRig rig(63, 64);
        rig.globals.vectorPaths[0] = vector;
        rig.setCode(0x400);
        for (int k = 0; k <= 32; ++k) {
            rig.input->mAmp[k] = 1.f + 0.5f * std::sin(0.3f * k);
            rig.input->mFreq[k] = 250.f * k + 30.f;
            rig.input->mPha[k] = 0.1f * k;
        }
        rig.frame->decode(rig.module.get(), rig.input.get(), 0, false, true, 16.0);
        ASSERT_EQ(rig.frame->mCode, 0x1000);
        samples[vector].assign(rig.frame->mBD.begin(), rig.frame->mBD.begin() + 64);
    }
    for (int n = 0; n < 64; ++n)
        EXPECT_NEAR(samples[1][n], samples[0][n], 2e-6) << n;
}

// Holes between bins that carry a value take amplitudes and phases on the
// lines between theirs, phases not unwrapped; zeros before the first and
// after the last stay, as does the Nyquist slot.
TEST(SynthFrameTest, FillAfterMappingClosesTheHolesBetweenBins)
{
    struct Bin {
        int bin;
        double amp, phase;
    };
    struct Case {
        std::vector<Bin> given, filled;
        std::vector<int> zero;
    } const cases[] = {
        {{{1, 1.0, 0.2}, {5, 3.0, 1.0}}, {{2, 1.5, 0.4}, {3, 2.0, 0.6}, {4, 2.5, 0.8}}, {0, 6, 7}},
        // Across the branch cut the line runs through 0, not across pi.
        {{{3, 2.0, 3.0}, {5, 2.0, -3.0}}, {{4, 2.0, 0.0}}, {0, 1, 2, 6, 7}},
    };
    for (Case const& c : cases) {
        DecodeRig rig(15, 16);
        SynthFrame& f = *rig.frame;
        for (float& v : f.mBD)
            v = 0.f;
        f.mBD[1] = 9.f;
        for (Bin const& b : c.given) {
            f.mBD[2 * b.bin] = static_cast<float>(b.amp * std::cos(b.phase));
            f.mBD[2 * b.bin + 1] = static_cast<float>(b.amp * std::sin(b.phase));
        }
        f.fillAfterMapping();
        for (Bin const& b : c.filled) {
            EXPECT_NEAR(f.mBD[2 * b.bin], b.amp * std::cos(b.phase), 1e-5) << b.bin;
            EXPECT_NEAR(f.mBD[2 * b.bin + 1], b.amp * std::sin(b.phase), 1e-5) << b.bin;
        }
        for (int k : c.zero) {
            EXPECT_EQ(f.mBD[2 * k], 0.f) << k;
            if (k > 0) {
                EXPECT_EQ(f.mBD[2 * k + 1], 0.f) << k;
            }
        }
        EXPECT_EQ(f.mBD[1], 9.f);
    }
}

TEST(SynthFrameTest, VersionTextsNameTheirUnits)
{
    EXPECT_STREQ(version_synthese_fft(), "synthese-fft 1.0");
    EXPECT_STREQ(version_synthframe(), "synthframe 1.0");
}
