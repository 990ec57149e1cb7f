// Arbitrary bytes as the beat-position file of "-td_beatpos", read where the
// analysis reads it (the Fft method of a track that detects transients), then
// asked for the lowered detection confidence at times around each beat, for
// beat subdivisions of 1 to 7. Whatever the file holds, the confidence stays
// within [0, the confidence without beats]. Refusals are the library's fatal
// path; a crash, a sanitizer report or any other exception is a finding.

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DetectionStage.h"
#include "FftChain.h"
#include "QvxTestSupport.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace {

std::string const& inputPath()
{
    static std::string const path = "/tmp/qvx_beat_fuzz_" + std::to_string(getpid());
    return path;
}

// Before, at and after every beat read, and far on either side.
std::vector<double> timesAround(TransientDetector::Vector<double> const& beats)
{
    std::vector<double> times = {-1e9, 0.0, 1e9};
    for (int i = 0; i < beats.size() && times.size() < 300; ++i)
        for (double offset : {-0.01, 0.0, 0.001, 0.3})
            times.push_back(beats[i] + offset);
    return times;
}

void checkConfidence(TransientDetector& detector)
{
    double const confidence = detector.params().confidence;
    for (double t : timesAround(detector.beats())) {
        double const g = detector.beatModulatedConfidence(t);
        if (!(g >= 0.0 && g <= confidence)) {
            std::fprintf(stderr, "confidence %g at %g outside [0, %g]\n", g, t, confidence);
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static bool const prepared = (qvx_test::loadBuiltCatalogue(), set_quiet(), true);
    (void)prepared;
    std::string const& path = inputPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    for (float subdivision : {1.0f, 2.0f, 7.0f}) {
        qvx_test::AnalysisRig rig(256, 44100.0);
        try {
            qvx_test::FftChain chain(rig, [&](ParametresAnalyseur& p, Globals&) {
                p.transientDetect = true;
                p.beatPosFile = path;
                p.beatPosN = subdivision;
            });
            qvx_test::DetectionStage stage(rig);
            checkConfidence(stage.stage);
        } catch (qvx_2_99_94::KernelExit const&) {
        }
    }
    std::remove(path.c_str());
    return 0;
}
