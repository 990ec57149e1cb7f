// The envelope processor's lines of the analysis report: scaling, warping and
// the glottal-source model.

#include <cstdio>

#include "fft/EnvScalingBase.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "transform/EnvelopeProcessor.h"

namespace qvx_internal {

namespace {

// The option text, or for a default constant its value, which then becomes the text.
template <bool Z>
char const* text(ParameterHandler<Z>& h)
{
    // When the handler has no text, its constant is formatted with three decimals and stored in
    // mText, so this call and every later one return that string. For example, a constant of 0.5
    // becomes "0.500". The returned pointer points into mText.
    if (h.mText.empty()) {
        char value[32];
        std::snprintf(value, sizeof value, "%.3f", h.mConstant);
        h.mText = value;
    }
    return h.mText.c_str();
}

template <bool Z>
char const* textOrOff(ParameterHandler<Z>& h)
{
    // An invalid handler prints the word "off" instead of a value.
    return h.mValid ? text(h) : "off";
}

template <bool Z>
bool constant(ParameterHandler<Z> const& h)
{
    // A handler with no slot and no record counts as constant. Only such handlers are evaluated
    // once, at time 0, to print a model in print().
    return h.mSlot < 0 && h.mRecord == nullptr;
}

template <bool Z1, bool Z2>
void printPair(char const* key, char const* keyTransformed, ParameterHandler<Z1>& value,
               ParameterHandler<Z2>& transformed)
{
    // A valid transformed handler selects the transformed message, which takes both texts.
    // Otherwise the plain message takes only the value's text.
    if (transformed.mValid)
        ComplexParamMess(LookupMessage(keyTransformed), textOrOff(value), text(transformed));
    else
        ComplexParamMess(LookupMessage(key), textOrOff(value));
}

void printModel(float alpha, float epsTa)
{
    // The epsTa line is printed before the alpha line, and both values are widened to double for
    // the message.
    ComplexParamMess(LookupMessage("analyse-fft:glotte"), static_cast<double>(epsTa));
    ComplexParamMess(LookupMessage("analyse-fft:glottan"), static_cast<double>(alpha));
}

void printNoModel()
{
    // Each message is passed as a "%s" argument, so it is printed as it stands and not read as a
    // format.
    ComplexParamMess("%s", LookupMessage("analyse-fft:glotted"));
    ComplexParamMess("%s", LookupMessage("analyse-fft:glottand"));
}

} // namespace

void EnvelopeProcessor::printTrueEnvelope(EnvelopeEstimation const& estimation) { mEstimator.print(estimation); }

void EnvelopeProcessor::print()
{
    // The runtime parameters are copied into a vector because that is the form in which the
    // handlers below are evaluated.
    auto const& rt = mGlobals->rtParams;
    grelm::Container::GrelmVectorDC<double> slots;
    slots.resize(rt.size());
    for (int i = 0; i < rt.size(); ++i)
        slots[i] = rt[i];
    // 1. Scaling.
    bool const dynamic = mDynScaleParams.inUse();
    // Dynamic scaling takes precedence: while it is in use, the static scale, its mean mode and
    // its level are not printed.
    if (dynamic) {
        ComplexParamMess(LookupMessage("analyse-fft:envscaling"), mDynScaleParams.mText ? mDynScaleParams.mText : "");
        ComplexParamMess(LookupMessage("analyse-fft:dynenvscaling_order"), mDynScaleParams.mCurrent.mLifterOrder);
    } else if (mEnvScale.mValid) {
        ComplexParamMess(LookupMessage("analyse-fft:envscaling"), text(mEnvScale));
        static char const* const modes[] = {"analyse-fft:env_level_scaling_percmean",
                                            "analyse-fft:env_level_scaling_ener",
                                            "analyse-fft:env_level_scaling_meanlog"};
        int const mode = mEnvScaling->mMeanMode;
        // Only mean modes 0 to 2 have a message; any other mode prints no mode line.
        if (mode >= 0 && mode <= 2)
            ComplexParamMess("%s", LookupMessage(modes[mode]));
        ComplexParamMess(LookupMessage("analyse-fft:env_level_scaling"),
                         mEnvLevelScale.mValid ? text(mEnvLevelScale) : "1.");
    }
    // 2. Warping.
    if (mWarpParams.inUse())
        ComplexParamMess(LookupMessage("analyse-fft:envwarping"), mWarpParams.mText ? mWarpParams.mText : "");
    // 3. The glottal model.
    if (!mGlottOpenCoef.mValid && !mGlottRd.mValid)
        return;
    // The open-coefficient, Am and Ta lines are printed only when neither Rd nor transformed Rd is
    // valid; otherwise the Rd branch is printed.
    if (!mGlottRd.mValid && !mGlottRdTrans.mValid) {
        printPair("analyse-fft:glottopencoef", "analyse-fft:glottopencoeftrans", mGlottOpenCoef, mGlottOpenCoefTrans);
        printPair("analyse-fft:glottam", "analyse-fft:glottamtransf", mGlottAm, mGlottAmTrans);
        printPair("analyse-fft:glottta", "analyse-fft:glotttatransf", mGlottTa, mGlottTaTrans);
        if (mGlottOpenCoef.mValid && mGlottAm.mValid && mGlottTa.mValid && constant(mGlottOpenCoef) &&
            constant(mGlottAm) && constant(mGlottTa)) {
            float epsTa = 0.0f;
            // getGlottPars returns alpha and writes epsTa through its last argument. Note the
            // argument order here: Am, then the open coefficient, then Ta.
            float const alpha = mGlottModel.getGlottPars(mGlottAm(0.0, slots), mGlottOpenCoef(0.0, slots),
                                                         mGlottTa(0.0, slots), epsTa);
            printModel(alpha, epsTa);
        } else {
            printNoModel();
        }
    } else {
        printPair("analyse-fft:glottrd", "analyse-fft:glottrdtrans", mGlottRd, mGlottRdTrans);
        if (mGlottRd.mValid && constant(mGlottRd)) {
            float const rd = mGlottRd(0.0, slots);
            // A positive constant Rd gives a printed model. Zero or a negative value hands the
            // report to the Rd estimator instead.
            if (rd > 0.0f) {
                float asym, te, ta, epsTa;
                float const alpha = mGlottModel.getGlottParsFromRd(rd, asym, te, ta, epsTa);
                printModel(alpha, epsTa);
            } else {
                mRdEstimator.print();
            }
        } else {
            printNoModel();
        }
    }
    // The glottal-scale line is printed only when static or dynamic scaling was reported above.
    if (mEnvScale.mValid || dynamic)
        ComplexParamMess(LookupMessage("analyse-fft:glottscale"),
                         LookupMessage(mGlottScale ? "general:on" : "general:off"));
}

} // namespace qvx_internal
