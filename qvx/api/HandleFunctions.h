#pragma once

// The functions of the interface on a handle: processing, output, levels and
// delays, and the setters that change a run's parameters by their meaning.
// Setters never fail; a parameter without a slot is left alone.

#include "api/OutputRecords.h"
#include "api/QVXConfigInfo.h"
#include "fft/EnvScalingBase.h"
#include "framework/RunRange.h"
#include "grelm/BreakPointDesc.h"

class DataFrame;

namespace qvx_2_99_94 {

int process(QVX_handleS* h, float const* in, int frames);
int process(QVX_handleS* h, short const* in, int frames);
int process2(QVX_handleS* h, float const* in, float const* in2, int frames);
int process2(QVX_handleS* h, short const* in, short const* in2, int frames);
int process_frame(QVX_handleS* h, float const* in, int frames, double soundPosition);
int process_frame(QVX_handleS* h, short const* in, int frames, double soundPosition);
int finish(QVX_handleS* h, int minFrames);
void deinit(QVX_handleS* h);
void reset(QVX_handleS* h);

int getOutput(QVX_handleS* h, float* out, int frames);
int getOutput(QVX_handleS* h, short* out, int frames);
int getOutput(QVX_handleS* h, FormantInfo* out, int count);
int getOutput(QVX_handleS* h, AmPhFrSpecInfo* out, int count);
int getOutput(QVX_handleS* h, ComplexSpecInfo* out, int count);
int getOutput(QVX_handleS* h, VufInfo* out, int count);
int getOutput(QVX_handleS* h, F0Info* out, int count);
int getOutput(QVX_handleS* h, TransientInfo* out, int count);
int getOutput(QVX_handleS* h, ExtendedTransientInfo* out, int count);
int getSpectralOutput(QVX_handleS* h, DataFrame** frames, int steps);
int getEnvelopeOutput(QVX_handleS* h, DataFrame** frames, int steps);

int getOBufSize(QVX_handleS* h);
void getOBufSizes(QVX_handleS* h, BufferSizes& sizes);
int getFFTSize(QVX_handleS* h, int input);
int getWindowSize(QVX_handleS* h, int input);
int getRequiredSampleFrames(QVX_handleS* h, int input);
int getMaxDelay(QVX_handleS* h, double maxTranspositionCents);
void reserve_range(QVX_handleS* h, RunRange const& range);
int getDelay(QVX_handleS* h);
bool isUnderflow(QVX_handleS* h);

void set_transpose(QVX_handleS* h, double cents);
void set_transpose_keepenv(QVX_handleS* h, double cents);
void set_transpose_ke(QVX_handleS* h, double cents, double f0max);
void set_stretch(QVX_handleS* h, double stretch);
void set_env_rescale(QVX_handleS* h, double first, double second);
void set_filter_env_rescale(QVX_handleS* h, double first, double second);
void setMEnvRescale(QVX_handleS* h, double first, double second);
void set_lpcorder(QVX_handleS* h, int order);
void set_lpc_filter_order(QVX_handleS* h, int order);
void setMEnvLPCOrder(QVX_handleS* h, int order);
void set_f0max(QVX_handleS* h, double frequency);
void set_tenv_filter_f0max(QVX_handleS* h, double frequency);
void setMEnvF0Max(QVX_handleS* h, double frequency);
void set_noise_err(QVX_handleS* h, double level);
void setSNReMixVal(QVX_handleS* h, double sinusoids, double noise, double errorLevel);
void setMVufNoiseErrorLevel(QVX_handleS* h, double level);
void setTrReMixVal(QVX_handleS* h, double first, double second, double third);
void set_glottis_Rd(QVX_handleS* h, double rd);
void set_crossx_params(QVX_handleS* h, double X, double x, double Y, double y, double qFactor, double qExponent);
int set_env_warp_array(QVX_handleS* h, int n, double const* x, double const* y);
int setMEnvWarp(QVX_handleS* h, int n, double const* x, double const* y);

// Break-point functions of the run by type (0 to 6).
int getBPFSize(QVX_handleS* h, BPTypeE type);
// 1, or 0 (nothing changed) for a bad type or range; a refusal of
// setBPFEntries stores its text.
int getBPFEntries(QVX_handleS* h, BPTypeE type, int first, int count, double* times, double* values);
int setBPFEntries(QVX_handleS* h, BPTypeE type, int first, int count, double const* times, double const* values);
void setMBpF0(QVX_handleS* h, int channel, int count, double const* times, double const* values);
// The equal-loudness weighting of the chain, or null; a null handle is refused.
qvx_internal::EnvScalingBase* getEnvScalingBase(QVX_handleS* h);

} // namespace qvx_2_99_94
