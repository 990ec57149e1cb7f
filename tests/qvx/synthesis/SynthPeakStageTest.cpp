#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "AllocationCounter.h"
#include "QvxTestSupport.h"
#include "TransposingChain.h"
#include "grelm/QVXError.h"
#include "synthesis/Module_Synthese.h"
#include "transform/EnvelopeProcessor.h"

namespace {

using qvx_test::TransposingChain;

// The envelope processor's factory, which the library's start-up installs:
// an analysis that leaves the peaks to the synthesis keeps a processor.
struct EnvelopeFactory {
    EnvelopeFactory() { qvx_internal::EnvelopeProcessor::install(); }
};

// An analysis that leaves the peaks to the synthesis, and a synthesis module
// transforming them ("-syntr") in the analysis' transposition mode, with the
// given "-vu_remix" of its own.
struct SynthesisSidePeaks : EnvelopeFactory, TransposingChain {
    SynthesisSidePeaks(int mode, double factor, bool transforms = true, char const* remix = "")
        : TransposingChain(mode, factor, true)
    {
        rig.globals.analyseur[0].synTransposition = transforms;
        rig.globals.analyseur[0].vuRemix = remix;
        synthesis = std::make_unique<Module_Synthese>(&rig.globals, 0);
        synthesis->connect(chain.module->mOutput);
    }

    // Frame j through the analysis; the analysis frame.
    AnaFrame& analyse(int j)
    {
        TransposingChain::frame(j);
        return chain.output();
    }
    // ... and through the synthesis-side peak stage.
    AnaFrame& frame(int j)
    {
        AnaFrame& f = analyse(j);
        synthesis->sfpProcessPeaks(&f);
        return f;
    }

    std::unique_ptr<Module_Synthese> synthesis;
};

// When the synthesis transforms the peaks, the stage only stores each
// peak's parameters with the model and residual spectra; no bin map.
TEST(SynthPeakStageTest, AnalysisSideOnlyExtractsPeaks)
{
    SynthesisSidePeaks s(2, 1.5);
    for (int j = 0; j < 2; ++j)
        s.analyse(j);
    AnaFrame& out = s.analyse(2);
    EXPECT_TRUE(out.mInfoInts.empty());
    ASSERT_GT(out.mPeakPos.size(), 0);
    EXPECT_EQ(out.mPeakVal1.size(), out.mPeakPos.size());
    EXPECT_EQ(out.mCplxAux1.size(), out.mCplx.size());
    double largest = 0;
    for (int i = 0; i < out.mPeakPos.size(); ++i)
        largest = std::max(largest, out.mPeakVal2[i]);
    EXPECT_GT(largest, 0.0) << "the tones are modelled";
    EXPECT_EQ(out.mOriCplxRefPos, 1);
}

// The shifting branch writes a bin map over the whole spectrum; remixing in
// place leaves the map empty.
TEST(SynthPeakStageTest, TranspositionModeChoosesTheBranch)
{
    for (qvx_test::BranchCase const& c : qvx_test::kBranchCases) {
        SynthesisSidePeaks s(c.mode, c.factor);
        for (int j = 0; j < 4; ++j)
            s.frame(j);
        AnaFrame& out = s.chain.output();
        EXPECT_EQ(out.mInfoInts.size() == out.mAmp.size(), c.shifted) << c.mode << " " << c.factor;
        // The factor of the frame just done stays for the next one.
        EXPECT_NEAR(s.synthesis->peakStage().peakProcessor().previousTransposition(), c.factor, 1e-6)
            << c.mode << " " << c.factor;
        EXPECT_FALSE(s.synthesis->peakStage().peakProcessor().firstFrame());
    }
}

// Switched off, or at the end of the stream, the frame is left as it is:
// not even its envelope weights are prepared.
TEST(SynthPeakStageTest, OffOrAtTheEndTheFrameStaysAsItIs)
{
    for (bool end : {false, true}) {
        SynthesisSidePeaks s(2, 1.5, end);
        AnaFrame& f = s.analyse(0);
        f.mEndOfData = end;
        f.mInfoInts.resize(3);
        float const weight = f.mEnvWeights[0];
        s.synthesis->sfpProcessPeaks(&f);
        EXPECT_EQ(f.mInfoInts.size(), 3) << end;
        EXPECT_EQ(f.mEnvWeights[0], weight) << end;
        EXPECT_TRUE(s.synthesis->peakStage().phaseMemory().empty()) << end;
    }
}

// A spectrum whose phase reference was never set is refused where it must
// be moved: shifting a frame that is not silent.
TEST(SynthPeakStageTest, UnsetPhaseReferenceIsRefusedWhereItMustMove)
{
    struct Case {
        int mode;
        bool silent;
        bool refused;
    } const cases[] = {{2, false, true}, {2, true, false}, {0, false, false}};
    for (Case const& c : cases) {
        SynthesisSidePeaks s(c.mode, 1.5);
        AnaFrame& f = s.analyse(0);
        f.mOriCplxRefPos = 0;
        f.mSilent = c.silent;
        std::string const text =
            qvx_test::thrownText<qvx_2_99_94::InternalError>([&] { s.synthesis->sfpProcessPeaks(&f); });
        EXPECT_EQ(text.find("sfpProcessPeaks:: uninitialized ana->mOriCplxRefPos") != std::string::npos, c.refused)
            << c.mode << " " << c.silent << ": " << text;
    }
}

// Silent frames: the shifting branch keeps their phases, remixing in mode 1
// clears the memories, mode 0 leaves them alone. The remixing branch keeps
// phases only with a remix of its own, and phase changes only when the
// remix resolves the peaks; the shifting branch keeps both.
TEST(SynthPeakStageTest, SilentFramesAndThePhaseMemories)
{
    enum class After { FramePhases, Cleared, Kept };
    struct Case {
        int mode;
        double factor;
        char const* remix;
        bool keepsChanges;
        After after;
    } const cases[] = {
        {2, 1.5, "", true, After::FramePhases},
        {1, 2.0, "", true, After::FramePhases},
        {1, 0.5, "0.5", false, After::Cleared},
        {0, 2.0, "0.5", false, After::Kept},
    };
    auto const values = [](auto const& v) {
        std::vector<float> out;
        for (int k = 0; k < v.size(); ++k)
            out.push_back(v[k]);
        return out;
    };
    auto const zeros = [](std::vector<float> const& v) {
        return std::all_of(v.begin(), v.end(), [](float x) { return x == 0.f; });
    };
    for (Case const& c : cases) {
        std::string const name = std::to_string(c.mode) + " x" + std::to_string(c.factor);
        SynthesisSidePeaks s(c.mode, c.factor, true, c.remix);
        for (int j = 0; j < 3; ++j)
            s.frame(j);
        SynthPeakStage const& m = s.synthesis->peakStage();
        std::vector<float> const phases = values(m.phaseMemory()), changes = values(m.phaseChangeMemory());
        ASSERT_EQ(phases.size(), s.chain.output().mPha.size()) << name;
        // Memories that the sounding frames filled, or clearing them would not show.
        ASSERT_FALSE(zeros(phases)) << name;
        ASSERT_NE(zeros(changes), c.keepsChanges) << name;
        s.rig.source.mSilent = true;
        AnaFrame& f = s.frame(3);
        ASSERT_TRUE(f.mSilent) << name;
        switch (c.after) {
        case After::FramePhases:
            EXPECT_EQ(values(m.phaseMemory()), values(f.mPha)) << name;
            EXPECT_TRUE(zeros(values(m.phaseChangeMemory()))) << name;
            break;
        case After::Cleared:
            EXPECT_TRUE(zeros(values(m.phaseMemory()))) << name;
            EXPECT_TRUE(zeros(values(m.phaseChangeMemory()))) << name;
            break;
        case After::Kept:
            EXPECT_EQ(values(m.phaseMemory()), phases) << name;
            EXPECT_EQ(values(m.phaseChangeMemory()), changes) << name;
            break;
        }
    }
}

// A frame that reaches the remix without a dilation curve keeps the
// previous factor instead of reading past an empty curve.
TEST(SynthPeakStageTest, RemixWithoutADilationCurveKeepsTheFactor)
{
    SynthesisSidePeaks s(0, 2.0);
    s.frame(0);
    EXPECT_EQ(s.synthesis->peakStage().peakProcessor().previousTransposition(), 2.0);
    AnaFrame& f = s.analyse(1);
    f.mTranspMap.clear();
    s.synthesis->sfpProcessPeaks(&f);
    EXPECT_EQ(s.synthesis->peakStage().peakProcessor().previousTransposition(), 2.0);
}

TEST(SynthPeakStageTest, FrameWithoutExtendedHeaderIsRefused)
{
    SynthesisSidePeaks s(2, 1.5);
    AnaFrame& f = s.analyse(0);
    f.mHasExt = false;
    std::string const text = qvx_test::thrownText<qvx_2_99_94::QVXError>([&] { s.synthesis->sfpProcessPeaks(&f); });
    EXPECT_NE(text.find("cannot retrieve extended header info"), std::string::npos) << text;
}

TEST(SynthPeakStageTest, SteadyFramesAllocateNothing)
{
    for (int mode : {2, 0}) {
        SynthesisSidePeaks s(mode, 1.3);
        for (int j = 0; j < 20; ++j)
            s.frame(j);
        testing_support::AllocationCounter counter;
        for (int j = 20; j < 80; ++j)
            s.frame(j);
        EXPECT_EQ(counter.count(), 0) << mode;
    }
}

} // namespace
