/*
 * Multiplies spectra per bin. Amplitudes are multiplied unless the mixer type is kPhaseMul, which
 * keeps in1's. Phases are added unless the type is kAmpMul, which keeps in1's, and for three
 * writer types of in2 they are averaged instead. Frequencies are copied from in1 when the output
 * marks them valid. new_spmul attaches the model without reading coefficients.
 */
#include "framework/SPMul.h"

#include "framework/DataFrame.h"
#include "framework/Module_Mixer.h"
#include "grelm/LangMessages.h"

namespace {

constexpr int kAmpMul = Module_Mixer::kAmpMul;
constexpr int kPhaseMul = Module_Mixer::kPhaseMul;

// Analyses whose phases are those of the spectrum itself: summing two of
// them would count the frame's own phase advance twice.
bool averagesPhases(int writerType)
{
    return writerType == 256 || writerType == 262 || writerType == 264;
}

template <class View>
void copyView(View& out, View const& in)
{
    // Copies only as many values as both views hold, so a shorter input leaves the rest of out
    // unchanged.
    for (int i = 0; i < out.size() && i < in.size(); ++i)
        out[i] = in[i];
}

} // namespace

void SPMul::fct_print(Module_Mixer* mixer)
{
    ComplexMessage("\n%s\n", LookupMessage("mixer-mul:moduletype"));
    if (mixer->mType == kPhaseMul)
        ComplexParamMess("%s", LookupMessage("mixer-mul:phasemode"));
    else if (mixer->mType == kAmpMul)
        ComplexParamMess("%s", LookupMessage("mixer-mul:amplitudemode"));
    else
        ComplexParamMess("%s", LookupMessage("mixer-mul:complete"));
}

int SPMul::fct_ad(Module_Mixer* mixer, DataFrame* in1, DataFrame* in2, DataFrame* out)
{
    int const type = mixer->mType;
    auto& amp = out->mAmp;
    auto& pha = out->mPha;
    if (type == kPhaseMul) {
        copyView(amp, in1->mAmp);
    } else {
        // Runs over out's size, so both inputs must be at least as long. The same holds for the
        // phase loops below.
        for (int i = 0; i < amp.size(); ++i)
            amp[i] = in1->mAmp[i] * in2->mAmp[i];
    }
    if (type == kAmpMul) {
        copyView(pha, in1->mPha);
    } else if (averagesPhases(in2->mWriterType)) {
        for (int i = 0; i < pha.size(); ++i)
            pha[i] = 0.5f * (in1->mPha[i] + in2->mPha[i]);
    } else {
        for (int i = 0; i < pha.size(); ++i)
            pha[i] = in1->mPha[i] + in2->mPha[i];
    }
    if (out->mFreqValid)
        out->mFreq = in1->mFreq;
    return 0;
}

Module_Mixer* new_spmul(Globals* globals, char const* text, Parametres* params, int channel)
{
    Module_Mixer* mixer = new_mixer(globals, params, channel);
    mixer->mName = "spectral multiplication module";
    auto* model = new SPMul;
    // The text is kept only as the coefficient file name; nothing is opened here.
    model->mCoefFileName = text;
    mixer->mModel = model;
    return mixer;
}

char const* version_mixer_mul()
{
    return "mixer-mul 2.99.94";
}
