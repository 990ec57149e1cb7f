// Arbitrary bytes as the coefficient file of the addition and the cross
// mixers, or, when they are one, as the cross mixer's list of real-time
// slots. Each mixer runs at frame times that go forward, stand still and go
// back. Refusals are the library's fatal path or its parameter errors; a
// crash, a sanitizer report or any other exception is a finding.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "framework/CodeE.h"
#include "framework/Connexion.h"
#include "framework/DataFrame.h"
#include "framework/Globals.h"
#include "framework/Module_Mixer.h"
#include "framework/SPAdd.h"
#include "framework/SPCross.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace {

constexpr int kSize = 18;
constexpr double kFrameTimes[] = {-1.0, 0.0, 0.0, 0.5, 1.0, 2.5, 1e9, 0.25, -1e9, 3.0};

using Factory = Module_Mixer* (*)(Globals*, char const*, Parametres*, int);

std::string const& inputPath()
{
    static std::string const path = "/tmp/qvx_mixer_fuzz_" + std::to_string(getpid());
    return path;
}

// Both inputs in the complex representation, which every kind mixes.
void fill(DataFrame& frame, float scale)
{
    frame.mSampleRate = 16000;
    frame.mWriterType = 256;
    frame.mCode = eCOMPLEX;
    frame.resize(kSize, false);
    for (int i = 0; i < kSize; ++i)
        frame.mBD[i] = scale * static_cast<float>(i + 1);
}

void runMixer(int type, Factory factory, char const* coefficients)
{
    Globals globals(0, nullptr);
    globals.parametres.mixerType = type;
    DataFrame in1{kSize, eCOMPLEX, true, DataFrame::Allocator()};
    DataFrame in2{kSize, eCOMPLEX, true, DataFrame::Allocator()};
    fill(in1, 1.0f);
    fill(in2, 0.5f);
    try {
        std::unique_ptr<Module_Mixer> mixer(factory(&globals, coefficients, &globals.parametres, 0));
        mixer->mInput = &in1;
        mixer->mInput2 = &in2;
        mixer->mOutput = new_connexion(kSize, 0, true, DataFrame::Allocator());
        mixer->mOutput->mWriter = mixer.get();
        in1.mRtParams.resize(globals.rtParams.size());
        for (double t : kFrameTimes) {
            in1.mTime = t;
            mixer->run(true);
        }
    } catch (qvx_2_99_94::KernelExit const&) {
    } catch (qvx_2_99_94::ParameterError const&) {
    }
}

bool isSlotListText(std::string const& text)
{
    return !text.empty() && text.front() == '@' && text.find_first_not_of("@ 0123456789,") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static bool const quiet = (set_quiet(), true);
    (void)quiet;
    std::string const text(reinterpret_cast<char const*>(data), size);
    if (isSlotListText(text)) {
        runMixer(Module_Mixer::kCross, new_cross, text.c_str());
        return 0;
    }
    std::string const& path = inputPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    runMixer(Module_Mixer::kAdd, new_spadd, path.c_str());
    runMixer(Module_Mixer::kCross, new_cross, path.c_str());
    std::remove(path.c_str());
    return 0;
}
