/*
 * Builds, once per track, the energy compensation factors for overlaps 0 to 23 from the last
 * window of the track's set. For each overlap k it sums the squared window values at steps of len
 * / k after the window's peak.
 */
#include "analysis/TransientCompensation.h"

#include <vector>

#include "framework/Globals.h"

namespace {

// The overlap factors 0-23 (weights[0]) and the compensation of each (weights[1]).
void compensationByOverlap(SWindow const& window, std::vector<float> (&weights)[2])
{
    auto const& w = window.window();
    int const len = w.size();
    int top = 0;
    // Ties keep the first maximum.
    for (int i = 1; i < len; ++i)
        if (w[i] > w[top])
            top = i;
    double const m2 = double(w[top]) * w[top];
    std::vector<float> overlaps(24), values(24, 1.0f);
    for (int i = 0; i < 24; ++i)
        overlaps[i] = static_cast<float>(i);
    for (int i = 1; i < 24; ++i) {
        // Below 23 samples the step is 0 and adds nothing: c_k stays 1.
        int const s = len / i;
        double sum = 0.0;
        for (int pos = top + s; s >= 1 && pos < len; pos += s)
            sum += double(w[pos]) * w[pos];
        // The ratio (2S + m²) / (m² + S) is 1 when S is 0 and approaches 2 as S outgrows the
        // peak's square.
        values[i] = static_cast<float>((2 * sum + m2) / (m2 + sum));
    }
    weights[1] = values;
    weights[0] = overlaps;
}

} // namespace

void buildTransientCompensation(Globals& g, int tr)
{
    g.transientWeightsBuilt[tr].ensure([&] { compensationByOverlap(g.windows[tr].back(), g.transientWeights[tr]); });
}
