// The transformation of a frame's estimated envelope: the glottal source is
// separated from the filter, the filter warped and compensated for the
// transposition, the source replaced or kept, the envelope scaled; what is
// left in the frame is the log-domain correction that the application adds
// to the spectrum, or, for an analysis that outputs envelopes, the
// transformed envelope itself.

#include <cmath>

#include "analysis/PeakProcessor.h"
#include "fft/EnvScalingBase.h"
#include "fft/ScaleAmpEnvelope.h"
#include "framework/DataFrameAna.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"
#include "transform/EnvelopeProcessor.h"
#include "transform/PeakReplacement.h"

namespace qvx_internal {

namespace {

// This is the tolerance within which a factor counts as 1.
float const EPS = 1.1920929e-07f;

// With complete, the first envelope must be whole; otherwise both must hold
// the same parts.
void testEnvelopeContent(qvx_2_99_94::EnvComponent<float, false> const& a,
                         qvx_2_99_94::EnvComponent<float, false> const& b, bool complete)
{
    // 15 is the content value that replaceWithModelPeaks also requires for a whole envelope.
    if (complete) {
        if (a.mCont != 15) {
            ComplexMessage("transformedEnv %d != %d\n", a.mCont, 15);
            throw qvx_2_99_94::InternalError(
                "qvx::EnvelopeProcessor::transformEnvelope:: output envelop is not complete\n", -1);
        }
        return;
    }
    // A mismatch would make the difference taken in storeTransformed combine different envelope
    // parts.
    if (a.mCont != b.mCont) {
        ComplexMessage("(ana->mvEnv.mCont %d) != (mvEnvAmpTransformed.mCont = %d)\n", b.mCont, a.mCont);
        throw qvx_2_99_94::InternalError(
            "qvx::EnvelopeProcessor::transformEnvelope:: final envelop content is not synchronized\n", -1);
    }
}

[[noreturn]] void noEnvelope(char const* what)
{
    throw qvx_2_99_94::LogicError(std::string(" Fft::transformEnvelope:: envelope ") + what +
                                      " requested but no envelope available!!",
                                  qvx_2_99_94::EXC_LOGIC, -1);
}

// The values of an envelope into the frame's data view, one per bin.
template <class View, class V>
void copyInto(View& view, V const& values)
{
    // Only the shorter length is copied, so any extra bins in the view keep their old values.
    int const n = std::min(view.size(), values.size());
    for (int i = 0; i < n; ++i)
        view[i] = values[i];
}

template <class V>
void scaleAll(V& v, float s)
{
    for (int i = 0; i < v.size(); ++i)
        v[i] = v[i] * s;
}

} // namespace

// The steps must run in this order. The source is removed before warping and joins again at most
// once, and the frame's envelope is replaced last by the correction or output.
void EnvelopeProcessor::transformEnvelope(DataFrameAna* frame, PeakProcessor& peaks, bool envelopeOut, bool specNorm)
{
    auto& env = frame->mEnv;
    auto& envPha = frame->mEnvPha;
    auto& ex = frame->mExSourceAmp;
    auto& exPha = frame->mExSourcePha;
    // 1. Without an envelope nothing can be transformed.
    if (env.values.size() == 0 && !frame->mEndOfData) {
        refuseWithoutEnvelope(*frame);
        return;
    }
    // 2.
    if (!frame->mHasExt)
        frame->throwError("qvx::EnvelopeProcessor::transformEnvelope", "cannot retrieve extended header info\n");
    if (mWithPhase && envPha.values.size() == 0)
        throw qvx_2_99_94::InternalError("error::transformEnvelope::No phase component present in signal envelope.",
                                         -1);
    // The level defaults to 1 when no level scale is set.
    float const level = mEnvLevelScale.mValid ? mEnvLevelScale(frame->mTime, frame->mRtParams) : 1.0f;
    // 3. A zero frame is only scaled.
    if (frame->mSilent) {
        transformSilentEnvelope(frame, level, envelopeOut, specNorm);
        return;
    }
    // 4.
    if (mPeakReplace && mShapeInvariance)
        replaceWithModelPeaks(frame, peaks);
    // 5. The filter part alone is warped.
    bool const hasSource = ex.values.size() > 0;
    // The source is subtracted only when bit 1 of the envelope's content is set and a source
    // exists, so the warp sees the filter alone.
    if ((env.mCont & 1) && hasSource) {
        env.remComponent(ex, "transformEnvelope: remove mExSourceFilAmp:");
        if (mWithPhase)
            envPha.remComponent(exPha.values, exPha.mCont, "transformEnvelope: remove mExSourcePha:");
    }
    // 6.
    warpEnvelope(*frame, static_cast<float>(frame->mF0), env, envPha, mvEnvAmpTransformed, mvEnvPhaTransformed);
    // 7.
    if (hasSource)
        transformSource(frame, envelopeOut);
    // 8.
    scaleTransformed(frame, level, envelopeOut, specNorm);
    // 9. The source enters the transformed envelope at most once.
    if (hasSource && frame->mEnvValue > 0.0f &&
        (envelopeOut ? !mGlottScale : (mGlottTransform && !mGlottScale))) {
        mvEnvAmpTransformed.addComponent(ex);
        if (mWithPhase)
            mvEnvPhaTransformed.addComponent(exPha.values, exPha.mCont);
    }
    // 10.
    storeTransformed(frame, envelopeOut);
}

// A transformation asked for at the frame's time, on a frame without an envelope.
void EnvelopeProcessor::refuseWithoutEnvelope(DataFrameAna const& frame)
{
    auto const& rt = frame.mRtParams;
    double const t = frame.mTime;
    // Each check throws. A static or level factor within EPS of 1 passes, while dynamic scaling is
    // refused whenever it is in use.
    if (mEnvScale.mValid && std::fabs(mEnvScale(t, rt) - 1.0f) > EPS)
        noEnvelope("scaling");
    if (mDynScaleParams.inUse())
        noEnvelope("scaling");
    if (mEnvLevelScale.mValid && std::fabs(mEnvLevelScale(t, rt) - 1.0f) > EPS)
        noEnvelope("mean scaling");
    if (std::fabs(frame.mTransposition - 1.0) > EPS)
        noEnvelope("transposition");
}

void EnvelopeProcessor::transformSilentEnvelope(DataFrameAna* frame, float level, bool envelopeOut, bool specNorm)
{
    auto& env = frame->mEnv;
    auto& envPha = frame->mEnvPha;
    // The transformed copy starts as the frame's envelope, including its log flag and energy
    // normalisation factor.
    mvEnvAmpTransformed = env;
    mvEnvAmpTransformed.mIsLog = env.mIsLog;
    mvEnvAmpTransformed.enerNormFact = env.enerNormFact;
    if (mWithPhase)
        mvEnvPhaTransformed = envPha;
    if (mEnvScale.mValid) {
        float const s = mEnvScale(frame->mTime, frame->mRtParams);
        // Unlike scaleTransformed, this call passes 1 as the energy and not the frame's window
        // energy normalisation.
        scaleAmpEnvelope(mEnvScaling, mvEnvAmpTransformed.values, s, level, 1.0f, frame->mAmpScale, envelopeOut,
                         specNorm, nullptr);
        if (mWithPhase)
            scaleAll(mvEnvPhaTransformed.values, s);
    }
    if (envelopeOut) {
        outputTransformed(frame);
        return;
    }
    // The correction is the scaled envelope minus the original, and the zero frame's phase
    // correction is all zeros.
    env.assignComponent(mvEnvAmpTransformed - env, env.mCont, env.mIsLog, frame->mWinEnergyNorm);
    for (int i = 0; i < envPha.values.size(); ++i)
        envPha.values[i] = 0.0f;
}

// Dynamic scaling leaves the phase envelope as it is: its factor is only a
// placeholder.
void EnvelopeProcessor::scaleTransformed(DataFrameAna* frame, float level, bool envelopeOut, bool specNorm)
{
    bool const dynamic = mDynScaleParams.inUse();
    if (!mEnvScale.mValid && !dynamic)
        return;
    // For dynamic scaling, s stays at -1 and the interpolated model is passed instead.
    float s = -1.0f;
    FBpf_DynScale* model = nullptr;
    if (dynamic) {
        mDynScaleParams.fct_interpol(*frame);
        model = &mDynScaleParams.mCurrent;
    } else {
        s = mEnvScale(frame->mTime, frame->mRtParams);
    }
    scaleAmpEnvelope(mEnvScaling, mvEnvAmpTransformed.values, s, level, frame->mWinEnergyNorm, frame->mAmpScale,
                     envelopeOut, specNorm, model);
    if (mWithPhase && !dynamic)
        scaleAll(mvEnvPhaTransformed.values, s);
}

// The transformed envelope as the frame's amplitudes and phases.
void EnvelopeProcessor::outputTransformed(DataFrameAna* frame)
{
    copyInto(frame->mAmp, mvEnvAmpTransformed.values);
    if (mWithPhase)
        copyInto(frame->mPha, mvEnvPhaTransformed.values);
}

void EnvelopeProcessor::storeTransformed(DataFrameAna* frame, bool envelopeOut)
{
    auto& env = frame->mEnv;
    auto& envPha = frame->mEnvPha;
    if (envelopeOut) {
        outputTransformed(frame);
        // An output envelope must be complete, but it is copied into the frame before this check
        // runs.
        testEnvelopeContent(mvEnvAmpTransformed, env, true);
        return;
    }
    testEnvelopeContent(mvEnvAmpTransformed, env, false);
    // The frame's envelope becomes the log correction, transformed minus original. The phase
    // difference is taken per bin only after the contents are checked to match.
    env.assignComponent(mvEnvAmpTransformed - env, env.mCont, env.mIsLog, frame->mWinEnergyNorm);
    if (mWithPhase) {
        if (mvEnvPhaTransformed.mCont != envPha.mCont)
            qvx_2_99_94::env_component_detail::fail("EnvComponent::remComponent::",
                                                    " cannot subtract envelope components that do not match\n");
        for (int i = 0; i < envPha.values.size(); ++i)
            envPha.values[i] = mvEnvPhaTransformed.values[i] - envPha.values[i];
    }
}

// A new glottal source for the transformed envelope, or the old one added
// back so that it takes part in the scaling.
void EnvelopeProcessor::transformSource(DataFrameAna* frame, bool envelopeOut)
{
    auto const& rt = frame->mRtParams;
    double const t = frame->mTime;
    auto& ex = frame->mExSourceAmp;
    auto& exPha = frame->mExSourcePha;
    if (mGlottTransform) {
        // Without a positive source level, neither the old source nor a new one is added.
        if (!(frame->mEnvValue > 0.0f))
            return;
        if (!envelopeOut) {
            // For a correction, the old source goes back into mEnv, so the difference in
            // storeTransformed removes the old source while the transformed envelope carries the
            // new one.
            frame->mEnv.addComponent(ex);
            if (mWithPhase)
                frame->mEnvPha.addComponent(exPha.values, exPha.mCont);
        }
        LFShape shape;
        float alpha = 0.0f;
        if (mGlottRdTrans.mValid) {
            float const rd = mGlottRdTrans(t, rt);
            if (rd > 0.0f)
                alpha = mGlottModel.getGlottParsFromRd(rd, shape.asym, shape.te, shape.ta, shape.epsTa);
        } else {
            alpha = shapeFromHandlers(mGlottOpenCoefTrans, mGlottAmTrans, mGlottTaTrans, *frame, shape);
        }
        // When te is not positive, the old source stays in ex. Because mEnvValue is positive here,
        // the new source keeps the analysed source's level.
        if (shape.te > 0.0f) {
            createGlottalFormantEnvelope(static_cast<float>(frame->mF0), alpha, shape.asym, shape.te, shape.ta,
                                         shape.epsTa, static_cast<float>(frame->mVuf), frame->mEnvValue, ex.values,
                                         mWithPhase ? &exPha.values : nullptr);
            ex.mIsLog = false;
            ex.mCont = 5;
            exPha.mCont = 5;
        }
        // With glottal scaling, the new source joins the transformed envelope before step 8 so
        // that it is scaled with it.
        if (mGlottScale) {
            mvEnvAmpTransformed.addComponent(ex);
            if (mWithPhase)
                mvEnvPhaTransformed.addComponent(exPha.values, exPha.mCont);
        }
        return;
    }
    // Without a source transformation, the old source takes part only when glottal scaling is on.
    // It is added to both envelopes so the correction leaves it unchanged.
    if (!mGlottScale)
        return;
    mvEnvAmpTransformed.addComponent(ex);
    if (!envelopeOut)
        frame->mEnv.addComponent(ex);
    if (mWithPhase) {
        mvEnvPhaTransformed.addComponent(exPha.values, exPha.mCont);
        if (!envelopeOut)
            frame->mEnvPha.addComponent(exPha.values, exPha.mCont);
    }
}

// The complete source/filter envelope handed to the peak processor, whose
// peaks it replaces.
void EnvelopeProcessor::replaceWithModelPeaks(DataFrameAna* frame, PeakProcessor& peaks)
{
    auto const& env = frame->mEnv;
    auto const& envPha = frame->mEnvPha;
    auto const& ex = frame->mExSourceAmp;
    auto const& exPha = frame->mExSourcePha;
    auto sized = [](FloatVector& v, int n, bool column) {
        if (v.size() != n)
            v.resize(n);
        v.setColumn(column);
    };
    // 1. Amplitude.
    bool const radiationIn = ((env.mCont | ex.mCont) & 4) != 0;
    // Envelope, source and, unless already included, radiation must add up to the complete content
    // value.
    if (env.mCont + ex.mCont + (radiationIn ? 0 : mRadiationAmp.mCont) != 15)
        throw qvx_2_99_94::InternalError(radiationIn ? "mExSourceFilAmp + ana->mEnv do not create complete envelope"
                                                     : "mExSourceFilAmp + ana->mEnv + mRadiationAmp do not create "
                                                       "complete envelope",
                                         -1);
    auto const& shape = radiationIn ? env.values : mRadiationAmp.values;
    int const n = shape.size();
    sized(mWorkAmp, n, shape.isColumn());
    for (int i = 0; i < n; ++i) {
        // The model amplitude is linear. A log source is added to the log envelope before
        // exponentiation, and a linear source multiplies it.
        float const source = ex.mIsLog ? std::exp(env.values[i] + ex.values[i]) : std::exp(env.values[i]) * ex.values[i];
        mWorkAmp[i] = radiationIn ? source : source * mRadiationAmp.values[i];
    }
    // 2. and 3. Phase.
    int const m = exPha.values.size();
    sized(mWorkPha, m, exPha.values.isColumn());
    if (mWithPhase) {
        bool const phaseRadiationIn = ((envPha.mCont | exPha.mCont) & 4) != 0;
        // Without radiation already included, the parts must add up to 11, and the constant
        // mRadiationPha supplies the remainder.
        if (envPha.mCont + exPha.mCont != (phaseRadiationIn ? 15 : 11))
            throw qvx_2_99_94::InternalError(
                phaseRadiationIn ? "ana->mExSourcePha + ana->mEnvPha do not create complete envelope"
                                 : "ana->mExSourcePha + ana->mEnvPha + Radiation do not create complete envelope",
                -1);
        for (int i = 0; i < m; ++i)
            mWorkPha[i] = envPha.values[i] + exPha.values[i] + (phaseRadiationIn ? 0.0f : mRadiationPha);
    } else {
        // Without a phase envelope, only the source phase plus the radiation constant is handed
        // on.
        for (int i = 0; i < m; ++i)
            mWorkPha[i] = exPha.values[i] + mRadiationPha;
    }
    // 4.
    PeakReplacement(peaks).replacePeaks(frame, mVufPrewarp, mWorkAmp, mWorkPha, 0, true, true, true);
}

bool EnvelopeProcessor::scalesEnvelopes() const { return mEnvScale.mValid || mDynScaleParams.inUse(); }

EnvelopeStage::Scaling EnvelopeProcessor::envelopeScalingAt(FrameHeader const& frame)
{
    Scaling scaling;
    if (mDynScaleParams.inUse()) {
        mDynScaleParams.fct_interpol(frame);
        // A contrast of -1 marks dynamic scaling, the same placeholder factor scaleTransformed
        // passes.
        scaling.contrast = -1.0f;
        scaling.dynamic = true;
    } else if (mEnvScale.mValid) {
        scaling.contrast = mEnvScale(frame.mTime, frame.mRtParams);
    }
    // The level is set only when a level scale is valid; otherwise Scaling keeps its own default.
    if (mEnvLevelScale.mValid)
        scaling.level = mEnvLevelScale(frame.mTime, frame.mRtParams);
    return scaling;
}

void EnvelopeProcessor::scaleLogEnvelope(grelm::Container::GrelmVectorDC<float>& logAmp, Scaling const& scaling,
                                         float energy, float norm, bool specNorm)
{
    // true is passed in the position where the other scaleAmpEnvelope calls pass envelopeOut, and
    // the energy and norm are the caller's.
    scaleAmpEnvelope(mEnvScaling, logAmp, scaling.contrast, scaling.level, energy, norm, true, specNorm,
                     scaling.dynamic ? &mDynScaleParams.mCurrent : nullptr);
}

} // namespace qvx_internal
