// quavix.play~ on the audio thread: the perform routine and the end of a
// segment. Nothing here allocates, blocks or posts while the run works:
// markers go out through the host's scheduler, which takes them without a
// lock or an allocation; a failure goes to the main thread through a queue
// element.

#include "QuavixPlay.h"

#include "RunCalls.h"

#include "api/PlainEntries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using namespace maxqvx;

namespace {

void clearOutlets(double** outs, long numouts, long n)
{
    for (long c = 0; c < numouts; ++c)
        std::fill(outs[c], outs[c] + n, 0.0);
}

// The kind travels with the call, as the stored kind may have changed by the
// time it runs; the serial says where it stands among the other markers.
int64_t scheduleMarker(t_quavix_play* x, int32_t kind, double delayMs)
{
    int64_t const serial = x->markers->issue(kind);
    t_atom a[2];
    atom_setlong(a, kind);
    atom_setlong(a + 1, serial);
    schedule_delay(x, reinterpret_cast<method>(output_marker), delayMs, nullptr, 2, a);
    return serial;
}

// The marker of a segment's end, which a new run going on from an earlier
// frame takes back: it reads that end again.
void scheduleSegmentMarker(t_quavix_play* x, int32_t kind, double delayMs)
{
    x->played->marked(x->history->fedFrames(), scheduleMarker(x, kind, delayMs));
}

SegmentValues currentSegment(const t_quavix_play* x)
{
    return {.begin = x->begin.load(),
            .end = x->end.load(),
            .loop = x->loop.load(),
            .stretch = x->wrapper.rt->stretch.load(std::memory_order_relaxed)};
}

// The frames between a sample entering the run and leaving the outlets.
double latencyFrames(t_quavix_play* x, QVX_handleS* h)
{
    double const w = runCalls.getWindowSize(h, 0);
    double const d = runCalls.getDelay(h);
    double const s = x->wrapper.rt->stretch.load(std::memory_order_relaxed);
    return (d + w * 0.5) * s + w * 0.5;
}

int32_t frameCount(t_atom_long frames)
{
    return static_cast<int32_t>(std::clamp<t_atom_long>(frames, 0, std::numeric_limits<int32_t>::max()));
}

// Interleaves k frames of the buffer's B channels into C channels: the
// buffer's channels beyond C are not played, missing ones are silent.
void rearrange(const float* samples, long B, int32_t position, float* out, long C, int32_t k)
{
    long const shared = std::min(B, C);
    for (int32_t i = 0; i < k; ++i) {
        const float* frame = samples + (static_cast<size_t>(position) + static_cast<size_t>(i)) * static_cast<size_t>(B);
        float* o = out + static_cast<size_t>(i) * static_cast<size_t>(C);
        for (long c = 0; c < shared; ++c)
            o[c] = frame[c];
        for (long c = shared; c < C; ++c)
            o[c] = 0.0f;
    }
}

// The frames the run asks for next. A run that asks for none can step
// without input (an analysis hop below one frame, at the slowest stretches):
// it is given one frame, as more would only pile up its output.
int required(QVX_handleS* h)
{
    return std::max(1, runCalls.getRequiredSampleFrames(h, 0));
}

// The most input a block can need: its own frames at the stretch the run
// was last given and at a transposition down in time (which reads that many
// times more input for each output frame), and the run's window and largest
// delay both as input and as output at that stretch. Twice that without a
// block of output means the run has stopped giving output: failing the block
// is better than never returning to the host.
long feedLimit(QVX_handleS* h, const RealtimeState& rt, long n)
{
    double const latency = runCalls.getWindowSize(h, 0) + rt.settings.maxDelay;
    double stretch = rt.runStretch.load(std::memory_order_relaxed);
    // A stretch the run may have refused, or not a number, sizes for the slowest.
    if (!(stretch >= kMinStretch))
        stretch = kMinStretch;
    double const fall = rt.settings.transpose ? -rt.transpose.load(std::memory_order_relaxed) : 0.0;
    double const reads = std::exp2(std::clamp(fall, 0.0, -kMinCents) / 1200.0);
    return static_cast<long>(2 * ((static_cast<double>(n) + latency) * reads / stretch + latency));
}

void failFeed(t_maxqvx* w, int level, long n, long fed)
{
    char text[160];
    std::snprintf(text, sizeof text, "perform: the run gave %d of %ld frames after %ld frames of input", level, n, fed);
    maxqvx_fail(w, text);
}

// One perform call's feed of the run: the buffer's samples, channels (B)
// and frames (F), the run's channels (C), the block's frames, how much input
// it may take, how much it took and how many output frames the run holds
// (L); failedCall names the call that failed.
struct Feed {
    QVX_handleS* h;
    const float* samples;
    long B;
    int32_t F;
    long C;
    int block;
    long limit;
    long fed = 0;
    int L = 0;
    const char* failedCall = nullptr;
};

enum class Fed { enough, failed, starved };

Fed failed(Feed& f, const char* call)
{
    f.failedCall = call;
    return Fed::failed;
}

// The halted run plays out its tail: the countdown starts once, for the
// frames still inside it.
void startTail(t_quavix_play* x, QVX_handleS* h)
{
    int32_t expected = 1;
    double const s = x->wrapper.rt->stretch.load(std::memory_order_relaxed);
    double const tail = (runCalls.getDelay(h) + runCalls.getWindowSize(h, 0) * 0.5) * s;
    int32_t const frames = std::max<int32_t>(1, static_cast<int32_t>(std::trunc(tail)));
    if (x->countdown.compare_exchange_strong(expected, -frames))
        x->marker_kind.store(kHaltedMarker);
}

// The playing segment's frames until the run holds a block, going on to the
// next segment (or the end) where one ends.
Fed feedSegment(t_quavix_play* x, Feed& f)
{
    if (f.L < 0)
        return failed(f, "qvx_getOBufSize");
    double const spm = x->samples_per_ms.load(std::memory_order_relaxed);
    int32_t b = msToFrames(x->begin.load(), spm);
    int32_t e = std::min(msToFrames(x->end.load(), spm), f.F);
    // A position moved to or past the end of a loop goes on at its begin,
    // unmarked: no wrap was played.
    if (x->position.load() >= e && x->loop.load())
        x->position.store(b);
    int32_t r = e - x->position.load();
    // A segment with nothing left to play ends as one read to its end, or
    // the transport would stand still on it.
    if (r <= 0)
        r = endPlaying(x, f.h, f.F, b, e);
    while (r > 0 && f.L < f.block) {
        if (f.fed > f.limit)
            return Fed::starved;
        int const q = required(f.h);
        int32_t const position = x->position.load();
        int32_t k;
        if (f.B == f.C) {
            k = std::min<int32_t>(q, r);
            f.L = runCalls.process(f.h, f.samples + static_cast<size_t>(position) * static_cast<size_t>(f.C), k);
        } else {
            k = std::min({q, static_cast<int32_t>(x->buffer_frames), r});
            rearrange(f.samples, f.B, position, x->interleaved, f.C, k);
            f.L = runCalls.process(f.h, x->interleaved, k);
        }
        f.fed += k;
        x->history->fed(position, k);
        r -= k;
        if (r <= 0)
            r = endPlaying(x, f.h, f.F, b, e);
        else
            x->position.store(position + k);
        if (f.L < 0)
            return failed(f, "qvx_process_f");
    }
    return Fed::enough;
}

// Silence until the run holds a block: a halted run's tail, or the run's
// latency after the last segment.
Fed feedSilence(t_quavix_play* x, Feed& f)
{
    if (f.L < 0)
        return failed(f, "qvx_getOBufSize");
    while (f.L < f.block) {
        if (f.fed > f.limit)
            return Fed::starved;
        int const k = std::min(required(f.h), static_cast<int>(x->buffer_frames));
        f.fed += k;
        x->history->fedSilence(x->position.load(), k);
        f.L = runCalls.process(f.h, x->silence, k);
        if (f.L < 0)
            return failed(f, "qvx_process_f");
    }
    return Fed::enough;
}

// The block out of the run, one outlet per run channel; outlets beyond them are silent.
void writeOutlets(t_quavix_play* x, QVX_handleS* h, double** outs, long numouts, long n, long C)
{
    runCalls.getOutput(h, x->interleaved, static_cast<int>(n));
    long const outlets = std::min(numouts, C);
    for (long c = 0; c < outlets; ++c)
        for (long i = 0; i < n; ++i)
            outs[c][i] = x->interleaved[static_cast<size_t>(i) * static_cast<size_t>(C) + static_cast<size_t>(c)];
    for (long c = outlets; c < numouts; ++c)
        std::fill(outs[c], outs[c] + n, 0.0);
}

// A running countdown moves by the block; where it ends, its marker goes out.
void advanceCountdown(t_quavix_play* x, int block)
{
    int32_t countdown = x->countdown.load();
    if (countdown < -block) {
        x->countdown.compare_exchange_strong(countdown, countdown + block);
    } else if (countdown < 0 && x->countdown.compare_exchange_strong(countdown, 0)) {
        int32_t const kind = x->marker_kind.load();
        if (kind >= kHaltedMarker)
            scheduleMarker(x, kind, 0);
    }
}

// The buffer frame a new run goes on from: the one heard or, where the
// listener still hears what was played before a jump, the first frame of
// the jump's target, which the old run may not have read yet. A halted
// transport plays nothing from a jump: what is heard is its tail.
bool frameToResume(const t_quavix_play* x, double index, const PlayedSegments::Heard& heard, FeedHistory::Frame& frame)
{
    if (index < static_cast<double>(heard.start)) {
        frame = {.position = heard.position, .silent = x->halted.load() != 0};
        return true;
    }
    return x->history->frameAt(index, frame);
}

// A run made since the last block goes on from the frame the listener
// hears, within the segment that frame was fed in, or with the target of a
// jump made since that frame was fed, unless the transport was stopped:
// what the old run had read but not yet played is read again. The segments
// read after that one go back in front of the queue and their markers are
// taken back, so that each plays, and is marked, once.
void resumeWhereHeard(t_quavix_play* x)
{
    if (x->run_renewed.exchange(0, std::memory_order_acquire) == 0)
        return;
    double const index = x->heard_index;
    bool const stopped = x->rewind.load() && x->marker_kind.load() != kEndMarker;
    PlayedSegments::Heard heard;
    FeedHistory::Frame frame;
    int32_t read = x->read_position;
    bool const resumed = !std::isnan(index) && !stopped && x->played->segmentAt(index, heard) &&
                         frameToResume(x, index, heard, frame) &&
                         x->position.compare_exchange_strong(read, frame.position);
    if (resumed) {
        if (heard.firstMarker >= 0)
            x->markers->takeBackFrom(heard.firstMarker);
        if (!heard.newest) {
            x->begin.store(heard.values.begin);
            x->end.store(heard.values.end);
            x->loop.store(heard.values.loop);
            if (heard.values.stretch != x->wrapper.rt->stretch.load(std::memory_order_relaxed))
                maxqvx_take_stretch(&x->wrapper, heard.values.stretch);
            x->played->putBackAfter(index);
        }
        // The last segment had been read to its end, not heard to it: play
        // on. The stored kind stays, so that the markers scheduled before
        // the frame heard still go out.
        int32_t tail = x->countdown.load();
        if (!frame.silent && x->marker_kind.load() == kEndMarker && tail < 0 &&
            x->countdown.compare_exchange_strong(tail, 1)) {
            x->rewind.store(0);
            x->halted.store(0);
        }
    }
    x->history->restart();
    x->played->restart(x->position.load(), currentSegment(x));
    x->heard_index = std::numeric_limits<double>::quiet_NaN();
}

// Where the play position stands at the start of a block: a message that
// moved the position since the last block (a "play", a "position", a
// "start" from the begin, a "next") is a jump, from which a later run goes
// on at the earliest; a re-made run goes on where the listener is. The jump
// comes first, so that a run re-made in its block takes back the markers of
// the sound before it that is never heard, as one re-made later does.
void followTransport(t_quavix_play* x)
{
    int32_t const position = x->position.load();
    if (position != x->read_position) {
        x->played->jumped(x->history->fedFrames(), position, currentSegment(x));
        x->read_position = position;
    }
    resumeWhereHeard(x);
}

// The feed index of the frame leaving the outlets last: the run holds its
// delay of input and the output it has not given yet, at the stretch it
// was given. What lies before it has been heard.
void noteHeard(t_quavix_play* x, QVX_handleS* h)
{
    double const stretch = x->wrapper.rt->runStretch.load(std::memory_order_relaxed);
    double const held = runCalls.getDelay(h) + runCalls.getOBufSize(h) / (stretch > 0 ? stretch : 1.0);
    double const index = static_cast<double>(x->history->fedFrames()) - held;
    x->heard_index = index;
    x->played->heard(index);
    x->read_position = x->position.load();
}

} // namespace

namespace maxqvx {

void startSegment(t_quavix_play* x, const PlaySegment& s)
{
    x->begin.store(s.begin);
    x->end.store(s.end);
    x->loop.store(s.loop);
    x->position.store(msToFrames(s.begin, x->samples_per_ms.load(std::memory_order_relaxed)));
    if (s.stretch > 0)
        maxqvx_take_stretch(&x->wrapper, s.stretch);
}

int32_t endPlaying(t_quavix_play* x, QVX_handleS* h, int32_t frames, int32_t& b, int32_t& e)
{
    double const latency = latencyFrames(x, h);
    double const spm = x->samples_per_ms.load(std::memory_order_relaxed);
    double const delayMs = std::trunc(latency / spm);
    // A loop that holds no frame ends as a segment without loop: wrapping
    // would find nothing to play, block after block.
    if (x->loop.load() && e > b) {
        x->position.store(b);
        x->marker_kind.store(kLoopMarker);
        scheduleSegmentMarker(x, kLoopMarker, delayMs);
        return e - b;
    }
    while (PlaySegment* s = x->queue->takeOldest()) {
        startSegment(x, *s);
        b = x->position.load();
        e = std::min(msToFrames(s->end, spm), frames);
        // A queued segment with nothing in it ends as it starts, unmarked:
        // no switch to it is ever heard.
        if (e <= b) {
            x->played->skipped(s);
            continue;
        }
        // Kept until it has been heard: a new run may have to play it again.
        x->played->switched(x->history->fedFrames(), b, currentSegment(x), s);
        x->marker_kind.store(kNextMarker);
        scheduleSegmentMarker(x, kNextMarker, delayMs);
        return e - b;
    }
    x->halted.store(1);
    x->rewind.store(1);
    x->position.store(e);
    x->marker_kind.store(kEndMarker);
    x->countdown.store(-std::max<int32_t>(1, static_cast<int32_t>(std::trunc(latency))));
    return 0;
}

} // namespace maxqvx

void play_dsp_perform(t_quavix_play* x, t_object*, double**, long, double** outs, long numouts, long n, long, void*)
{
    t_maxqvx* w = &x->wrapper;
    x->queue->applyCommands([x](const PlaySegment& s) { startSegment(x, s); });

    t_buffer_obj* buffer = w->buffer_ref != nullptr ? buffer_ref_getobject(w->buffer_ref) : nullptr;
    if (buffer == nullptr || w->header.z_disabled) {
        clearOutlets(outs, numouts, n);
        return;
    }
    float* samples = buffer_locksamples(buffer);
    if (samples == nullptr) {
        clearOutlets(outs, numouts, n);
        return;
    }
    long const B = static_cast<long>(buffer_getchannelcount(buffer));
    int32_t const F = frameCount(buffer_getframecount(buffer));
    QVX_handleS* h = maxqvx_dsp_get_handle(w);
    auto finish = [&](bool silent) {
        if (h != nullptr)
            maxqvx_dsp_release_handle(w);
        buffer_unlocksamples(buffer);
        if (silent)
            clearOutlets(outs, numouts, n);
    };
    if (h == nullptr || x->countdown.load() == 0) {
        finish(true);
        return;
    }

    followTransport(x);
    long const C = w->run_channels;
    int const block = static_cast<int>(n);
    maxqvx_dsp_update(w);
    Feed feed{h, samples, B, F, C, block, 0};
    feed.L = runCalls.getOBufSize(h);
    feed.limit = feedLimit(h, *w->rt, n);
    Fed fed = Fed::enough;
    if (x->halted.load())
        startTail(x, h);
    else
        fed = feedSegment(x, feed);
    if (fed == Fed::enough)
        fed = feedSilence(x, feed);
    if (fed == Fed::failed)
        maxqvx_error(w, "perform: ", feed.failedCall);
    else if (fed == Fed::starved)
        failFeed(w, feed.L, n, feed.fed);
    if (fed != Fed::enough) {
        finish(true);
        return;
    }

    writeOutlets(x, h, outs, numouts, n, C);
    noteHeard(x, h);
    advanceCountdown(x, block);
    if (qvx_warning_waiting())
        qelem_set(w->error_task);
    finish(false);
}
