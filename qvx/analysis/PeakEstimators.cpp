#include "analysis/PeakEstimators.h"

#include <algorithm>
#include <mutex>

#include "analysis/PeakSLInfo2.h"
#include "framework/Globals.h"

void bindPeakEstimators(Globals& g, int set, int N, int K, double S, int target)
{
    std::lock_guard<std::mutex> const lock(g.windowMutex[set]);
    auto& infos = g.peakInfos[set];
    if (infos.empty() || infos[0])
        return;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        SWindow const& window = g.windows[set][i];
        int const L = window.window().size();
        int const f = std::max(1, target / (N / L));
        if (!infos[i])
            infos[i] = Globals::PeakInfoPtr(new PeakSLInfo2<float>(), Globals::PeakInfoDeleter{&deletePeakSLInfo2});
        infos[i]->init(window.window(), N * f, f, window.type(), K, S, 0.0, nullptr);
    }
}
