// The wrapper's record from the box: plain arguments, defaults, the
// attributes given in the box, and the small helpers every setter shares.

#include "MaxQvx.h"

#include "AttributeAtoms.h"

#include "api/PlainEntries.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace maxqvx {

// The table is indexed in the order of the Type enum, so kPlay (0) maps to the first name and
// kSourceFilter (6) to the last; any type outside 0 to 6 falls back to the bare family name.
const char* typeName(long type)
{
    static const char* const names[] = {"quavix.play~",  "quavix.scrub~", "quavix.ring~",        "quavix.dizavu~",
                                        "quavix.trans~", "quavix.cross~", "quavix.sourcefilter~"};
    return type >= 0 && type < 7 ? names[type] : "quavix";
}

// Clamps to [lo, hi] and posts which bound was used, so the caller always gets a value in range.
// For example, channels 2000 with hi 1024 posts "argument channels too big (set to 1024.000000)"
// and returns 1024; values inside the range pass unchanged and post nothing.
double limit(t_maxqvx* x, double value, double lo, double hi, const char* name)
{
    if (value < lo) {
        object_error(&x->header.z_ob, "argument %s too small (set to %f)", name, lo);
        return lo;
    }
    if (value > hi) {
        object_error(&x->header.z_ob, "argument %s too big (set to %f)", name, hi);
        return hi;
    }
    return value;
}

// vector_size stays 0 until maxqvx_dsp_init stores the size of a run. Until then samplerate still
// holds the placeholder 1.0, so the host's rate from sys_getsr is used instead. At 44100 Hz this
// gives 22050.
double halfRate(const t_maxqvx* x)
{
    return 0.5 * (x->vector_size != 0 ? x->samplerate : sys_getsr());
}

// The state is stored before the task is queued. From then on maxqvx_dsp_get_handle lends no run,
// because it lends only in kReady. maxqvx_handle_reinit rebuilds only when it finds
// kNeedsRecreation.
void structuralChange(t_maxqvx* x)
{
    x->rt->state.store(kNeedsRecreation);
    qelem_set(x->reinit_task);
}

// Only a real change of the word is structural. Setting a switch to the state it already has, such
// as kTranspose on while flags is 0x2, returns without queuing a re-creation.
void setFlags(t_maxqvx* x, long bits, bool on)
{
    long const flags = on ? (x->flags | bits) : (x->flags & ~bits);
    if (flags == x->flags)
        return;
    x->flags = flags;
    structuralChange(x);
}

// The stores are relaxed. Every setter calls this before it stores a change mark with release, and
// maxqvx_dsp_update takes the marks with acquire, so the audio thread sees these values once it
// sees the mark. lpcorder and filter_lpcorder are narrowed to 32 bits here.
void publishValues(t_maxqvx* x)
{
    RealtimeState& rt = *x->rt;
    auto relaxed = std::memory_order_relaxed;
    rt.transpose.store(x->transpose, relaxed);
    rt.envtrans.store(x->envtrans, relaxed);
    rt.maxfreq.store(x->maxfreq, relaxed);
    rt.lpcorder.store(static_cast<int32_t>(x->lpcorder), relaxed);
    for (int i = 0; i < 2; ++i) {
        rt.envscale[i].store(x->envscale[i], relaxed);
        rt.filterScaling[i].store(x->filter_scaling[i], relaxed);
    }
    for (int i = 0; i < 5; ++i)
        rt.remix[i].store(x->remix[i], relaxed);
    for (int i = 0; i < 4; ++i)
        rt.scaling[i].store(x->scaling[i], relaxed);
    rt.qfactor.store(x->qfactor, relaxed);
    rt.qexp.store(x->qexp, relaxed);
    rt.filterMaxfreq.store(x->filter_maxfreq, relaxed);
    rt.filterLpcorder.store(static_cast<int32_t>(x->filter_lpcorder), relaxed);
}

void answer(t_maxqvx* x, const char* name, long argc, t_atom* argv)
{
    // outlet_anything takes a short count, so argc is narrowed here.
    outlet_anything(x->info_outlet, gensym(name), static_cast<short>(argc), argv);
}

} // namespace maxqvx

using namespace maxqvx;

// Returns 1 for on, 0 for off and -1 for a null, NaN or unrecognised atom. Floats are truncated
// toward zero first, so 0.7 reads as off and -1.5 as on. Symbols must match one of the eight words
// exactly, case included.
long maxqvx_get_boolean(const t_atom* a)
{
    if (a == nullptr)
        return -1;
    switch (atom_gettype(a)) {
    case A_LONG:
        return atom_getlong(a) != 0 ? 1 : 0;
    case A_FLOAT:
        if (std::isnan(atom_getfloat(a)))
            return -1;
        return std::trunc(atom_getfloat(a)) != 0 ? 1 : 0;
    case A_SYM: {
        const char* s = atom_getsym(a)->s_name;
        for (const char* off : {"no", "off", "false", "disable"})
            if (std::strcmp(s, off) == 0)
                return 0;
        for (const char* on : {"yes", "on", "true", "enable"})
            if (std::strcmp(s, on) == 0)
                return 1;
        return -1;
    }
    default:
        return -1;
    }
}

// Allocates the record's real-time state and room, then the two main-thread tasks. It reads the
// positional box arguments, sets defaults and publishes them, so the audio side holds sane values
// before any attribute or run exists.
void maxqvx_init(t_maxqvx* x, long type, maxqvx_created_fn onCreated, long argc, t_atom* argv)
{
    x->type = type;
    x->rt = new RealtimeState;
    x->room = new RunRoom;
    x->reinit_task = qelem_new(x, reinterpret_cast<method>(maxqvx_handle_reinit));
    // Runs on the main thread. It posts the text left by maxqvx_fail, then clears the flag with
    // release, so the next failure can write errorText again; after that it drains the library's
    // deferred warnings.
    x->error_task = qelem_new(x, reinterpret_cast<method>(+[](t_maxqvx* self) {
        if (self->rt->errorPending.load(std::memory_order_acquire)) {
            object_error(&self->header.z_ob, "%s", self->rt->errorText);
            self->rt->errorPending.store(false, std::memory_order_release);
        }
        // The library's warnings from the audio thread, once each.
        char warning[320];
        while (qvx_take_warning(warning, sizeof warning))
            object_warn(&self->header.z_ob, "%s", warning);
    }));
    x->flags = 0;
    std::fill(x->refused, x->refused + 4, 0.0);
    // The placeholder rate 1.0 and vector size 0 never equal a real host setting. The first
    // maxqvx_dsp_init therefore always creates a run, and maxqvx_handle_reinit does nothing before
    // then.
    x->samplerate = 1.0;
    x->vector_size = 0;

    long i = 0;
    // For kPlay and kScrub the first argument slot belongs to the buffer name, and it is skipped
    // even when it is not a symbol.
    if ((type == kPlay || type == kScrub) && argc > 0) {
        if (atom_gettype(argv) == A_SYM) {
            x->buffer_name = atom_getsym(argv);
            x->buffer_ref = buffer_ref_new(&x->header.z_ob, x->buffer_name);
        }
        i = 1;
    }
    // A missing or non-number argument gives the fallback. Integer parameters are truncated toward
    // zero. For "buf 2 2048", channels is 2, windowsize 2048, fftover 0 and oversamp 4.
    auto number = [&](long at, double fallback, bool truncate) {
        if (at >= argc)
            return fallback;
        if (!isNumber(argv + at))
            return fallback;
        double v = atom_getfloat(argv + at);
        return truncate ? std::trunc(v) : v;
    };
    x->channels = static_cast<long>(limit(x, number(i, 1, true), 1, 1024, "channels"));
    x->windowsize = static_cast<long>(limit(x, number(i + 1, 1024, true), 64, 65536, "window size"));
    x->fftover = static_cast<long>(limit(x, number(i + 2, 0, true), 0, 3, "frequency oversampling"));
    x->oversamp = limit(x, number(i + 3, 4, false), 3, 64, "oversamp");

    x->transmode = 0;
    x->mintrans = -1200;
    x->maxtrans = 1200;
    x->transpose = 0;
    x->envtrans = 1;
    x->envmode = 0;
    x->maxfreq = 500;
    x->lpcorder = 12;
    x->envscale[0] = x->envscale[1] = 1;
    double const remix[5] = {1, 1, 1, 0, 0.1};
    std::memcpy(x->remix, remix, sizeof remix);
    x->scaling[0] = x->scaling[1] = 1;
    x->qexp = 0.5;
    x->filter_lpcorder = 12;
    x->filter_maxfreq = 500;
    x->phasesync = 0.5;
    publishValues(x);
    // Types 0 to 4 start with transposition on. The queued re-creation this triggers finds
    // vector_size 0 and does nothing, so the first run is made by maxqvx_dsp_init.
    if (type <= kTrans) {
        x->enable_transpose = 1;
        setFlags(x, kTranspose, true);
        x->rt->transposeChanged.store(1, std::memory_order_release);
    }
    x->on_created = onCreated;
    x->initialising = 0;
    x->info_outlet = outlet_new(x, nullptr);
}

// While initialising is 1, a numeric transpose, envtrans, envscale, envwarp or remix given in the
// box also switches its feature on. run_channels is copied only afterwards, so later "channels"
// messages never change the count of the run or the outlets.
void maxqvx_init_attributes(t_maxqvx* x, long argc, t_atom* argv)
{
    x->initialising = 1;
    attr_args_process(x, static_cast<short>(argc), argv);
    x->initialising = 0;
    x->run_channels = x->channels;
}

// A null name drops the reference. An existing reference is re-pointed at the new name, and
// otherwise a new one is made.
void maxqvx_buffer_set(t_maxqvx* x, t_symbol* name)
{
    if (name == nullptr) {
        if (x->buffer_ref != nullptr)
            object_free(x->buffer_ref);
        x->buffer_ref = nullptr;
    } else if (x->buffer_ref != nullptr) {
        buffer_ref_set(x->buffer_ref, name);
    } else {
        x->buffer_ref = buffer_ref_new(&x->header.z_ob, name);
    }
    x->buffer_name = name;
}

// Only posts an error; the run is still made without a buffer.
void maxqvx_buffer_check(t_maxqvx* x)
{
    if (x->buffer_name == nullptr || x->buffer_ref == nullptr)
        object_error(&x->header.z_ob, "no buffer~");
    else if (!buffer_ref_exists(x->buffer_ref))
        object_error(&x->header.z_ob, "cannot find buffer~ named \"%s\"", x->buffer_name->s_name);
}

// With no buffer reference there is nothing to forward to, so the notification is accepted as
// handled.
t_max_err maxqvx_notify(t_maxqvx* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    if (x->buffer_ref == nullptr)
        return MAX_ERR_NONE;
    return buffer_ref_notify(x->buffer_ref, s, msg, sender, data);
}

void class_initVelmoraMax(t_class*) {}
