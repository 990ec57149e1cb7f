/*
 * Builds the option vectors that configure processing handles and turns them into handles. The
 * flag-based init_cf_transform first decodes its bits into parameter records with optional
 * pointers. The record-based overload then checks the envelope, builds the arguments with
 * transformArgs, creates a resampling pre-stage when the output rate differs, and records the
 * real-time control slots on the new handle. Cross-synthesis and resampling handles are built from
 * fixed option lists, and makeHandle creates every handle from its vector.
 */
#include "api/TransformBuilder.h"

#include <algorithm>
#include <cmath>

#include "api/OptionGroups.h"
#include "api/RunInterface.h"
#include "framework/P_handle.h"
#include "grelm/QVXError.h"

namespace qvx_2_99_94 {

namespace {

constexpr unsigned kIcpsCapacity = 512;
constexpr char kUnsuitableEnvelope[] = "envelope type is not suitable for SpectrumParams";

} // namespace

int fftSizeFor(int windowSize, int fftOver)
{
    // Starts at 4 and doubles until the window fits, then doubles fftOver more times. Window 1000
    // with fftOver 1 reaches 1024, then 2048. An fftOver of 0 or less adds nothing.
    int size = 4;
    while (windowSize > size)
        size *= 2;
    for (int i = 0; i < fftOver; ++i)
        size *= 2;
    return size;
}

TransformRecords transformRecords(int channels, int windowSize, int fftOver, int inputRate, int outputRate,
                                  double maxTransposition, OSControlParams const& os, int vectorSize, int flags,
                                  Transposition_Mode_E mode)
{
    TransformRecords r;
    BasicProcessingParams& b = r.basic;
    b.version = 2;
    b.windowSize = windowSize;
    b.fftOver = fftOver;
    b.inputRate = inputRate;
    b.outputRate = outputRate;
    b.icps.channels = channels;
    // Bit 0x1 lists every channel, 1 through channels.
    if (flags & 0x1) {
        b.icps.list.reserve(4);
        for (int c = 1; c <= channels; ++c)
            b.icps.list.push_back(c);
    }
    b.transientRemix = (flags & 0x8) != 0;
    // Without 0x10 the remix mode is 0. With 0x10 it is 1, or 2 when 0x20 is also set.
    b.remixMode = !(flags & 0x10) ? 0 : (flags & 0x20) ? 2 : 1;
    // Without bit 0x2 the mode is 3, for which transformArgs writes no transposition options. With
    // 0x2 the given mode must be 0, 1 or 2.
    if (!(flags & 0x2)) {
        b.transpositionMode = 3;
    } else {
        if (mode < 0 || mode > 2)
            throw QVXError("init_cf_transform::unknown transposition domain selection", nullptr, EXC_GENERAL, 48);
        b.transpositionMode = mode;
    }
    r.os = os;
    // The envelope record is used with bit 0x200, or with 0x80 when 0x2 is also set. Bits 0x400
    // and 0x800 then choose its settings.
    if ((flags & 0x200) || ((flags & 0x80) && (flags & 0x2))) {
        r.envelope.envp = (flags & 0x400) != 0;
        r.envelope.envscal = (flags & 0x200) != 0;
        r.envelope.type = (flags & 0x800) ? 2 : 0;
        r.envelopePtr = &r.envelope;
    }
    // The maximum is always stored but reaches the arguments only when 0x2 sets the pointer.
    r.transpose.maxTransposition = maxTransposition;
    if (flags & 0x2)
        r.transposePtr = &r.transpose;
    if (flags & 0x4)
        r.detectPtr = &r.detect;
    // Bit 0x40 turns on both shaping and the vuf record.
    if (flags & 0x40) {
        b.shape = true;
        r.vufPtr = &r.vuf;
    }
    r.vectorSize = vectorSize;
    r.preroll = (flags & 0x100) != 0;
    return r;
}

TransformArgs transformArgs(BasicProcessingParams const& b, OSControlParams const& os, TransposeParams const* transpose,
                            TransDetectParams const* detect, VufParams const* vuf, MA_EnvelopeParams const* envelope,
                            int vectorSize, bool preroll)
{
    TransformArgs t;
    ArgVector& a = *t.argv;
    a.add("qvx");
    int localWindow = b.windowSize;
    t.processingRate = b.inputRate;
    // A differing output rate moves processing to that rate and makes init_cf_transform build a
    // pre-stage. With output 48000, input 44100, window 2048 and analysis oversampling 4, the hop
    // is 48000·2048/(44100·4) ≈ 557 and the local window is 2229. Both are held to at least 10.
    if (b.outputRate != 0 && b.outputRate != b.inputRate) {
        t.preStageHop = std::max(10, static_cast<int>(static_cast<double>(b.outputRate) * b.windowSize /
                                                      (static_cast<double>(b.inputRate) * os.anaOversampling)));
        t.processingRate = b.outputRate;
        localWindow = std::max(10, static_cast<int>(static_cast<double>(b.windowSize) * b.outputRate / b.inputRate));
    }
    a.add("-quiet");
    addWindowArgs(b.windowSize, b.fftOver, a);
    // Only envelope types 2 and 0 are accepted, and any other type throws here.
    if (envelope) {
        a.add("-Afft");
        if (envelope->type == 2)
            a.addf("%d", 30);
        else if (envelope->type == 0)
            a.addf("1t,%f", envelope->f0max);
        else
            throw QVXError(kUnsuitableEnvelope, nullptr, EXC_GENERAL, 48);
        addEnvelopeArgs(*envelope, MEANENV_POWER, envelope->type == 0, a, t.envelope);
    } else {
        a.add("-A");
    }
    for (char const* text : {"-D1", "-Z", "-Imem", "-nmt", "-numC"})
        a.add(text);
    a.addf("%d", b.icps.channels);
    addOversamplingArgs(os, a);
    a.add("-synsub");
    a.add("4");
    a.add(detect || b.transientRemix ? "-P1" : "-P0");
    a.add("-D1");
    addICPSArg(b.icps, a, kIcpsCapacity);
    a.addf("-R%d", t.processingRate);
    // -H is added only on request, and only when the input rate differs from the processing rate.
    if (b.declareInputRate && b.inputRate != t.processingRate)
        a.addf("-H%d", b.inputRate);
    if (transpose) {
        a.add("-resS");
        a.addf("%f", transpose->resS);
        a.add("-resM");
        a.addf("%f", transpose->maxTransposition);
    }
    // Transposition options start at 0, and a mode outside 0 to 2 is written as -1.
    if (b.transpositionMode != 3) {
        a.add("-trans");
        a.add("0");
        if (envelope) {
            a.add("-transke");
            a.add("0");
        }
        a.add("-transmo");
        a.addf("%d", b.transpositionMode >= 0 && b.transpositionMode <= 2 ? b.transpositionMode : -1);
        if (b.shape) {
            a.add("-tr_filt");
            a.add("50");
        }
    }
    // The -vu_errlev slot goes into entry 2 of sinNoiseRemixSlots, and the -vu_remix pair into
    // entries 0 and 1.
    if (b.shape || vuf || b.remixMode != 0) {
        a.add("-vu_errlev");
        t.sinNoiseRemixSlots[2] = a.addSlot();
    }
    if (b.shape) {
        for (char const* text : {"-shape", "1", "-sh_ovmod", "1"})
            a.add(text);
    }
    if (b.remixMode != 0) {
        a.add("-vu_remix");
        a.addSlotPair(t.sinNoiseRemixSlots[0], t.sinNoiseRemixSlots[1]);
        if (b.remixMode == 2) {
            a.add("-vu_res");
            a.add("1");
        }
    }
    if (b.transientRemix) {
        // The three transient remix slots are recorded in the order of their options.
        int k = 0;
        for (char const* option : {"-td_ampfac", "-td_relax", "-td_relaxto"}) {
            a.add(option);
            t.transientRemixSlots[k++] = a.addSlot();
        }
    }
    if (detect)
        addTransientArgs(*detect, a);
    if (vuf)
        addVufArgs(*vuf, a);
    a.add("--");
    // Without a vector size, the output frame count is half the local window, such as 2229 / 2 =
    // 1114 in the resampled case above.
    t.outputFrames = vectorSize > 0 ? vectorSize : localWindow / 2;
    t.preroll = preroll ? 10 : 0;
    return t;
}

QVXConfigInfo* makeHandle(std::unique_ptr<ArgVector> argv, int outputFrames, int preroll, int kind)
{
    P_handle* run = nullptr;
    // A nonzero result from qvxinit means failure, and the unique_ptr then frees the argument
    // vector.
    if (qvxinit(argv->argc(), argv->argv(), &run, outputFrames, preroll, nullptr) != 0)
        return nullptr;
    auto* handle = new QVXConfigInfo(run, kind);
    // The handle keeps the argument vector it was created from.
    handle->argumentVectors.push_back(std::move(argv));
    return handle;
}

QVXConfigInfo* init_cf_transform(BasicProcessingParams const& basic, OSControlParams const& os,
                                 TransposeParams const* transpose, TransDetectParams const* detect,
                                 VufParams const* vuf, MA_EnvelopeParams const* envelope, int vectorSize,
                                 bool preroll)
{
    // Checking the type before any argument is built sets the error message and returns null,
    // instead of throwing from transformArgs.
    if (envelope && envelope->type != 0 && envelope->type != 2) {
        setErrorMessage(kUnsuitableEnvelope);
        return nullptr;
    }
    TransformArgs t = transformArgs(basic, os, transpose, detect, vuf, envelope, vectorSize, preroll);
    std::unique_ptr<QVXConfigInfo> preStage;
    // The pre-stage is created before the main handle. If the main handle fails, the unique_ptr
    // deletes the pre-stage. It is handed over only on success.
    if (t.preStageHop > 0) {
        preStage.reset(initResample(basic.icps.channels, t.preStageHop, basic.inputRate, basic.outputRate, 50));
        if (!preStage)
            return nullptr;
    }
    QVXConfigInfo* handle = makeHandle(std::move(t.argv), t.outputFrames, t.preroll, QVXConfigInfo::kSound);
    if (!handle)
        return nullptr;
    recordTransformSlots(*handle, t);
    handle->preStage = preStage.release();
    return handle;
}

void recordTransformSlots(QVXConfigInfo& info, TransformArgs const& t)
{
    info.f0MaxSlot = t.envelope.f0Max;
    info.lpcOrderSlot = t.envelope.lpcOrder;
    info.envRescaleSlots[0] = t.envelope.envScale[0];
    info.envRescaleSlots[1] = t.envelope.envScale[1];
    info.glottisRdSlot = t.envelope.rd;
    std::copy(std::begin(t.sinNoiseRemixSlots), std::end(t.sinNoiseRemixSlots), info.sinNoiseRemixSlots);
    std::copy(std::begin(t.transientRemixSlots), std::end(t.transientRemixSlots), info.transientRemixSlots);
    // A negative warp slot means none was made. Otherwise the warp starts as the identity, mapping
    // 0 to 0 and the processing rate to itself.
    if (t.envelope.envWarp >= 0) {
        info.setEnvWarpRTCtrl(t.envelope.envWarp, 0, -1, -1);
        double const identity[2] = {0.0, static_cast<double>(t.processingRate)};
        info.setEnvWarpControlArray<0>(2, identity, identity);
    }
}

QVXConfigInfo* init_cf_transform(int channels, int windowSize, int fftOver, int inputRate, int outputRate,
                                 double maxTransposition, OSControlParams const& os, int vectorSize, int flags,
                                 Transposition_Mode_E mode)
{
    TransformRecords const r =
        transformRecords(channels, windowSize, fftOver, inputRate, outputRate, maxTransposition, os, vectorSize, flags, mode);
    return init_cf_transform(r.basic, r.os, r.transposePtr, r.detectPtr, r.vufPtr, r.envelopePtr, r.vectorSize,
                             r.preroll);
}

std::unique_ptr<ArgVector> crossArgs(int channels, int windowSize, int windowSize2, int fftOver, int rate,
                                     double oversampling, double X, double x, double Y, double y, double qFactor,
                                     double phaseSyncThreshold, int flags)
{
    auto argv = std::make_unique<ArgVector>(100);
    ArgVector& a = *argv;
    for (char const* text : {"qvx", "-quiet", "-A", "-a", "-Z", "-nmt", "-Imem", "-imem", "-Gcross", "@0,1,2,3,4@",
                             "-numC"})
        a.add(text);
    a.addf("%d", channels);
    a.add("-oversamp");
    a.addf("%f", oversampling);
    a.addf("-M%d", windowSize);
    a.addf("-m%d", windowSize2);
    // The FFT size is taken from the larger of the two windows.
    a.addf("-N%d", fftSizeFor(std::max(windowSize, windowSize2), fftOver));
    // Either of bits 0x1 and 0x2 adds the phase options. Bit 0x2 selects -P1, and the threshold is
    // held to [0, 0.5].
    if (flags & 0x3) {
        a.addf("-P%d", (flags & 0x2) ? 1 : 0);
        a.add("-cross_ps");
        a.addf("%f", std::clamp(phaseSyncThreshold, 0.0, 0.5));
    }
    a.addf("-R%d", rate);
    a.addf("-X%f", X);
    a.addf("-x%f", x);
    a.addf("-Y%f", Y);
    a.addf("-y%f", y);
    a.addf("-q%f", qFactor);
    a.add("-cross_exp");
    a.add("@5@");
    a.add("--");
    return argv;
}

QVXConfigInfo* init_crossX(int channels, int windowSize, int windowSize2, int fftOver, int rate, double oversampling,
                           double X, double x, double Y, double y, double qFactor, double qExponent, int vectorSize,
                           double phaseSyncThreshold, int flags)
{
    // Bit 0x4 gives a preroll of 10.
    QVXConfigInfo* handle = makeHandle(crossArgs(channels, windowSize, windowSize2, fftOver, rate, oversampling, X, x, Y,
                                                 y, qFactor, phaseSyncThreshold, flags),
                                       vectorSize, (flags & 0x4) ? 10 : 0, QVXConfigInfo::kSound);
    if (!handle)
        return nullptr;
    // The six cross-synthesis slots are numbered 0 to 5 in order. qExponent reaches only
    // setXMixVal, not the arguments.
    for (int i = 0; i < 6; ++i)
        handle->crossSynthesisSlots[i] = i;
    handle->setXMixVal(X, x, Y, y, qFactor, qExponent);
    return handle;
}

QVXConfigInfo* initResample(int channels, int hop, int inputRate, int outputRate, int resS)
{
    auto argv = std::make_unique<ArgVector>(12);
    ArgVector& a = *argv;
    a.add("qvx");
    a.addf("-M%d", hop);
    a.add("-nmt");
    a.addf("-H%d", outputRate);
    a.add("-resS");
    a.addf("%d", resS);
    a.add("-Imem");
    a.add("-numC");
    a.addf("%d", channels);
    a.add("-quiet");
    a.addf("-R%d", inputRate);
    a.add("--");
    // The hop also serves as the handle's output frame count, with no preroll.
    return makeHandle(std::move(argv), hop, 0, QVXConfigInfo::kSound);
}

} // namespace qvx_2_99_94
