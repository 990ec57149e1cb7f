// Times a stretch by 2 of 30 s of a voice-like pulse train through a whole
// run built as the player builds it, with shape invariance at delay-grid
// oversampling 1 and 2 and without it, beside the reference library's
// offline stretcher at time ratio 2 with its default options. Each figure is
// the fastest of several whole runs. The share of the delay search in a
// frame's time is measured apart: the search repeated on one frame of the
// signal in mid-stream, against the whole run's time per analysis frame.

#include <chrono>
#include <cstdio>
#include <vector>

#include "FastestOf.h"
#include "OfflineStretchReference.h"
#include "PulseTrain.h"
#include "ShapeInvariantRun.h"
#include "synthesis/Module_Synthese.h"

namespace {

constexpr double kRate = 44100.0;
constexpr double kSeconds = 30.0;
constexpr double kStretch = 2.0;
constexpr int kHop = 256; // window 1024 at oversampling 4

double ours(std::vector<float> const& x, int shape)
{
    return fastestOf(2, [&] {
        qvx_test::ShapeInvariantRun run(1, shape, 1, kRate);
        if (!run.h) {
            std::printf("ours: no run\n");
            return;
        }
        qvx_set_stretch(run.h, kStretch);
        std::vector<float> out;
        out.reserve(static_cast<std::size_t>(kStretch * x.size()) + 8192);
        if (!run.run(x, 1, out) || out.size() < kStretch * (x.size() - 8192))
            std::printf("ours: only %zu samples\n", out.size());
    });
}

// Seconds per search on a frame taken half-way through the signal: a search
// stage of its own with the channel's settings and kept amplitudes, over the
// channel's frame and memories, so that the run itself is left as it stands.
double searchSeconds(std::vector<float> const& x, int shape)
{
    qvx_test::ShapeInvariantRun run(1, shape, 1, kRate);
    if (!run.h)
        return 0.0;
    qvx_set_stretch(run.h, kStretch);
    std::vector<float> half(x.begin(), x.begin() + x.size() / 2), out;
    run.feed(half, 1, out, [] {});
    Module_Synthese& m = *run.globals().synthesisModules[0];
    DataFrame const& in = *m.mInput;
    grelm::random::rand48 random{1};
    ShapeDelaySearch search(random);
    search.setParams(m.shapeSearch().params());
    search.setup(run.globals().windows[0], m.decodeContext().fftSize, in.mSampleRate);
    search.lastSinAmp() = m.shapeSearch().lastSinAmp();
    ShapeDelaySearch::Frame const frame = ShapeInvariance::searchFrame(
        in, m.getWindowIndex(in.mWindowSize), kStretch * kHop, false, m.getLastSinBin(in), m.shapeMemories());
    int const repeats = 2000;
    auto const t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) {
        search.record().clearFlags();
        search.search(frame, true);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / repeats;
}

} // namespace

int main()
{
    std::vector<float> const x = qvx_test::pulseTrain(kRate, kSeconds, 1);
    double const frames = x.size() / double(kHop);
    double const ref = offlineStretchSeconds(x, kRate, kStretch, 1.0, 2);
    double const plain = ours(x, 0);
    std::printf("%-18s %10s %16s %14s %18s %14s\n", "run", "seconds", "x realtime", "ours/ref", "search us/frame",
                "search share");
    std::printf("%-18s %10.3f %16.1f %14s %18s %14s\n", "reference", ref, kSeconds / ref, "", "", "");
    std::printf("%-18s %10.3f %16.1f %14.2f %18s %14s\n", "without -shape", plain, kSeconds / plain, plain / ref, "",
                "");
    for (int shape : {1, 2}) {
        double const t = ours(x, shape);
        double const search = searchSeconds(x, shape);
        char name[32];
        std::snprintf(name, sizeof name, "-shape %d", shape);
        std::printf("%-18s %10.3f %16.1f %14.2f %18.1f %13.1f%%\n", name, t, kSeconds / t, t / ref, search * 1e6,
                    100 * search / (t / frames));
    }
    std::printf("goal: ours/ref <= 2 with -shape\n");
    return 0;
}
