// The wrapper's run: creation for a sample rate and vector size, re-creation
// on the main thread, lending it to the audio thread and the push of changed
// values before each block.

#include "MaxQvx.h"

#include "api/MultiAnalysis.h"
#include "api/PlainEntries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace maxqvx;

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr auto kAcquire = std::memory_order_acquire;

// The cause of a failed library call: its text, or the call's name.
void failureCause(char* cause, size_t size, const char* prefix, const char* step)
{
    char text[256] = {};
    qvx_getErrorMessage(text, sizeof text);
    if (text[0] != '\0')
        std::snprintf(cause, size, "%s%s", prefix, text);
    else
        std::snprintf(cause, size, "%s%s failed without a message", prefix, step);
}

const char* builderName(long type)
{
    if (type == kCross)
        return "qvx_init_crossX";
    if (type == kSourceFilter)
        return "qvx_init_source_filter";
    return "qvx_init_cf_transform";
}

// A run that cannot get its memory is named by what it asked for, once for
// the same settings however often it is tried again.
void postInitFailure(t_maxqvx* x)
{
    char cause[384];
    failureCause(cause, sizeof cause, "Quavix init: ", builderName(x->type));
    // The library names a failed allocation by the exception, or by its own
    // message where it made the frames between its stages.
    bool const memory = std::strstr(cause, "bad_alloc") != nullptr || std::strstr(cause, "not enough memory") != nullptr;
    if (!memory) {
        object_error(&x->header.z_ob, "%s", cause);
        return;
    }
    double const asked[4] = {static_cast<double>(x->run_channels), static_cast<double>(x->windowsize),
                             static_cast<double>(x->fftover), x->oversamp};
    if (std::equal(asked, asked + 4, x->refused))
        return;
    std::copy(asked, asked + 4, x->refused);
    object_error(&x->header.z_ob,
                 "not enough memory for a run of %ld channels, window %ld, fftover %ld, oversampling %g: "
                 "fewer channels, a smaller window or less oversampling may fit",
                 x->run_channels, x->windowsize, x->fftover, x->oversamp);
}

// Frees the run once the audio thread has let go of it; the state word is
// already "needs re-creation", so the audio thread takes it no more.
void freeRun(t_maxqvx* x)
{
    RealtimeState& rt = *x->rt;
    while (rt.useCount.load() > 0)
        std::this_thread::yield();
    if (QVX_handleS* h = rt.handle.exchange(nullptr))
        qvx_deinit(h);
    rt.useCount.store(0);
}

int fftSizeOf(const t_maxqvx* x)
{
    int n = 1;
    while (n < x->windowsize)
        n <<= 1;
    return n << x->fftover;
}

QVX_handleS* createRun(t_maxqvx* x, double samplerate, long vectorSize)
{
    int const channels = static_cast<int>(x->run_channels);
    int const window = static_cast<int>(x->windowsize);
    int const rate = static_cast<int>(samplerate);
    int const frames = static_cast<int>(vectorSize);
    if (x->type <= kTrans) {
        long const remixTransients = (x->enable_remix && x->transients) ? long {kRemixTransients} : 0L;
        long const lpc = x->envmode == 1 ? long {kLpc} : 0L;
        x->flags = (x->flags & ~(kRemixTransients | kLpc)) | remixTransients | lpc;
        return qvx_init_cf_transform(channels, window, static_cast<int>(x->fftover), rate, rate, frames, x->maxtrans,
                                     x->oversamp, static_cast<int>(x->flags), static_cast<int>(x->transmode));
    }
    if (x->type == kCross)
        return qvx_init_crossX(channels, window, window, static_cast<int>(x->fftover), rate, x->oversamp, x->scaling[0],
                               x->scaling[2], x->scaling[1], x->scaling[3], x->qfactor, x->qexp, frames, x->phasesync,
                               static_cast<int>(x->flags));
    qvx_2_99_94::SourceRescalingParams source;
    source.trueEnvelope = x->envmode == 0;
    source.f0max = x->maxfreq;
    source.analysisF0max = 2.0;
    source.lpcOrder = static_cast<int>(x->lpcorder);
    source.rescale[0] = x->envscale[0];
    source.rescale[1] = x->envscale[1];
    qvx_2_99_94::EnvelopeParams filter;
    filter.trueEnvelope = x->filter_envmode == 0;
    filter.f0max = x->filter_maxfreq;
    filter.analysisF0max = 2.0;
    filter.lpcOrder = static_cast<int>(x->filter_lpcorder);
    qvx_2_99_94::RescalingFactors factors {x->filter_scaling[0], x->filter_scaling[1]};
    return qvx_init_source_filter(channels, window, window, fftSizeOf(x), rate, x->oversamp, 2, &source, filter,
                                  &factors, frames, 1);
}

// The run's own range of transposition mirrors "maxtrans" below: what
// "mintrans" and the transpositions and stretches given so far reach beyond
// it is made now, so that the audio thread makes none of it.
QVX_handleS* sizeForRanges(t_maxqvx* x, QVX_handleS* h)
{
    if (h == nullptr || x->type > kTrans)
        return h;
    if (!x->room->size(h, x->mintrans)) {
        qvx_deinit(h);
        return nullptr;
    }
    return h;
}

RunSettings settingsOf(const t_maxqvx* x, double samplerate)
{
    RunSettings s;
    s.transpose = x->enable_transpose != 0;
    s.envtrans = x->enable_envtrans != 0;
    s.envpres = x->envpres != 0;
    s.envscale = x->enable_envscale != 0;
    s.remix = x->enable_remix != 0;
    s.remixTransients = (x->flags & kRemixTransients) != 0;
    s.lpc = x->envmode == 1;
    s.filterLpc = x->filter_envmode == 1;
    s.rate = samplerate;
    return s;
}

// A newly published warp point set, completed at half the run's own rate
// and handed back to the message side once pushed.
void pushWarpPoints(RealtimeState& rt, QVX_handleS* h)
{
    if (WarpPointSet* points = rt.envwarp.take()) {
        points->completeAxis(rt.settings.rate);
        qvx_set_env_warp_array(h, points->count, points->src.get(), points->dst.get());
        rt.envwarp.giveBack(points);
    }
}

} // namespace

void maxqvx_handle_init(t_maxqvx* x, double samplerate, long vectorSize)
{
    RealtimeState& rt = *x->rt;
    QVX_handleS* h = sizeForRanges(x, createRun(x, samplerate, vectorSize));
    rt.useCount.store(0);
    rt.handle.store(h);
    if (h == nullptr)
        return;
    rt.settings = settingsOf(x, samplerate);
    rt.settings.maxDelay = qvx_getMaxDelay(h, static_cast<double>(x->enable_transpose) * x->mintrans);
    rt.runStretch.store(1.0, kRelaxed);
    publishValues(x);
    auto mark = [](std::atomic<int32_t>& m) { m.store(1, std::memory_order_release); };
    if (x->type == kPlay || x->type == kRing || x->type == kPlayer)
        mark(rt.stretchChanged);
    if (x->type <= kTrans) {
        if (x->enable_transpose || x->enable_envtrans)
            mark(rt.transposeChanged);
        if (x->enable_envscale) {
            mark(rt.envscaleChanged);
            // A new run starts with the identity warp: give it the points again.
            rt.envwarp.republish();
        }
        if (x->enable_remix)
            mark(rt.remixChanged);
    } else if (x->type == kCross) {
        mark(rt.crossChanged);
    } else {
        mark(rt.envscaleChanged);
        mark(rt.filterChanged);
    }
    if (x->on_created != nullptr)
        x->on_created(&x->header.z_ob, vectorSize, qvx_getWindowSize(h, 0), samplerate);
}

long maxqvx_dsp_init(t_maxqvx* x, double samplerate, long vectorSize)
{
    RealtimeState& rt = *x->rt;
    if (x->type == kPlay || x->type == kScrub)
        maxqvx_buffer_check(x);
    int32_t const state = rt.state.load();
    // A structural change still waiting keeps its queued task, which re-makes
    // the run once the audio thread has let go of it. A run that failed is
    // made again: it may have stopped halfway through a frame.
    if (samplerate == x->samplerate && vectorSize == x->vector_size && state != kFailed) {
        if (state == kReady)
            qelem_unset(x->reinit_task);
        return 0;
    }
    qelem_unset(x->reinit_task);
    rt.state.store(kNeedsRecreation);
    freeRun(x);
    x->samplerate = samplerate;
    x->vector_size = vectorSize;
    maxqvx_handle_init(x, samplerate, vectorSize);
    if (rt.handle.load() == nullptr) {
        rt.state.store(kFailed);
        postInitFailure(x);
    } else {
        std::fill(x->refused, x->refused + 4, 0.0);
        rt.state.store(kReady);
    }
    return 1;
}

void maxqvx_handle_reinit(t_maxqvx* x)
{
    RealtimeState& rt = *x->rt;
    if (rt.useCount.load() > 0) {
        qelem_set(x->reinit_task);
        return;
    }
    if (rt.state.load() != kNeedsRecreation || x->samplerate == 0 || x->vector_size == 0)
        return;
    freeRun(x);
    maxqvx_handle_init(x, x->samplerate, x->vector_size);
    if (rt.handle.load() == nullptr) {
        rt.state.store(kFailed);
        postInitFailure(x);
        return;
    }
    std::fill(x->refused, x->refused + 4, 0.0);
    rt.state.store(kReady);
    outlet_anything(x->info_outlet, gensym("reinitialized"), 0, nullptr);
}

QVX_handleS* maxqvx_dsp_get_handle(t_maxqvx* x)
{
    RealtimeState& rt = *x->rt;
    // Raise the count first and test the state after, so that the main
    // thread, which frees only at count 0 in state 0, never frees a run the
    // audio thread is about to use.
    rt.useCount.fetch_add(1);
    QVX_handleS* h = rt.state.load() == kReady ? rt.handle.load() : nullptr;
    if (h == nullptr)
        rt.useCount.fetch_sub(1);
    return h;
}

void maxqvx_dsp_release_handle(t_maxqvx* x)
{
    x->rt->useCount.fetch_sub(1);
}

void maxqvx_error(t_maxqvx* x, const char* prefix, const char* step)
{
    char cause[sizeof x->rt->errorText];
    failureCause(cause, sizeof cause, prefix, step);
    maxqvx_fail(x, cause);
}

void maxqvx_fail(t_maxqvx* x, const char* text)
{
    RealtimeState& rt = *x->rt;
    rt.state.store(kFailed);
    if (rt.errorPending.load(kAcquire))
        return;
    std::snprintf(rt.errorText, sizeof rt.errorText, "%s", text);
    rt.errorPending.store(true, std::memory_order_release);
    qelem_set(x->error_task);
}

void maxqvx_recover(t_maxqvx* x)
{
    int32_t failed = kFailed;
    if (x->rt->state.compare_exchange_strong(failed, kNeedsRecreation))
        qelem_set(x->reinit_task);
}

void maxqvx_dsp_update(t_maxqvx* x)
{
    RealtimeState& rt = *x->rt;
    QVX_handleS* h = rt.handle.load(kRelaxed);
    const RunSettings& s = rt.settings;
    auto taken = [](std::atomic<int32_t>& mark) { return mark.exchange(0, kAcquire) != 0; };
    if (taken(rt.resetRequested))
        qvx_reset(h);
    if (x->type <= kTrans) {
        if (s.transpose && taken(rt.transposeChanged)) {
            double const transpose = rt.transpose.load(kRelaxed);
            if (s.envtrans) {
                double const envtrans = rt.envtrans.load(kRelaxed);
                qvx_set_transpose(h, envtrans);
                qvx_set_transpose_keepenv(h, transpose - envtrans);
            } else if (s.envpres) {
                qvx_set_transpose(h, 0);
                qvx_set_transpose_keepenv(h, transpose);
            } else {
                qvx_set_transpose(h, transpose);
            }
        }
        if (s.envpres || s.envtrans || s.envscale) {
            if (s.lpc)
                qvx_set_lpcorder(h, rt.lpcorder.load(kRelaxed));
            else
                qvx_set_f0max(h, rt.maxfreq.load(kRelaxed));
        }
        if (s.envscale) {
            if (taken(rt.envscaleChanged))
                qvx_set_env_rescale(h, rt.envscale[0].load(kRelaxed), rt.envscale[1].load(kRelaxed));
            pushWarpPoints(rt, h);
        }
        if (s.remix && taken(rt.remixChanged)) {
            qvx_setSNReMixVal(h, rt.remix[0].load(kRelaxed), rt.remix[1].load(kRelaxed), rt.remix[4].load(kRelaxed));
            if (s.remixTransients)
                qvx_setTrReMixVal(h, rt.remix[2].load(kRelaxed), rt.remix[3].load(kRelaxed), 1.0);
        }
        if (taken(rt.stretchChanged)) {
            double const stretch = rt.stretch.load(kRelaxed);
            qvx_set_stretch(h, stretch);
            rt.runStretch.store(stretch, kRelaxed);
        }
    } else if (x->type == kCross) {
        if (taken(rt.crossChanged))
            qvx_set_crossx_params(h, rt.scaling[0].load(kRelaxed), rt.scaling[2].load(kRelaxed),
                                  rt.scaling[1].load(kRelaxed), rt.scaling[3].load(kRelaxed),
                                  rt.qfactor.load(kRelaxed), rt.qexp.load(kRelaxed));
    } else {
        if (s.lpc)
            qvx_set_lpcorder(h, rt.lpcorder.load(kRelaxed));
        else
            qvx_set_f0max(h, rt.maxfreq.load(kRelaxed));
        if (s.filterLpc)
            qvx_set_lpc_filter_order(h, rt.filterLpcorder.load(kRelaxed));
        else
            qvx_set_tenv_filter_f0max(h, rt.filterMaxfreq.load(kRelaxed));
        if (taken(rt.envscaleChanged))
            qvx_set_env_rescale(h, rt.envscale[0].load(kRelaxed), rt.envscale[1].load(kRelaxed));
        pushWarpPoints(rt, h);
        if (taken(rt.filterChanged))
            qvx_set_filter_env_rescale(h, rt.filterScaling[0].load(kRelaxed), rt.filterScaling[1].load(kRelaxed));
    }
}

void maxqvx_set_stretch(t_maxqvx* x, double stretch)
{
    if ((x->type != kPlay && x->type != kPlayer) || std::isnan(stretch))
        return;
    if (x->room->widen(x, 0, std::clamp(stretch, kMinStretch, kMaxStretch)))
        maxqvx_take_stretch(x, stretch);
}

void maxqvx_take_stretch(t_maxqvx* x, double stretch)
{
    if ((x->type != kPlay && x->type != kPlayer) || std::isnan(stretch))
        return;
    double const s = std::clamp(stretch, kMinStretch, kMaxStretch);
    x->rt->stretch.store(s, kRelaxed);
    x->rt->speed.store(1.0 / s, kRelaxed);
    x->rt->stretchChanged.store(1, std::memory_order_release);
}

long maxqvx_get_latency(t_maxqvx* x)
{
    QVX_handleS* h = x->rt->handle.load();
    if (h == nullptr || x->vector_size == 0)
        return 0;
    double const v = static_cast<double>(x->vector_size);
    double const m = qvx_getMaxDelay(h, static_cast<double>(x->enable_transpose) * x->mintrans);
    double const frames = std::trunc(static_cast<double>(x->windowsize) / x->oversamp + m);
    return static_cast<long>(v * std::ceil(frames / v));
}

void maxqvx_delete(t_maxqvx* x)
{
    qelem_free(x->reinit_task);
    qelem_free(x->error_task);
    if (x->buffer_ref != nullptr)
        object_free(x->buffer_ref);
    if (x->rt != nullptr) {
        if (QVX_handleS* h = x->rt->handle.exchange(nullptr))
            qvx_deinit(h);
        delete x->rt;
        x->rt = nullptr;
    }
    delete x->room;
    x->room = nullptr;
}
