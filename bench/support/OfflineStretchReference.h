#pragma once

// The reference library's offline stretcher at a time ratio and pitch scale
// with its default options, timed as the fastest of several whole runs
// (study, process and retrieve) of a mono signal.

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "FastestOf.h"

inline double offlineStretchSeconds(std::vector<float> const& x, double rate, double ratio, double pitch, int runs)
{
    return fastestOf(runs, [&] {
        RubberBand::RubberBandStretcher s(static_cast<size_t>(rate), 1,
                                          RubberBand::RubberBandStretcher::OptionProcessOffline, ratio, pitch);
        float const* in = x.data();
        s.setExpectedInputDuration(x.size());
        s.study(&in, x.size(), true);
        s.process(&in, x.size(), true);
        std::vector<float> y(static_cast<std::size_t>(ratio * x.size()) + 8192);
        std::size_t got = 0;
        for (int avail; (avail = s.available()) > 0;) {
            float* out = y.data() + std::min(got, y.size() - 1);
            std::size_t const take = std::min<std::size_t>(avail, y.size() - got);
            got += s.retrieve(&out, take);
            if (take == 0)
                break;
        }
        if (got == 0)
            std::printf("reference: no output\n");
    });
}
