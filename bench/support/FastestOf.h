#pragma once

// The shortest wall-clock time, in seconds, of several whole runs of f: the
// run that load on a shared machine disturbed least.

#include <algorithm>
#include <chrono>

template <class F>
double fastestOf(int runs, F&& f)
{
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        auto const t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}
