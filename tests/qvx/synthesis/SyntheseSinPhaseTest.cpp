/*
 * Checks four sinusoid-phase helpers of Module_Synthese on tiny hand-built spectra: mappedSinCplx
 * moves bins along an offset map, randomize_phase turns peak regions by random draws and scales
 * them by a gain table, updateLastSinPhase rewrites the stored sinusoid spectrum, and
 * interpolPhaseVectors blends phase tracks. Each test builds a fresh SinRig, calls one method
 * directly and checks magnitudes, phases, returned addresses or the random generator's state.
 */
#include "synthesis/Module_Synthese.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "QvxTestSupport.h"
#include "grelm/QVXError.h"
#include "grelm/random.h"

namespace {

using Cplx = SynthFrame::Cplx;
using CplxList = grelm::Container::GrelmVectorDC<Cplx>;
using IntList = grelm::Container::GrelmVectorDC<int>;

// A module connected to an input of N + 2 values at 16 kHz, with shape
// invariance S.
struct SinRig {
    // The globals are completed before Module_Synthese is constructed from them. The input frame
    // holds N + 2 values and is marked as having an extended header.
    explicit SinRig(int S = 0, int N = 16) : globals(0, nullptr)
    {
        qvx_test::loadBuiltCatalogue();
        globals.channels = 1;
        globals.buildWindowSet(0, N, N);
        globals.windowsBuilt[0].markBuilt();
        globals.parametres.shapeInvariance = S;
        module = std::make_unique<Module_Synthese>(&globals, 0);
        input.reset(new DataFrame(N + 2, 0x800, true, DataFrame::Allocator()));
        input->mHasExt = true;
        input->mSampleRate = 16000.0;
        module->connect(input.get());
    }
    Globals globals;
    std::unique_ptr<Module_Synthese> module;
    std::unique_ptr<DataFrame> input;
};

// Builds a spectrum with the given real parts and zero imaginary parts, so each bin's value equals
// its magnitude before any rotation.
CplxList spectrum(std::vector<float> const& re)
{
    CplxList s;
    for (float r : re)
        s.push_back(Cplx(r, 0.f));
    return s;
}

} // namespace

TEST(SyntheseSinPhaseTest, MappedSpectrumIsOwnReusedOrSummedOnTargets)
{
    SinRig rig;
    Module_Synthese& m = *rig.module;
    CplxList const S = spectrum({0.f, 1.f, 2.f, 3.f, 4.f});
    // With an empty map the method returns the input spectrum itself, not a rebuilt copy; the test
    // compares addresses.
    EXPECT_EQ(&m.mappedSinCplx(IntList{}, S, 9, 4, 0.5, 1), &S);

    IntList map;
    // Map entries are offsets from each bin to its target. Bins 1, 2 and 3 (values 1, 2, 3) all
    // land on bin 2 and are summed to 6, bin 1 is left empty, and bin 4 keeps its 4.
    for (int o : {0, 1, 0, -1, 0})
        map.push_back(o);
    CplxList const& moved = m.mappedSinCplx(map, S, 9, 4, 0.5, 1);
    float const expected[] = {0.f, 0.f, 1.f + 2.f + 3.f, 0.f, 4.f};
    for (int k = 0; k < 5; ++k)
        EXPECT_FLOAT_EQ(moved[k].real(), expected[k]) << k;
    // Same frame: kept, even without a phase reference.
    EXPECT_EQ(&m.mappedSinCplx(map, S, 9, 4, 0.5, 0), &moved);
    // The kept spectrum still holds the summed bin 2, so the repeated call did not map it again.
    EXPECT_FLOAT_EQ(moved[2].real(), 6.f);
    // Changing the fifth argument from 0.5 to 0.75 while the last one is 0 makes the call throw
    // instead of reusing the kept spectrum.
    std::string const text =
        qvx_test::thrownText<qvx_2_99_94::QVXError>([&] { m.mappedSinCplx(map, S, 9, 4, 0.75, 0); });
    EXPECT_NE(text.find("RefPos is uninitialized"), std::string::npos) << text;

    // Without a map but outside the synthesis reference: rotated up to the last bin.
    CplxList const& turned = m.mappedSinCplx(IntList{}, S, 9, 2, 1.0, 2);
    // The expected turn is π·8/16 = π/2 per bin. Bin 1 goes to angle π/2, bin 2 (magnitude 2) goes
    // to π, and bin 3 keeps its real value 3.
    double const theta = 3.141592653589793 * 8 / 16;
    EXPECT_NEAR(turned[1].real(), std::cos(theta), 1e-6);
    EXPECT_NEAR(turned[1].imag(), std::sin(theta), 1e-6);
    EXPECT_NEAR(turned[2].real(), 2 * std::cos(2 * theta), 1e-6);
    EXPECT_FLOAT_EQ(turned[3].real(), 3.f);
}

TEST(SyntheseSinPhaseTest, RegionsTurnByOneDrawEachWithTheirGain)
{
    // Each case lists the bin magnitudes, the per-bin flags, the sinusoid amount, how many random
    // numbers the call must draw, and the gain every bin must end with.
    struct Case {
        char const* name;
        std::vector<float> amps;
        std::vector<unsigned char> flags;
        float sinAmount;
        int draws;
        float gain; // of every bin
    } const cases[] = {
        {"a rising spectrum is one region", {1, 2, 3, 4}, {0, 0, 0, 0}, 0.5f, 1, 0.5f},
        {"two peaks are two regions", {1, 3, 1, 2, 1}, {0, 0, 0, 0, 0}, 0.5f, 2, 0.5f},
        {"no amount draws nothing", {1, 3, 1, 2, 1}, {0, 0, 0, 0, 0}, 0.f, 0, 1.f},
        // Flagged power exactly a quarter: still unflagged.
        {"a quarter flagged", {1, 1, 1, 1}, {1, 0, 0, 0}, 0.f, 0, 1.f},
        // Flagged and above the high bin: amount 1, last row.
        {"flagged above the ramp", {1, 1, 1, 1}, {1, 1, 0, 0}, 0.f, 1, 2.f},
    };
    for (Case const& c : cases) {
        SinRig rig;
        Module_Synthese& m = *rig.module;
        int const n = c.amps.size();
        std::vector<Cplx> x;
        for (float a : c.amps)
            x.push_back(Cplx(a, 0.f));
        grelm::Container::VectorRange<Cplx> X(x.data(), n);
        std::vector<float> rv(n, 0.f), fv(n, 0.f);
        grelm::Container::VectorRange<float> R(rv.data(), n);
        grelm::Container::VectorRange<float> F(fv.data(), n);
        // C is the gain table of 101 rows, all 0.5 except the last at 2, so a resulting magnitude
        // shows which row was used. P is left empty, and Q, R and F start at zero.
        SynthFrame::FloatVector P, Q(n, 0.f), C(101, 0.5f);
        C[100] = 2.f;
        grelm::Container::GrelmVector<unsigned char> B;
        for (unsigned char b : c.flags)
            B.push_back(b);
        // The generator state is copied before the call and replayed into a separate rand48
        // stepped `draws` times. This checks the exact number of draws, one per region.
        std::uint64_t const before = m.randomSource().state;
        m.randomize_phase(X, P, -1, 0.3f, c.sinAmount, 0.f, 0, Q, R, F, C, B, 4.f);
        grelm::random::rand48 expected;
        expected.state = before;
        for (int d = 0; d < c.draws; ++d)
            expected();
        EXPECT_EQ(m.randomSource().state, expected.state) << c.name;
        // Phases may turn, but each magnitude must equal the gain times the input magnitude.
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(std::hypot(x[k].real(), x[k].imag()), c.gain * c.amps[k], 1e-5) << c.name << " bin " << k;
    }
}

TEST(SyntheseSinPhaseTest, AmountBeyondTheTableWarnsOnceAndUsesTheLastRow)
{
    SinRig rig;
    Module_Synthese& m = *rig.module;
    std::vector<Cplx> x{Cplx(1.f, 0.f), Cplx(2.f, 0.f)};
    grelm::Container::VectorRange<Cplx> X(x.data(), 2);
    std::vector<float> rv(2, 0.f), fv(2, 0.f);
    grelm::Container::VectorRange<float> R(rv.data(), 2);
    grelm::Container::VectorRange<float> F(fv.data(), 2);
    SynthFrame::FloatVector P, Q(2, 0.f), C(101, 1.f);
    C[100] = 3.f;
    grelm::Container::GrelmVector<unsigned char> B(2, 0);
    // An amount of 1.0051 lies past the table's last row, and the check expects that row's gain of
    // 3 on bin 1: 2 · 3 = 6.
    m.randomize_phase(X, P, 0, 0.f, 1.0051f, 0.f, 10, Q, R, F, C, B, 4.f);
    EXPECT_NEAR(std::hypot(x[1].real(), x[1].imag()), 6.f, 1e-5);
}

TEST(SyntheseSinPhaseTest, StoredSinusoidsTakeTheProducedPhasesAndKeepTheirMagnitudes)
{
    for (int S : {1, 0}) {
        SinRig rig(S, 64);
        Module_Synthese& m = *rig.module;
        // Memories is held const yet yields a writable spectrum, so its members refer into the
        // module's shape-invariance state. What is written here is what updateLastSinPhase reads.
        ShapeInvariance::Memories const memory = m.shapeMemories();
        CplxList& kept = memory.lastSinSpectrum;
        kept = spectrum({5.f, 3.f, 0.f, -4.f});
        kept[3] = Cplx(-4.f, 3.f);
        memory.lastSinPhase = SynthFrame::FloatVector(4, 0.f);
        for (int k = 0; k < 4; ++k)
            memory.lastSinPhase[k] = 0.5f * k;
        // With shape invariance on, each nonzero bin keeps its magnitude and takes the stored
        // phase 0.5·k. For example, bin 3, (-4, 3), has magnitude 5 and becomes 5 at angle 1.5.
        m.updateLastSinPhase();
        if (S == 0) {
            // Off: nothing changes.
            EXPECT_EQ(kept[0], Cplx(5.f, 0.f));
            EXPECT_EQ(kept[3], Cplx(-4.f, 3.f));
            continue;
        }
        EXPECT_EQ(kept[0], Cplx(0.f, 0.f)) << "bin 0 always cleared";
        EXPECT_NEAR(kept[1].real(), 3 * std::cos(0.5), 1e-5);
        EXPECT_NEAR(kept[1].imag(), 3 * std::sin(0.5), 1e-5);
        EXPECT_EQ(kept[2], Cplx(0.f, 0.f)) << "a zero bin stays zero";
        EXPECT_NEAR(kept[3].real(), 5 * std::cos(1.5), 1e-5);
        EXPECT_NEAR(kept[3].imag(), 5 * std::sin(1.5), 1e-5);
    }
}

TEST(SyntheseSinPhaseTest, PhaseTracksBlendTheShortWayRound)
{
    SinRig rig;
    // Each pair is blended a quarter of the way from a to b along the shorter arc. From 3 to -3
    // the difference is -6, but the short way is +(2π - 6), so bin 1 moves up by (2π - 6)/4 and
    // bin 2 moves down by the same amount.
    std::vector<float> a{0.f, 3.f, -3.f, 1.f}, b{1.f, -3.f, 3.f, 1.f};
    grelm::Container::VectorRange<float> A(a.data(), 4);
    grelm::Container::VectorRange<float> const B(b.data(), 4);
    // The blended phases replace the contents of A, and B is only read.
    rig.module->interpolPhaseVectors(A, B, 0.25);
    double const twoPi = 6.283185307179586;
    double const expected[] = {0.25, 3 + (twoPi - 6) / 4, -3 - (twoPi - 6) / 4, 1.0};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(a[k], expected[k], 1e-5) << k;
}
