#pragma once

// The transient detection stage built on its own with the settings a
// chain's analysis read, for tests that drive the stage directly.

#include "AnalysisRig.h"
#include "analysis/RunSlots.h"
#include "analysis/TransientDetector.h"
#include "fft/PlanCaches.h"

namespace qvx_test {

struct DetectionStage {
    // The settings of the rig's first analysis (the beat file read).
    explicit DetectionStage(AnalysisRig& rig) : rig(rig)
    {
        Globals const& g = rig.globals;
        auto slots = runSlots(g);
        stage.setParams(g.analyseur[0], &g, 0, true, g.canal[0].uFlag, slots, 0);
    }
    // Set up for windows of n samples, as the analysis connects it.
    void connect(int n, float mainLobeWidth)
    {
        stage.setup(n, rig.sr, plans, true, true);
        auto const& w = rig.globals.getWindow(0, n)->window();
        stage.setWindow(w.data(), n, mainLobeWidth);
    }
    AnalysisRig& rig;
    libfft::PlanCaches plans;
    TransientDetector stage;
};

} // namespace qvx_test
