#pragma once

// An analysis chain in a transposition mode whose source frames carry a
// constant transposition factor, and the cases that choose the peak stage's
// branch: shifting in mode 2, in mode 1 while the mean dilation stays below
// 1 + 2^-23 in single precision, never in mode 0.

#include <cmath>

#include "FftChain.h"
#include "MessageCapture.h"
#include "QvxTestSupport.h"

namespace qvx_test {

// The catalogue loaded and its messages kept quiet, before a chain is built.
struct QuietCatalogue {
    QuietCatalogue() { qvx_test::loadBuiltCatalogue(); }
    qvx_test::MessageCapture quiet;
};

// A chain in a transposition mode whose source carries a constant factor;
// with synthesisSide the analysis leaves the peaks to the synthesis ("-syntr").
struct TransposingChain : QuietCatalogue {
    TransposingChain(int mode, double factor, bool synthesisSide = false)
        : rig(512, 44100.0),
          chain(rig, [mode, synthesisSide](ParametresAnalyseur& p, Globals&) {
              p.transpositionMode = mode;
              p.frameCode = 0x800;
              p.synTransposition = synthesisSide;
          })
    {
        rig.source.mMapTimes.resize(2);
        rig.source.mTranspMap.resize(2);
        rig.source.mStretch.resize(1, 1.0);
        rig.source.mTranspMap[0] = rig.source.mTranspMap[1] = factor;
    }

    // Frame j of a two-tone signal; the analysis module's status.
    int frame(int j)
    {
        rig.source.mMapTimes[0] = (j - 1) * 128 / 44100.0;
        rig.source.mMapTimes[1] = j * 128 / 44100.0;
        rig.source.mTime = j * 128 / 44100.0;
        for (int i = 0; i < 512; ++i) {
            double const t = (j * 128 + i) / 44100.0;
            rig.source.mBD[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * t) + 0.2 * std::sin(2 * M_PI * 1250 * t));
        }
        return chain.step(128);
    }

    AnalysisRig rig;
    FftChain chain;
};

struct BranchCase {
    int mode;
    double factor;
    bool shifted;
};

inline constexpr BranchCase kBranchCases[] = {{2, 0.7, true},
                                              {2, 1.0, true},
                                              {1, 1.0, true},
                                              {1, 1.0 / 1.0000002, false},
                                              {1, 1.0 / 1.0001, false},
                                              {1, 1.5, true},
                                              {1, 2.0 / 3.0, false},
                                              {0, 2.0, false}};

} // namespace qvx_test
