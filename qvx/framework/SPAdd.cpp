/*
 * Runs the spectral addition mixer. Coefficients come two per line from a file or stay those of
 * the parameters. fct_ad mixes each bin of two frames with the mixer's current amplitude
 * constants, and new_spadd builds the mixer and attaches the model.
 */
#include "framework/SPAdd.h"

#include <memory>

#include "framework/DataFrame.h"
#include "framework/Module_Mixer.h"
#include "grelm/LangMessages.h"

namespace {

constexpr int kAddValues = 2;

} // namespace

int SPAdd::fct_read(Module_Mixer*)
{
    double const before = mPrevTime;
    if (!readLine(kAddValues))
        return -1;
    // The negated test stops the run on a time earlier than the one held before reading, and also
    // on a NaN time.
    if (!(mNextTime >= before))
        MessageDie(LookupMessage("general:badtimeorder"), mCoefFileName);
    return 1;
}

void SPAdd::fct_print(Module_Mixer* mixer)
{
    ComplexMessage("\n%s\n", LookupMessage("mixer-add:moduletype"));
    if (mCoefFile)
        ComplexParamMess(LookupMessage("mixer:fromfile"), mCoefFileName);
    else
        print_amp_coeffs(mixer);
}

int SPAdd::fct_copy(Module_Mixer*)
{
    copyNext(kAddValues);
    return 1;
}

int SPAdd::fct_interpol(Module_Mixer* mixer)
{
    interpolate(mixer, kAddValues);
    return 1;
}

int SPAdd::fct_ad(Module_Mixer* mixer, DataFrame* in1, DataFrame* in2, DataFrame* out)
{
    // The output is sized by in2 and takes its orientation, so in1 must hold at least n values.
    // Example: c0 0.5 and c1 0.5 turn bins 2 and 4 into 3.
    int const n = in2->mBD.size();
    out->resize(n, false);
    out->mBD.setColumn(in2->mBD.isColumn());
    float const c0 = mixer->mAmpConst1;
    float const c1 = mixer->mAmpConst2;
    for (int i = 0; i < n; ++i)
        out->mBD[i] = c0 * in1->mBD[i] + c1 * in2->mBD[i];
    return 0;
}

Module_Mixer* new_spadd(Globals* globals, char const* file, Parametres* params, int channel)
{
    // The unique_ptr frees the mixer if openCoefficients throws. On return, ownership passes to
    // the caller.
    std::unique_ptr<Module_Mixer> mixer(new_mixer(globals, params, channel));
    mixer->mName = "spectral addition module";
    auto* model = new SPAdd;
    mixer->mModel = model;
    if (file)
        model->openCoefficients(mixer.get(), file, kAddValues);
    return mixer.release();
}

char const* version_mixer_add()
{
    return "mixer-add 2.99.94";
}
