/*
 * Tests Module_Analyseur by giving it StubMethod, a method that counts its calls and answers with
 * a set status, and tests AnaFrame's assignment and transient-encoding checks. Rig builds the
 * module on a 16-sample rig, installs the stub and connects it. The stub's fct_connect creates the
 * 16-sample AnaFrame output. The output is then filled with 7, so a test can see whether the
 * module cleared it before calling the method.
 */
#include "analysis/Module_Analyseur.h"

#include <gtest/gtest.h>

#include "AnalysisRig.h"
#include "analysis/AnaFrame.h"
#include "grelm/QVXError.h"

namespace {

using qvx_test::AnalysisRig;

// Records its calls and answers with a set status.
struct StubMethod : AnalysisMethod {
    void init(ParametresAnalyseur*) override {}
    // Records the input it was given and the first output sample as it was at the call, or −1 when
    // the output is empty.
    int run_analysis(DataFrame* in, DataFrame* out) override
    {
        ++runs;
        lastInput = in;
        dataWhenRun = out->mBD.size() ? out->mBD[0] : -1.0f;
        return status;
    }
    DataFrame* fct_connect(Module_Analyseur* m, DataFrame*) override
    {
        // The output frame is created here on the module; returning nullptr is what the module
        // gets back from the method's connect.
        m->mOutput = new AnaFrame(16, 0, false, DataFrame::Allocator());
        return nullptr;
    }
    void fct_print(Module_Analyseur*) override {}
    void reset() override { ++resets; }
    int status = ISACTIV;
    int runs = 0;
    int resets = 0;
    DataFrame* lastInput = nullptr;
    float dataWhenRun = 0;
};

struct Rig {
    explicit Rig(ModuleTypesE type) : rig(16), module(&rig.globals.analyseur[0], &rig.globals, 0, 0, type)
    {
        // The module reaches the stub through mMethod; Rig keeps its own pointer only to read the
        // counters.
        module.mMethod = method = new StubMethod;
        // This code must reappear as the output frame's mCode after a run.
        method->mCode = 0x800;
        module.connect(&rig.source);
        // Set after connect, so any 0 seen by the method was written by the module's run.
        for (float& v : module.mOutput->mBD)
            v = 7.0f;
    }
    AnalysisRig rig;
    Module_Analyseur module;
    StubMethod* method;
};

TEST(Module_AnalyseurTest, MethodStatusesTranslate)
{
    struct Case {
        int method, module;
    } const cases[] = {{ISEOF, -1}, {ISZERO, 0}, {ISACTIV, 0}, {ISSKIP, 1}, {ISLOOP, 2}, {ISSYNC, 4}, {9, 0}};
    for (Case const& c : cases) {
        Rig r(ANA_FFT);
        r.method->status = c.method;
        EXPECT_EQ(r.module.run(true), c.module) << c.method;
        EXPECT_EQ(r.module.mOutput->mEndOfData, c.method == ISEOF);
        EXPECT_FALSE(r.module.mFirstRun);
    }
}

TEST(Module_AnalyseurTest, EndOfDataReachesOnlyTheMethodsThatDrain)
{
    struct Case {
        ModuleTypesE type;
        bool methodRuns;
    } const cases[] = {{ANA_FFT, true}, {ANA_F0, true}, {ANA_TENV, true}, {ANA_NEWFREEZE, true},
                       {ANA_F0P, true}, {ANA_LPC, false}, {ANA_CED, false}};
    for (Case const& c : cases) {
        Rig r(c.type);
        r.rig.source.mEndOfData = true;
        int const status = r.module.run(true);
        EXPECT_EQ(r.method->runs, c.methodRuns ? 1 : 0) << c.type;
        if (!c.methodRuns) {
            EXPECT_EQ(status, -1);
        }
    }
}

TEST(Module_AnalyseurTest, OutputDataIsClearedForMethodsThatDoNotWriteIt)
{
    struct Case {
        ModuleTypesE type;
        float seen;
    } const cases[] = {{ANA_F0, 0.0f}, {ANA_F0P, 0.0f}, {ANA_FFT, 7.0f}, {ANA_LPC, 7.0f}};
    for (Case const& c : cases) {
        Rig r(c.type);
        r.module.run(true);
        EXPECT_EQ(r.method->dataWhenRun, c.seen) << c.type;
        EXPECT_EQ(r.module.mOutput->mCode, 0x800);
        EXPECT_EQ(r.module.mOutput->mWriterType, c.type);
    }
}

// run(true) passes the source and takes its mHop2 of 33 as mDisplacement. run(false) passes no
// input. reset sets mFirstRun again and resets the method exactly once.
TEST(Module_AnalyseurTest, DrainingPassesNoInputAndResetRestartsTheMethod)
{
    Rig r(ANA_FFT);
    r.rig.source.mHop2 = 33;
    r.module.run(true);
    EXPECT_EQ(r.method->lastInput, &r.rig.source);
    EXPECT_EQ(r.module.mDisplacement, 33);
    r.module.run(false);
    EXPECT_EQ(r.method->lastInput, nullptr);
    r.module.reset();
    EXPECT_TRUE(r.module.mFirstRun);
    EXPECT_EQ(r.method->resets, 1);
}

// An 8-sample frame with reassignment terms and transient state set away from their defaults, so
// each copy or reset in assignTo is visible.
AnaFrame framedWithState()
{
    AnaFrame a(8, 0, false, DataFrame::Allocator());
    a.initReassT(true);
    a.mReassTime[1] = 2.0f;
    a.mReassTimeD[2] = 3.0f;
    a.mTransState[3] = true;
    a.mSavedAmp.resize(2, 1.5f);
    a.mTransTime = 4.0;
    a.mTransLevelA = 9.0f;
    a.mVufValue = 5.0f;
    return a;
}

TEST(AnaFrameTest, AssignCopiesStateOnlyFromAnotherAnalysisFrame)
{
    AnaFrame const source = framedWithState();
    AnaFrame copy(8, 0, false, DataFrame::Allocator());
    copy.mVufValue = 1.0f;
    // From another AnaFrame, reassignment terms, transient flags, saved amplitudes and transient
    // time are copied, while mVufValue and mTransLevelA keep the target's own values.
    copy.assignTo(source);
    EXPECT_TRUE(copy.mReassTimeReady);
    EXPECT_EQ(copy.mReassTime[1], 2.0f);
    EXPECT_EQ(copy.mReassTimeD[2], 3.0f);
    EXPECT_TRUE(copy.mTransState[3]);
    EXPECT_EQ(copy.mSavedAmp.size(), 2);
    EXPECT_EQ(copy.mTransTime, 4.0);
    EXPECT_EQ(copy.mVufValue, 1.0f) << "kept";
    EXPECT_EQ(copy.mTransLevelA, 0.0f) << "kept";

    // From a plain DataFrame or a DataFrameAna the transient state is reset instead. Flags are
    // cleared, saved amplitudes emptied, time set to 0, min and max set to the values shown, the
    // level set to 0, and mFrameKind set to 3.
    for (int kind : {0, 1}) {
        AnaFrame target = framedWithState();
        if (kind == 0) {
            DataFrame plain(8, 0, true, DataFrame::Allocator());
            target.assignTo(plain);
        } else {
            DataFrameAna ana(8, 0, DataFrame::Allocator());
            target.assignTo(ana);
        }
        EXPECT_FALSE(target.mTransState[3]) << kind;
        EXPECT_TRUE(target.mSavedAmp.empty());
        EXPECT_EQ(target.mTransTime, 0.0);
        EXPECT_EQ(target.mTransMin, 4611686018427387904.0);
        EXPECT_EQ(target.mTransMax, -4611686018427387904.0);
        EXPECT_EQ(target.mTransLevelA, 0.0f);
        EXPECT_EQ(target.mFrameKind, 3);
    }

    // A source without initReassT drops the target's reassignment terms and their ready flag.
    AnaFrame noReass(8, 0, false, DataFrame::Allocator());
    AnaFrame target = framedWithState();
    target.assignTo(noReass);
    EXPECT_FALSE(target.mReassTimeReady);
    EXPECT_TRUE(target.mReassTime.empty());
}

// The frame given to the analysis's readers carries the frame and the
// transient decision; the stages' own vectors of the frame it held before
// are gone, not left over.
TEST(AnaFrameTest, GivenFrameCarriesTheDecisionWithoutStageVectors)
{
    AnaFrame source = framedWithState();
    source.mTransBins.resize(5, false);
    source.mTransBins[2] = true;
    source.mPeakPos.resize(1, 3);
    source.mTransBinsC.resize(5, true);
    source.mCplx.resize(2, DataFrame::Cplx(1.0f, -2.0f));
    AnaFrame given = framedWithState();
    given.mTransBinsB.resize(5, true);
    given.mSavedCplx.resize(3);
    given.mSavedClass.resize(3, 1);
    given.mTransState[1] = true;

    // assignGiven takes the source's transient decision (state, time, bins, peak positions) and
    // its spectrum. It replaces the whole mTransState, so index 1 becomes false, and it empties
    // the stage vectors and reassignment terms.
    given.assignGiven(source);
    EXPECT_TRUE(given.mTransState[3]);
    EXPECT_FALSE(given.mTransState[1]);
    EXPECT_EQ(given.mTransTime, 4.0);
    ASSERT_EQ(given.mTransBins.size(), 5);
    EXPECT_TRUE(given.mTransBins[2]);
    ASSERT_EQ(given.mPeakPos.size(), 1);
    EXPECT_EQ(given.mPeakPos[0], 3);
    EXPECT_EQ(given.mFrameKind, 3);
    EXPECT_FALSE(given.mReassTimeReady);
    EXPECT_TRUE(given.mReassTime.empty());
    EXPECT_TRUE(given.mReassTimeD.empty());
    EXPECT_TRUE(given.mTransBinsB.empty());
    EXPECT_TRUE(given.mTransBinsC.empty());
    EXPECT_TRUE(given.mSavedAmp.empty());
    EXPECT_TRUE(given.mSavedCplx.empty());
    EXPECT_TRUE(given.mSavedClass.empty());
    ASSERT_EQ(given.mCplx.size(), 2);
    EXPECT_EQ(given.mCplx[1], DataFrame::Cplx(1.0f, -2.0f));

    // A frame without the room for the spectrum copies it: the source keeps its own.
    AnaFrame bare{DataFrame::Allocator()};
    AnaFrame spectrum = framedWithState();
    spectrum.mCplx.resize(2, DataFrame::Cplx(3.0f, 4.0f));
    bare.assignGiven(spectrum);
    ASSERT_EQ(bare.mCplx.size(), 2);
    EXPECT_EQ(bare.mCplx[0], DataFrame::Cplx(3.0f, 4.0f));
    EXPECT_EQ(spectrum.mCplx.size(), 2);
}

// A 1-sample frame is marked ready but gets no reassignment terms.
TEST(AnaFrameTest, ReassignmentTermsOfATinyFrameStayEmpty)
{
    AnaFrame a(1, 0, false, DataFrame::Allocator());
    a.initReassT(true);
    EXPECT_TRUE(a.mReassTimeReady);
    EXPECT_TRUE(a.mReassTime.empty());
    EXPECT_TRUE(a.mReassTimeD.empty());
}

// checkTransEncoding gives 0 with no bins, 1 for a range wholly marked ({0,3}), and 0 for one
// wholly unmarked ({4,7}) or reversed ({5,4}). It throws InternalError for {3,6}, where only bin 3
// is marked.
TEST(AnaFrameTest, TransientEncodingMustCoverWholeRanges)
{
    AnaFrame a(16, 0, false, DataFrame::Allocator());
    EXPECT_EQ(a.checkTransEncoding("x", {0, 3}), 0.0f);
    a.mTransBins.resize(8);
    for (int j = 0; j < 4; ++j)
        a.mTransBins[j] = true;
    EXPECT_EQ(a.checkTransEncoding("x", {0, 3}), 1.0f);
    EXPECT_EQ(a.checkTransEncoding("x", {4, 7}), 0.0f);
    EXPECT_EQ(a.checkTransEncoding("x", {5, 4}), 0.0f);
    EXPECT_THROW(a.checkTransEncoding("x", {3, 6}), qvx_2_99_94::InternalError);
}

} // namespace
