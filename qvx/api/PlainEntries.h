#pragma once

/* The library's plain-function entries: undecorated names that drive a
   handle of the interface without its namespace. Processing entries return
   the output level or -1; builders return a handle or null, the text of a
   failure being fetched with qvx_getErrorMessage. No entry lets an
   exception out. */

#ifdef __cplusplus
namespace qvx_2_99_94 {
struct SourceRescalingParams;
struct EnvelopeParams;
struct RescalingFactors;
}
extern "C" {
#endif

typedef struct QVX_handleS QVX_handleS;

QVX_handleS* qvx_init_cf_transform(int channels, int windowSize, int fftOver, int inputRate, int outputRate,
                                   int vectorSize, double maxTransposition, double oversampling, int flags,
                                   int transpositionMode);
QVX_handleS* qvx_init_crossX(int channels, int windowSize, int windowSize2, int fftOver, int rate, double oversampling,
                             double X, double x, double Y, double y, double qFactor, double qExponent, int vectorSize,
                             double phaseSyncThreshold, int flags);

int qvx_process_f(QVX_handleS* h, float const* in, int frames);
int qvx_process(QVX_handleS* h, short const* in, int frames);
int qvx_process_frame_f(QVX_handleS* h, float const* in, int frames, double soundPosition);
int qvx_process_frame(QVX_handleS* h, short const* in, int frames, double soundPosition);
int qvx_process2_f(QVX_handleS* h, float const* in, float const* in2, int frames);
int qvx_process2(QVX_handleS* h, short const* in, short const* in2, int frames);
int qvx_finish(QVX_handleS* h, int minFrames);
void qvx_reset(QVX_handleS* h);
void qvx_deinit(QVX_handleS* h);
int qvx_getOutput_f(QVX_handleS* h, float* out, int frames);
int qvx_getOutput(QVX_handleS* h, short* out, int frames);
int qvx_getOBufSize(QVX_handleS* h);
int qvx_getFFTSize(QVX_handleS* h, int input);
int qvx_getWindowSize(QVX_handleS* h, int input);
int qvx_getRequiredSampleFrames(QVX_handleS* h, int input);
int qvx_getMaxDelay(QVX_handleS* h, double maxTranspositionCents);
// Makes what the run needs for transpositions between the given cents and
// stretches between the given factors, where a caller's range is wider than
// the run's own: 1, or 0 when it failed (the run keeps the room it had).
// Safe beside the thread that runs the run, which takes the room without a
// lock the next time it runs short, so that a caller gives the run a new
// value only once it has made its room; callers take turns.
int qvx_reserve_range(QVX_handleS* h, double lowestTranspositionCents, double highestTranspositionCents,
                      double lowestStretch, double highestStretch);
int qvx_getDelay(QVX_handleS* h);
int qvx_isUnderflow(QVX_handleS* h);
int qvx_getErrorMessage(char* buffer, int size);
void qvx_setquiet(unsigned char quiet);
// Warnings that arise while a run plays are kept from now on, for the host
// to take on a thread of its own, rather than reported where they arise.
void qvx_defer_warnings(int on);
// Real-time safe: 1 when a kept warning waits.
int qvx_warning_waiting();
// The oldest kept warning, one line, into buffer: 1, or 0 when none waits.
int qvx_take_warning(char* buffer, int size);

void qvx_set_transpose(QVX_handleS* h, double cents);
void qvx_set_transpose_keepenv(QVX_handleS* h, double cents);
void qvx_set_transpose_ke(QVX_handleS* h, double cents, double f0max);
void qvx_set_stretch(QVX_handleS* h, double stretch);
void qvx_set_env_rescale(QVX_handleS* h, double first, double second);
void qvx_set_filter_env_rescale(QVX_handleS* h, double first, double second);
void qvx_set_lpcorder(QVX_handleS* h, int order);
void qvx_set_lpc_filter_order(QVX_handleS* h, int order);
void qvx_set_f0max(QVX_handleS* h, double frequency);
void qvx_set_tenv_filter_f0max(QVX_handleS* h, double frequency);
void qvx_set_noise_err(QVX_handleS* h, double level);
void qvx_setSNReMixVal(QVX_handleS* h, double sinusoids, double noise, double errorLevel);
void qvx_setTrReMixVal(QVX_handleS* h, double first, double second, double third);
void qvx_set_glottis_Rd(QVX_handleS* h, double rd);
void qvx_set_crossx_params(QVX_handleS* h, double X, double x, double Y, double y, double qFactor, double qExponent);
int qvx_set_env_warp_array(QVX_handleS* h, int n, double const* x, double const* y);
int qvx_getBPFSize(QVX_handleS* h, int type);
unsigned char qvx_getBPFEntries(QVX_handleS* h, int type, int first, int count, double* times, double* values);
unsigned char qvx_setBPFEntries(QVX_handleS* h, int type, int first, int count, double const* times,
                                double const* values);
void qvx_setMBpF0(QVX_handleS* h, int channel, int count, double const* times, double const* values);

#ifdef __cplusplus
}

// The source-filter builder: the product is 0 amplitude, 1 phase, other complex;
// a preroll that is not 0 asks for the pre-roll.
QVX_handleS* qvx_init_source_filter(int channels, int sourceWindow, int filterWindow, int fftSize, int rate,
                                    double oversampling, int product, qvx_2_99_94::SourceRescalingParams const* source,
                                    qvx_2_99_94::EnvelopeParams const& filter,
                                    qvx_2_99_94::RescalingFactors const* factors, int outputFrames, int preroll);
QVX_handleS* qvx_init_source_filter(int channels, int sourceWindow, int filterWindow, int fftSize, int rate,
                                    double oversampling, int product, qvx_2_99_94::SourceRescalingParams const* source,
                                    qvx_2_99_94::EnvelopeParams const& filter,
                                    qvx_2_99_94::RescalingFactors const* factors, int outputFrames, bool preroll);
#endif
