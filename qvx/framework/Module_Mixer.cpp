/*
 * Runs one frame of a two-input mixer. The output takes the first input's header; the frame ends
 * when the first input ends, or when either ends for the multiplying kinds, and an ended second
 * input is zeroed. Silent frames return early. Otherwise the inputs are converted in place to the
 * representation the kind needs and the frequency vector is fitted to the output's representation.
 * The mixing model then sets the coefficients and combines the inputs; run relies on mModel, which
 * new_mixer leaves null.
 */
#include "framework/Module_Mixer.h"

#include <memory>

#include "fft/libfft.h"
#include "framework/CodeE.h"
#include "framework/DataFrame.h"
#include "framework/MixerModel.h"
#include "framework/Parametres.h"
#include "grelm/LangMessages.h"

ModuleID Module_Mixer::mMixerID;

namespace {

constexpr int kCross = Module_Mixer::kCross;
constexpr int kAdd = Module_Mixer::kAdd;
constexpr int kMul = Module_Mixer::kMul;
constexpr int kAmpMul = Module_Mixer::kAmpMul;
constexpr int kPhaseMul = Module_Mixer::kPhaseMul;

[[noreturn]] void fail(char const* key)
{
    MessageDie("\n*** ERROR: %s\n", LookupMessage(key));
}

int representation(DataFrame const& frame)
{
    return frame.mCode & eMULTI_REP;
}

bool hasFrequencies(int code)
{
    return code == eLINAMPFREQ || code == eLINAMPFREQPS;
}

} // namespace

Module_Mixer::Module_Mixer(Globals* globals, int type, int channel) : Module(globals, type, 0, channel, 0)
{
    mKind = MODULE_TWO_INPUTS;
}

Module_Mixer::~Module_Mixer()
{
    delete mModel;
}

Module* Module_Mixer::matchesType(ModuleID const& id)
{
    return &id == &mMixerID ? this : nullptr;
}

DataFrame* Module_Mixer::connect(DataFrame*)
{
    return nullptr;
}

float& Module_Mixer::coefficient(int i)
{
    // The order matches mixParam indices 0 to 4; i must lie in that range.
    float* const c[5] = {&mAmpConst1, &mAmpConst2, &mPhaseConst1, &mPhaseConst2, &mCrossFactor};
    return *c[i];
}

void Module_Mixer::prepareAdd(DataFrame& in)
{
    int const code = representation(in);
    // Complex passes as is, amplitude and phase are converted to complex in place, and frequency
    // forms stop the run.
    if (code == eCOMPLEX)
        return;
    if (code == eLINAMPPHASE) {
        libfft::poltocarpac(in.mBD.begin(), in.mBD.end(), in.mBD.begin());
        return;
    }
    fail(hasFrequencies(code) ? "mixer:nomuladdwithampfrequ" : "mixer:badffttype");
}

void Module_Mixer::prepareMul(DataFrame& in, bool first)
{
    int const code = representation(in);
    if (code == eCOMPLEX) {
        // Complex becomes amplitude and phase, leaving the last two values out of the range; only
        // the first input relabels the output, which has just taken that input's code.
        libfft::carpactopol(in.mBD.begin(), in.mBD.end() - 2, in.mBD.begin());
        if (first)
            mOutput->mCode = (mOutput->mCode & ~eMULTI_REP) | eLINAMPPHASE;
        return;
    }
    // Amplitude and frequency are accepted only for amplitude multiplication.
    if (code == eLINAMPPHASE || (hasFrequencies(code) && mType == kAmpMul))
        return;
    fail(hasFrequencies(code) ? "mixer:nomuladdwithampfrequ" : "mixer:badffttype");
}

int Module_Mixer::run(bool)
{
    DataFrame& in1 = *mInput;
    DataFrame& in2 = *mInput2;
    DataFrame& out = *mOutput;
    // The header is copied before the end check, so an end frame still carries the first input's
    // header.
    static_cast<FrameHeaderBase&>(out) = in1;
    if (out.mHasExt)
        static_cast<FrameHeaderExt&>(out) = in1;
    out.mConnLimit = in1.mConnLimit;
    out.mWriterType = in1.mWriterType;
    mCurrentTime = in1.mTime;

    bool const multiply = mType == kMul || mType == kAmpMul || mType == kPhaseMul;
    // Addition and cross keep running after the second input ends, treating it as zeros.
    if (in1.mEndOfData || (multiply && in2.mEndOfData)) {
        out.mEndOfData = true;
        return -1;
    }
    out.mWindowLen = in1.mWindowLen;
    if (in2.mEndOfData) {
        std::fill(in2.mBD.begin(), in2.mBD.end(), 0.0f);
        std::fill(in2.mBinMask.begin(), in2.mBinMask.end(), grelm::grelm_indices::BoolEl(false));
        std::fill(in2.mSyncOffset.begin(), in2.mSyncOffset.end(), static_cast<signed char>(0));
    }

    switch (mType) {
    case kCross: {
        int const c1 = representation(in1);
        int const c2 = representation(in2);
        if (!hasFrequencies(c1) || !hasFrequencies(c2))
            fail("mixer:crossneedsampfrequ");
        // The phase-synchronous form wins if either input uses it.
        int const rep = (c1 == eLINAMPFREQPS || c2 == eLINAMPFREQPS) ? eLINAMPFREQPS : eLINAMPFREQ;
        out.mCode = (in1.mCode & ~eMULTI_REP) | rep;
        // Cross and addition are silent only when both inputs are; multiplication is silent when
        // either is, and phase multiplication follows the first input alone.
        out.mSilent = in1.mSilent && in2.mSilent;
        if (out.mSilent)
            return 0;
        break;
    }
    case kAdd:
        out.mSilent = in1.mSilent && in2.mSilent;
        if (out.mSilent)
            return 0;
        prepareAdd(in1);
        prepareAdd(in2);
        out.mCode = (in1.mCode & ~eMULTI_REP) | eCOMPLEX;
        break;
    case kMul:
    case kAmpMul:
    case kPhaseMul:
        out.mCode = in1.mCode;
        out.mSilent = mType == kPhaseMul ? in1.mSilent : (in1.mSilent || in2.mSilent);
        if (out.mSilent)
            return 0;
        prepareMul(in1, true);
        prepareMul(in2, false);
        break;
    default:
        fail("mixer:badmixer");
    }

    // The output swaps metadata with the first input when that input's code has bits beyond the
    // representation.
    if ((in1.mCode & ~eMULTI_REP) != 0)
        out.swapMeta(&in1);
    // Frequencies are sized to the amplitude count for frequency forms and dropped otherwise.
    bool const frequencies = hasFrequencies(representation(out));
    if (frequencies && !out.mFreqValid) {
        out.mFreq.resize(out.mAmp.size());
        out.mFreqValid = true;
    } else if (!frequencies && out.mFreqValid) {
        out.mFreq.clear();
        out.mFreqValid = false;
    }
    mModel->get_mixer_coef(this);
    return mModel->fct_ad(this, &in1, &in2, &out);
}

void Module_Mixer::print()
{
    if (mModel)
        mModel->fct_print(this);
}

Module_Mixer* new_mixer(Globals* globals, Parametres* params, int channel)
{
    auto* mixer = new Module_Mixer(globals, params->mixerType, channel);
    for (int i = 0; i < 5; ++i)
        mixer->coefficient(i) = params->mixParam[i];
    return mixer;
}

void print_amp_coeffs(Module_Mixer* mixer)
{
    ComplexParamMess(LookupMessage("mixer:ampconst1"), static_cast<double>(mixer->mAmpConst1));
    ComplexParamMess(LookupMessage("mixer:ampconst2"), static_cast<double>(mixer->mAmpConst2));
}

void print_phase_coeffs(Module_Mixer* mixer)
{
    ComplexParamMess(LookupMessage("mixer:phaseconst1"), static_cast<double>(mixer->mPhaseConst1));
    ComplexParamMess(LookupMessage("mixer:phaseconst2"), static_cast<double>(mixer->mPhaseConst2));
}

void print_cross_coeff(Module_Mixer* mixer)
{
    ComplexParamMess(LookupMessage("mixer:cofactor"), static_cast<double>(mixer->mCrossFactor));
}

char const* version_mixer()
{
    return "mixer 2.99.94";
}
