#include "analysis/PeakEstimators.h"

#include <gtest/gtest.h>

#include <string>

#include "AnalysisRig.h"
#include "QvxTestSupport.h"
#include "grelm/QVXError.h"

namespace {

// A table of N f values past 2^30 overflows int soon after and holds gigabytes
// long before: the analysis connection refuses it as the synthesis one does,
// before making anything, and also once the set is bound.
TEST(PeakEstimators, TablesPastTwoToTheThirtyAreRefusedByEveryOwner)
{
    struct Case {
        int target;
        bool refused;
    };
    for (Case c : {Case{2, false}, Case{(1 << 20) + 1024, true}, Case{1 << 21, true}, Case{1 << 30, true}}) {
        SCOPED_TRACE(c.target);
        qvx_test::AnalysisRig rig(1024);
        std::string const text = qvx_test::thrownText<qvx_2_99_94::ParameterError>(
            [&] { bindPeakEstimators(rig.globals, 0, 1024, 4, 5.0, c.target, "Fft"); });
        if (c.refused) {
            EXPECT_NE(text.find("exceeds 2^30"), std::string::npos) << text;
            EXPECT_FALSE(rig.globals.peakInfos[0][0]);
        } else {
            EXPECT_EQ(text, "(nothing thrown)");
            EXPECT_TRUE(rig.globals.peakInfos[0][0]);
            std::string const again = qvx_test::thrownText<qvx_2_99_94::ParameterError>(
                [&] { bindPeakEstimators(rig.globals, 0, 1024, 4, 5.0, 1 << 30, "Module_Synthese"); });
            EXPECT_NE(again.find("exceeds 2^30"), std::string::npos) << again;
        }
    }
}

} // namespace
