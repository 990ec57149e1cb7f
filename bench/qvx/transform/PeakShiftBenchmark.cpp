// Times transposition in the spectrum of 30 s of a tone with noise by +12
// and -7 semitones (window 2048, FFT 2048, oversampling 4, frequency mode),
// beside the offline stretcher of the reference library with the same pitch
// scales and its default options. Ours is a whole run as the player object
// makes it, through the plain entries: cutting into frames, raw FFT,
// analysis, peak shifting, synthesis and overlap-add, the input given and
// the output taken in blocks of 1024 samples. Each figure is the fastest of
// several whole runs; the table gives the real-time factor of each and the
// ratio.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "FastestOf.h"
#include "HarmonicToneWithNoise.h"
#include "OfflineStretchReference.h"
#include "api/PlainEntries.h"

namespace {

constexpr double kSr = 44100.0;
constexpr double kSeconds = 30.0;
constexpr int kWindow = 2048;
constexpr int kBlock = 1024;

std::vector<float> toneWithNoise() { return harmonicToneWithNoise(kSr, kSeconds, 12345, 0.02); }

// The output samples of one whole run in frequency mode, or -1 if the run failed.
long transposeOnce(std::vector<float> const& x, double cents, std::vector<float>& y)
{
    QVX_handleS* h = qvx_init_cf_transform(1, kWindow, 0, static_cast<int>(kSr), static_cast<int>(kSr), kBlock,
                                           1200, 4, 0x2, 2);
    if (!h)
        return -1;
    qvx_set_transpose(h, cents);
    long got = 0;
    auto take = [&](int level) {
        while (level > 0) {
            int const n = qvx_getOutput_f(h, y.data(), std::min<int>(level, static_cast<int>(y.size())));
            if (n <= 0)
                break;
            got += n;
            level -= n;
        }
    };
    for (std::size_t i = 0; i + kBlock <= x.size(); i += kBlock) {
        int const level = qvx_process_f(h, x.data() + i, kBlock);
        if (level < 0) {
            qvx_deinit(h);
            return -1;
        }
        take(level);
    }
    for (int level = qvx_finish(h, kBlock); level > 0; level = qvx_finish(h, kBlock))
        take(level);
    qvx_deinit(h);
    return got;
}

double ours(std::vector<float> const& x, double cents)
{
    std::vector<float> y(8192);
    return fastestOf(3, [&] {
        // A run that gave out less than its input less a window did not transpose it all.
        if (transposeOnce(x, cents, y) < static_cast<long>(x.size()) - kWindow)
            std::printf("ours: output too short\n");
    });
}

double reference(std::vector<float> const& x, double factor) { return offlineStretchSeconds(x, kSr, 1.0, factor, 3); }

} // namespace

int main()
{
    qvx_setquiet(1);
    std::vector<float> const x = toneWithNoise();
    std::printf("%-10s %12s %12s %14s %14s %18s\n", "semitones", "ours s", "ref s", "ours x realtime",
                "ref x realtime", "ours/ref (<= 1.5)");
    for (int semitones : {12, -7}) {
        double const a = ours(x, 100.0 * semitones), b = reference(x, std::pow(2.0, semitones / 12.0));
        std::printf("%-10d %12.3f %12.3f %14.1f %14.1f %18.2f\n", semitones, a, b, kSeconds / a, kSeconds / b, a / b);
    }
    return 0;
}
