// Arbitrary bytes as the two time-varying parameter files of the envelope
// processor: the warping function of "-envwarp" (K source and target
// frequency pairs per entry), which warps an envelope frame by frame, and
// the dynamic scaling of "-envscal-dl" (K triples per entry), read at the
// same frame times. The times go forward, past the end and back to the
// start. Refusals are the library's exceptions; a crash, a sanitizer report
// or any other exception is a finding.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "EnvelopeRig.h"
#include "fft/FBpf_DynScale.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"
#include "transform/EnvManipParamsBase.h"

namespace {

using qvx_internal::EnvelopeProcessor;

constexpr int kFftSize = 64;
constexpr double kFrameTimes[] = {-1.0, 0.0, 0.5, 0.5, 2.0, 1e6, 0.25, -1e6, 1.0};

std::string const& inputPath()
{
    static std::string const path = "/tmp/qvx_envelope_fuzz_" + std::to_string(getpid());
    return path;
}

template <class Action>
void refusedByTheLibrary(Action action)
{
    try {
        action();
    } catch (qvx_2_99_94::QVXError const&) {
    } catch (grelm::error const&) {
    }
}

void warpFrames(char const* path)
{
    qvx_test::EnvelopeRig rig(kFftSize);
    rig.params().envWarp = path;
    refusedByTheLibrary([&] {
        auto processor = rig.make();
        auto frame = rig.frame(1.0);
        EnvelopeProcessor::AmpEnv in;
        EnvelopeProcessor::AmpEnv out;
        EnvelopeProcessor::PhaseEnv inPhase;
        EnvelopeProcessor::PhaseEnv outPhase;
        grelm::Container::GrelmVectorDC<float> values;
        values.resize(kFftSize / 2 + 1);
        for (int k = 0; k < values.size(); ++k)
            values[k] = static_cast<float>(k);
        in.assignComponent(values, 15, true, 0.5f);
        for (double t : kFrameTimes) {
            frame->mTime = t;
            processor->warpEnvelope(*frame, -1.0f, in, inPhase, out, outPhase);
        }
    });
}

void readScaling(char const* path)
{
    qvx_test::EnvelopeRig rig(kFftSize);
    qvx_internal::EnvManipParamsBase<qvx_internal::FBpf_DynScale> scaling(&rig.globals, 0);
    auto frame = rig.frame(1.0);
    refusedByTheLibrary([&] {
        scaling.fct_init(path, true);
        for (double t : kFrameTimes) {
            frame->mTime = t;
            scaling.fct_interpol(*frame);
        }
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static bool const quiet = (set_quiet(), true);
    (void)quiet;
    std::string const& path = inputPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    warpFrames(path.c_str());
    readScaling(path.c_str());
    std::remove(path.c_str());
    return 0;
}
