#pragma once

// The wrapper shared by the phase-vocoder objects: a record each object
// embeds first in its own, and the functions that register the shared
// attributes and messages, read the box arguments, make the run for the
// current sample rate and vector size, re-make it on the main thread when a
// structural attribute changes, lend it to the perform routine under a use
// count and push changed real-time values into it before each block.

#include "RealtimeState.h"
#include "RunRoom.h"

#include "commonsyms.h"
#include "ext.h"
#include "ext_buffer.h"
#include "ext_obex.h"
#include "z_dsp.h"

struct QVX_handleS;

namespace maxqvx {

// The wrapper types; only kPlay is registered by this module.
enum Type : long { kPlay = 0, kScrub, kRing, kPlayer, kTrans, kCross, kSourceFilter };

// Bits of the flag word that selects the processing of a run.
enum Flag : long {
    kStereoPres = 0x1,
    kTranspose = 0x2,
    kTransients = 0x4,
    kRemixTransients = 0x8,
    kRemix = 0x10,
    kAdditive = 0x20,
    kShapeInv = 0x40,
    kEnvPres = 0x80,
    kPreroll = 0x100,
    kEnvScale = 0x200 | 0x400,
    kLpc = 0x800,
};

constexpr double kDefaultEnd = 22369620.0;
// The range of the time-stretch factor.
constexpr double kMinStretch = 0.01;
constexpr double kMaxStretch = 100.0;

// Limits the attributes hold their values to.
constexpr double kMinCents = -4800;
constexpr double kMaxCents = 4800;
constexpr double kMinMaxFreq = 10;
constexpr double kMaxLpcOrder = 1024;
constexpr double kMinEnvScale = 0;
constexpr double kMaxEnvScale = 2;

} // namespace maxqvx

typedef void (*maxqvx_created_fn)(t_object* x, long vectorSize, long windowSize, double samplerate);

typedef struct _maxqvx {
    t_pxobject header;
    long type;
    maxqvx::RealtimeState* rt; // owned; shared with the audio thread
    maxqvx::RunRoom* room;     // owned; the message threads'
    maxqvx_created_fn on_created;
    t_qelem* reinit_task;
    t_qelem* error_task; // posts a failure of the audio thread
    long flags;
    double samplerate;
    long vector_size;
    t_buffer_ref* buffer_ref;
    t_symbol* buffer_name;
    long channels;     // the attribute; stored only after creation
    double refused[4]; // channels, window, fftover and oversampling of the last run refused for memory
    long run_channels; // fixed at creation: the run's and the outlets' count
    long windowsize;
    long fftover;
    double oversamp;
    long transients;
    long shapeinv;
    long stereopres;
    long enable_transpose;
    long transmode;
    double mintrans;
    double maxtrans;
    double transpose;
    t_atom_long envpres;
    long enable_envscale;
    long enable_envtrans;
    double envtrans;
    long envmode;
    double maxfreq;
    t_atom_long lpcorder;
    double envscale[2];
    long enable_remix;
    double remix[5];
    double scaling[4];
    double qfactor;
    double qexp;
    long filter_envmode;
    t_atom_long filter_lpcorder;
    double filter_maxfreq;
    double filter_scaling[2];
    double phasesync;
    long initialising;
    void* info_outlet;
} t_maxqvx;

long maxqvx_class_init(t_class* c, long type);
void maxqvx_init(t_maxqvx* x, long type, maxqvx_created_fn onCreated, long argc, t_atom* argv);
void maxqvx_init_attributes(t_maxqvx* x, long argc, t_atom* argv);
void maxqvx_delete(t_maxqvx* x);
long maxqvx_dsp_init(t_maxqvx* x, double samplerate, long vectorSize);
void maxqvx_handle_init(t_maxqvx* x, double samplerate, long vectorSize);
void maxqvx_handle_reinit(t_maxqvx* x);
// Audio thread.
QVX_handleS* maxqvx_dsp_get_handle(t_maxqvx* x);
void maxqvx_dsp_release_handle(t_maxqvx* x);
void maxqvx_dsp_update(t_maxqvx* x);
// Marks the run failed and posts prefix with the library's text, or, when
// the library gave none, the name of the step that failed.
void maxqvx_error(t_maxqvx* x, const char* prefix, const char* step);
// Marks the run failed and posts text: a failure the library did not report.
void maxqvx_fail(t_maxqvx* x, const char* text);
// Any thread: a failed run is queued for re-creation, so that the next
// block after "play" or "start" has a run again.
void maxqvx_recover(t_maxqvx* x);
// Types 0 and 3; message threads: the run makes room for the stretch first.
void maxqvx_set_stretch(t_maxqvx* x, double stretch);
// Types 0 and 3; the audio thread: a stretch the run has room for (a queued
// segment's, whose room was made when it was queued).
void maxqvx_take_stretch(t_maxqvx* x, double stretch);
long maxqvx_get_latency(t_maxqvx* x);
long maxqvx_get_boolean(const t_atom* a);
void maxqvx_buffer_set(t_maxqvx* x, t_symbol* name);
void maxqvx_buffer_check(t_maxqvx* x);
t_max_err maxqvx_notify(t_maxqvx* x, t_symbol* s, t_symbol* msg, void* sender, void* data);
void class_initVelmoraMax(t_class* c);

// Shared by the wrapper's own files.
namespace maxqvx {
// The object name of a type ("quavix.play~" ...).
const char* typeName(long type);
// Limits a value with the "too small" / "too big" messages.
double limit(t_maxqvx* x, double value, double lo, double hi, const char* name);
// Half the rate of the run, or of the host before the first run.
double halfRate(const t_maxqvx* x);
// A setter changed the flag word or a structural value: the run must be re-made.
void structuralChange(t_maxqvx* x);
// Sets or clears bits of the flag word; a change is structural.
void setFlags(t_maxqvx* x, long bits, bool on);
// Copies the real-time values of the record to the audio thread's side.
void publishValues(t_maxqvx* x);
// The information outlet's answers.
void answer(t_maxqvx* x, const char* name, long argc, t_atom* argv);
} // namespace maxqvx
