/*
 * Tests Globals::getMaxDelay, the delay it reports for the patches registered in the globals.
 * DelayRig builds an FFT chain on one analysis window, lists its module in a Module_Patch and
 * registers that patch. Stub modules of chosen types are appended to the patch to see how each
 * type changes the delay.
 */
#include <gtest/gtest.h>

#include <memory>

#include "FftChain.h"
#include "QvxTestSupport.h"
#include "framework/Module_Patch.h"
#include "grelm/QVXError.h"

namespace {

using qvx_test::AnalysisRig;
using qvx_test::FftChain;

// A module of a given type that does nothing.
struct Stub : Module {
    // Only the type passed to Module matters; the stub's run does nothing.
    Stub(Globals* g, int type) : Module(g, type, 0x1000, 0, 0) {}
    int run(bool) override { return 0; }
};

struct DelayRig {
    explicit DelayRig(int window) : rig(window)
    {
        rig.globals.maxWindowSize[0] = window;
        chain = std::make_unique<FftChain>(rig);
        // The patch does not own the chain's modules: it only lists them.
        chain->module->mRefCount = 1000;
        patch = std::make_unique<Module_Patch>(chain->module.get());
        patch->mConnectOnPush = false;
        rig.globals.patches.push_back(patch.get());
    }
    // The patch member is destroyed before the rig, so the globals' list is cleared first and
    // never holds the destroyed patch.
    ~DelayRig() { rig.globals.patches.clear(); }
    AnalysisRig rig;
    std::unique_ptr<FftChain> chain;
    std::unique_ptr<Module_Patch> patch;
};

TEST(GlobalsDelayTest, AnalysisAndSynthesisWindows)
{
    AnalysisRig empty(256);
    // With no patch registered the delay is 0, whatever transposition is asked.
    EXPECT_EQ(empty.globals.getMaxDelay(1200.0), 0);

    DelayRig d(1024);
    // One analysis on W = 1024 gives W/2 + 1 = 513.
    EXPECT_EQ(d.rig.globals.getMaxDelay(0.0), 1024 / 2 + 1);
    d.patch->push_back(new Stub(&d.rig.globals, 0x400));
    // synthesis: the next analysis frame, one step = W / 8 away, then W/2 + 1
    EXPECT_EQ(d.rig.globals.getMaxDelay(0.0), 513 + 512 + 128 + 1);
}

TEST(GlobalsDelayTest, TranspositionAboveOneCentCountsAsOneInTheSpectralModes)
{
    DelayRig d(1024);
    d.rig.globals.analyseur[0].transpositionMode = 1;
    d.patch->push_back(new Stub(&d.rig.globals, 0x400));
    // With transpositionMode 1, a transposition of 1200 must give the same delay as 1.0.
    EXPECT_EQ(d.rig.globals.getMaxDelay(1200.0), d.rig.globals.getMaxDelay(1.0));
}

TEST(GlobalsDelayTest, AResamplerThatCannotReportItsDelayIsAnInternalError)
{
    qvx_test::loadBuiltCatalogue();
    DelayRig d(512);
    // 0x500 is the type a Module_Resampler reports, as the resampler tests check; a stub of that
    // type cannot give a delay, so getMaxDelay throws InternalError.
    d.patch->push_back(new Stub(&d.rig.globals, 0x500));
    std::string const text =
        qvx_test::thrownText<qvx_2_99_94::InternalError>([&] { d.rig.globals.getMaxDelay(100.0); });
    EXPECT_NE(text.find("internal error: "), std::string::npos) << text;
    EXPECT_NE(text.find("resampler"), std::string::npos) << text;
}

} // namespace
