// Times 10 s of a vowel (f0 150 Hz) transposed by 400 cents through a run
// built as the player builds it, with envelope preservation on and off,
// beside the reference library's real-time stretcher at the same pitch
// scale with and without formant preservation. Each figure is the fastest
// of several whole runs, the four taken in turn so that a busy moment of a
// shared machine spoils one run of each rather than all runs of one; the
// table gives each one's cost per second of audio, the cost that
// preservation adds, and the ratio of the added costs.

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "FastestOf.h"
#include "VowelSignal.h"
#include "api/PlainEntries.h"

namespace {

constexpr double kRate = 44100.0;
constexpr double kSeconds = 10.0;
constexpr double kCents = 400.0;
constexpr int kBlock = 256;
constexpr int kRuns = 7;

double ours(std::vector<float> const& x, bool preserve)
{
    std::vector<float> out(8192);
    return fastestOf(1, [&] {
        int const flags = 0x2 | (preserve ? 0x80 : 0);
        QVX_handleS* h = qvx_init_cf_transform(1, 2048, 0, 44100, 44100, kBlock, 1200, 4, flags, 0);
        if (h == nullptr) {
            std::printf("ours: no run\n");
            return;
        }
        if (preserve) {
            qvx_set_transpose(h, 0);
            qvx_set_transpose_keepenv(h, kCents);
            qvx_set_f0max(h, 500.0);
        } else {
            qvx_set_transpose(h, kCents);
        }
        std::size_t produced = 0;
        for (std::size_t i = 0; i + kBlock <= x.size(); i += kBlock) {
            int const level = qvx_process_f(h, x.data() + i, kBlock);
            if (level > 0)
                produced += static_cast<std::size_t>(qvx_getOutput_f(h, out.data(), std::min(level, 8192)));
        }
        if (produced < x.size() / 2)
            std::printf("ours: only %zu samples\n", produced);
        qvx_deinit(h);
    });
}

double reference(std::vector<float> const& x, bool preserve)
{
    using RB = RubberBand::RubberBandStretcher;
    std::vector<float> out(8192);
    return fastestOf(1, [&] {
        RB::Options const options = RB::OptionProcessRealTime | (preserve ? RB::OptionFormantPreserved : 0);
        RB s(static_cast<std::size_t>(kRate), 1, options, 1.0, std::exp2(kCents / 1200.0));
        std::size_t produced = 0;
        float* o = out.data();
        for (std::size_t i = 0; i + kBlock <= x.size(); i += kBlock) {
            float const* in = x.data() + i;
            s.process(&in, kBlock, false);
            for (int avail; (avail = s.available()) > 0;)
                produced += s.retrieve(&o, std::min<std::size_t>(static_cast<std::size_t>(avail), out.size()));
        }
        if (produced < x.size() / 2)
            std::printf("reference: only %zu samples\n", produced);
    });
}

} // namespace

int main()
{
    qvx_setquiet(1);
    std::vector<float> const x = qvx_test::vowel(150.0, kSeconds);
    double oursOff = 1e30, oursOn = 1e30, refOff = 1e30, refOn = 1e30;
    for (int r = 0; r < kRuns; ++r) {
        oursOff = std::min(oursOff, ours(x, false));
        oursOn = std::min(oursOn, ours(x, true));
        refOff = std::min(refOff, reference(x, false));
        refOn = std::min(refOn, reference(x, true));
    }
    auto perSecond = [](double t) { return 1e3 * t / kSeconds; };
    std::printf("%-10s %14s %14s %16s\n", "per s audio", "plain ms", "preserving ms", "added ms");
    std::printf("%-10s %14.2f %14.2f %16.2f\n", "ours", perSecond(oursOff), perSecond(oursOn),
                perSecond(oursOn - oursOff));
    std::printf("%-10s %14.2f %14.2f %16.2f\n", "reference", perSecond(refOff), perSecond(refOn),
                perSecond(refOn - refOff));
    std::printf("added cost ours/reference (goal <= 3): %.2f\n", (oursOn - oursOff) / (refOn - refOff));
    return 0;
}
