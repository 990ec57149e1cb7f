/*
 * Builds a window set's peak-estimator tables in the run record. Each window gets a table of the
 * FFT size times an oversampling factor, chosen to bring the table close to a target size. Every
 * window's table size is checked against a 2^30 limit first. That check comes before the empty-set
 * return and before the guarded build, so an oversized request is refused even when the set is
 * already bound.
 */
#include "analysis/PeakEstimators.h"

#include <algorithm>
#include <string>

#include "analysis/PeakSLInfo2.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace {

int oversamplingFor(int N, int L, int target)
{
    // N / L is FFT bins per window length; f scales it up to target. E.g. N 4096, L 1024, target
    // 64 gives 4 and f 16. The inner max keeps L > N from dividing by zero, and the outer one
    // keeps f at least 1 when target is below N / L.
    return std::max(1, target / std::max(1, N / L));
}

void refuseOversizedTables(Globals const& g, int set, int N, int target, char const* owner)
{
    for (SWindow const& window : g.windows[set]) {
        long long const f = oversamplingFor(N, window.window().size(), target);
        // f is long long, so N * f is formed in 64 bits and is compared before anything can wrap.
        long long const M = N * f;
        if (M > (1LL << 30)) {
            std::string text;
            CreateMessageString(text, "peak estimator table of %lld values (FFT size %d, oversampling %lld) exceeds 2^30\n",
                                M, N, f);
            throw qvx_2_99_94::ParameterError(std::string("<<") + owner + "::connect()>>\n", text, -1);
        }
    }
}

} // namespace

void bindPeakEstimators(Globals& g, int set, int N, int K, double S, int target, char const* owner)
{
    // The window set is built before any owner binds its estimators, and not changed after.
    refuseOversizedTables(g, set, N, target, owner);
    auto& infos = g.peakInfos[set];
    if (infos.empty())
        return;
    g.peakEstimatorsBuilt[set].ensure([&] {
        for (std::size_t i = 0; i < infos.size(); ++i) {
            SWindow const& window = g.windows[set][i];
            int const L = window.window().size();
            int const f = oversamplingFor(N, L, target);
            // An estimator already present is kept and only re-initialised, with a table of N f
            // values.
            if (!infos[i])
                infos[i] = Globals::PeakInfoPtr(new PeakSLInfo2<float>(), Globals::PeakInfoDeleter{&deletePeakSLInfo2});
            infos[i]->init(window.window(), N * f, f, window.type(), K, S, 0.0, nullptr);
        }
    });
}
