#pragma once

// Moves the flagged (transient) bins of a phase vector back by a delay, so
// that a transient decoded with a shifted frame stays where it was analysed.

#include <cmath>

template <class Phases, class Flags, class Offsets>
void moveTransients(Phases& phase, Flags const& flags, Offsets const& binOffsets, float radiansPerBin, float delay)
{
    if (flags.empty())
        return;
    int const n = phase.size();
    for (int i = 0; i < n && i < flags.size(); ++i) {
        if (!flags[i])
            continue;
        float const bin = static_cast<float>(binOffsets.empty() ? i : i + binOffsets[i]);
        float const h = phase[i] - delay * radiansPerBin * bin;
        phase[i] = h - 6.2831855f * std::round(h * 0.15915494f);
    }
}
