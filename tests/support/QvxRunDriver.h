#pragma once

// Drives a whole transformation run through the plain entries, as the
// player object does: the input in blocks, the output taken after each
// block, the rest drained with qvx_finish.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QvxTestSupport.h"
#include "api/FrameAccess.h"
#include "api/PlainEntries.h"
#include "api/RunInterface.h"

namespace qvx_test {

inline std::string storedErrorText()
{
    char text[4096] = {};
    qvx_getErrorMessage(text, sizeof text);
    return text;
}

// A transformation run of one channel at 44100 Hz, deinitialised when it goes.
struct TransformHandle {
    QVX_handleS* h;
    TransformHandle(int flags, int mode, int windowSize = 1024, int fftOver = 0, double oversampling = 4,
                    int vectorSize = 64)
    {
        static bool const once = (loadBuiltCatalogue(), qvx_setquiet(1), true);
        (void)once;
        h = qvx_init_cf_transform(1, windowSize, fftOver, 44100, 44100, vectorSize, 1200, oversampling, flags, mode);
    }
    ~TransformHandle() { qvx_deinit(h); }
    TransformHandle(TransformHandle const&) = delete;
    TransformHandle& operator=(TransformHandle const&) = delete;
};

// Feeds the input block by block, taking what each block gives, then drains the run.
inline std::vector<float> runThrough(QVX_handleS* h, std::vector<float> const& in, int block = 64)
{
    std::vector<float> out;
    std::vector<float> chunk(4096);
    auto take = [&](int level) {
        while (level > 0) {
            int const got = qvx_getOutput_f(h, chunk.data(), std::min<int>(level, static_cast<int>(chunk.size())));
            if (got <= 0)
                break;
            out.insert(out.end(), chunk.begin(), chunk.begin() + got);
            level -= got;
        }
    };
    for (std::size_t i = 0; i + static_cast<std::size_t>(block) <= in.size(); i += static_cast<std::size_t>(block)) {
        int const level = qvx_process_f(h, in.data() + i, block);
        EXPECT_GE(level, 0) << storedErrorText();
        if (level < 0)
            return out;
        take(level);
    }
    for (int level = qvx_finish(h, 4096); level > 0; level = qvx_finish(h, 4096))
        take(level);
    return out;
}

// Feeds a run that gives out analysis frames in blocks of 256, handing each
// frame to take as it comes, then ends the input and takes the rest.
template <class Take>
void forEachOutputFrame(P_handle* run, std::vector<float> const& x, Take take)
{
    using namespace qvx_2_99_94;
    DataFrame* frame = createDataFrame();
    auto drain = [&] {
        int level = 0;
        while (getOutput<DataFrame*>(run, &frame, 1, &level) == 1)
            take(*frame);
    };
    for (std::size_t i = 0; i + 256 <= x.size(); i += 256) {
        EXPECT_GE((process<float, float>(run, x.data() + i, 256, nullptr, 0)), 0);
        drain();
    }
    processToEOF(run, 0);
    drain();
    destroyDataFrame(frame);
}

} // namespace qvx_test
