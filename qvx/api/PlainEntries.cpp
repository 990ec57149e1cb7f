/*
 * Gives the C entry points that callers link against. Each one forwards to a function of the same
 * role in qvx_2_99_94 and maps the result to a C-friendly value. Entries built with catching turn
 * a thrown exception into a stored error text and a fixed failure value. Entries that forward
 * directly add no handler of their own. Init entries return the QVX_handleS of the built
 * QVXConfigInfo, or nullptr. The two source-filter overloads sit outside extern "C" because they
 * take C++ records and a reference.
 */
#include "api/PlainEntries.h"

#include <exception>

#include "api/HandleFunctions.h"
#include "api/MultiAnalysis.h"
#include "api/RunInterface.h"
#include "api/TransformBuilder.h"
#include "grelm/DeferredWarnings.h"

// The plain entries forward to their namespace twins; whatever those throw is
// stored as the error text and turned into the entry's failure value.

using namespace qvx_2_99_94;

namespace {

// Returns call's result or, after any exception, failed. A std::exception goes through
// storeErrorMessage, and anything else sets a fixed message.
template <class Call, class Result>
Result catching(Call call, Result failed)
{
    try {
        return call();
    } catch (std::exception const& e) {
        storeErrorMessage(e);
    } catch (...) {
        setErrorMessage("Quavix::Unknown Internal Error  \n");
    }
    return failed;
}

// Adapts a void call to the returning overload with a dummy result of 0.
template <class Call>
void catching(Call call)
{
    catching([&] {
        call();
        return 0;
    }, 0);
}

} // namespace

extern "C" {

QVX_handleS* qvx_init_cf_transform(int channels, int windowSize, int fftOver, int inputRate, int outputRate,
                                   int vectorSize, double maxTransposition, double oversampling, int flags,
                                   int transpositionMode)
{
    return catching(
        [&]() -> QVX_handleS* {
            // Builds the oversampling record from one value. The first two fields get it
            // unchanged, and the third gets it times 4/3; for example, 4 gives 5.333.
            OSControlParams const os{oversampling, oversampling, oversampling * (4.0 / 3.0)};
            QVXConfigInfo* h = init_cf_transform(channels, windowSize, fftOver, inputRate, outputRate,
                                                 maxTransposition, os, vectorSize, flags,
                                                 static_cast<Transposition_Mode_E>(transpositionMode));
            // A null config gives a null handle.
            return h ? h->handle() : nullptr;
        },
        static_cast<QVX_handleS*>(nullptr));
}

QVX_handleS* qvx_init_crossX(int channels, int windowSize, int windowSize2, int fftOver, int rate, double oversampling,
                             double X, double x, double Y, double y, double qFactor, double qExponent, int vectorSize,
                             double phaseSyncThreshold, int flags)
{
    return catching(
        [&]() -> QVX_handleS* {
            QVXConfigInfo* h = init_crossX(channels, windowSize, windowSize2, fftOver, rate, oversampling, X, x, Y, y,
                                           qFactor, qExponent, vectorSize, phaseSyncThreshold, flags);
            return h ? h->handle() : nullptr;
        },
        static_cast<QVX_handleS*>(nullptr));
}

// Not wrapped in catching, unlike process2.
int qvx_process_f(QVX_handleS* h, float const* in, int frames) { return process(h, in, frames); }
int qvx_process(QVX_handleS* h, short const* in, int frames) { return process(h, in, frames); }

int qvx_process_frame_f(QVX_handleS* h, float const* in, int frames, double soundPosition)
{
    return process_frame(h, in, frames, soundPosition);
}

int qvx_process_frame(QVX_handleS* h, short const* in, int frames, double soundPosition)
{
    return process_frame(h, in, frames, soundPosition);
}

int qvx_process2_f(QVX_handleS* h, float const* in, float const* in2, int frames)
{
    // Returns -1 when process2 throws.
    return catching([&] { return process2(h, in, in2, frames); }, -1);
}

int qvx_process2(QVX_handleS* h, short const* in, short const* in2, int frames)
{
    return catching([&] { return process2(h, in, in2, frames); }, -1);
}

int qvx_finish(QVX_handleS* h, int minFrames)
{
    return catching([&] { return finish(h, minFrames); }, -1);
}

void qvx_reset(QVX_handleS* h)
{
    catching([&] { reset(h); });
}

void qvx_deinit(QVX_handleS* h)
{
    catching([&] { deinit(h); });
}

int qvx_getOutput_f(QVX_handleS* h, float* out, int frames)
{
    // Returns 0 frames when getOutput throws.
    return catching([&] { return getOutput(h, out, frames); }, 0);
}

int qvx_getOutput(QVX_handleS* h, short* out, int frames)
{
    return catching([&] { return getOutput(h, out, frames); }, 0);
}

int qvx_getOBufSize(QVX_handleS* h) { return getOBufSize(h); }
int qvx_getFFTSize(QVX_handleS* h, int input) { return getFFTSize(h, input); }
int qvx_getWindowSize(QVX_handleS* h, int input) { return getWindowSize(h, input); }

int qvx_getRequiredSampleFrames(QVX_handleS* h, int input)
{
    return catching([&] { return getRequiredSampleFrames(h, input); }, 0);
}

int qvx_getMaxDelay(QVX_handleS* h, double maxTranspositionCents)
{
    return catching([&] { return getMaxDelay(h, maxTranspositionCents); }, 0);
}

int qvx_reserve_range(QVX_handleS* h, double lowestTranspositionCents, double highestTranspositionCents,
                      double lowestStretch, double highestStretch)
{
    // reserve_range returns nothing, so success is reported as 1 and a throw as 0.
    return catching(
        [&] {
            reserve_range(h, RunRange {lowestTranspositionCents, highestTranspositionCents, lowestStretch,
                                       highestStretch});
            return 1;
        },
        0);
}

int qvx_getDelay(QVX_handleS* h) { return getDelay(h); }
// Booleans cross the C boundary as 1 or 0.
int qvx_isUnderflow(QVX_handleS* h) { return isUnderflow(h) ? 1 : 0; }
int qvx_getErrorMessage(char* buffer, int size) { return getErrorMessage(buffer, size); }
void qvx_setquiet(unsigned char quiet) { setquiet(quiet); }
void qvx_defer_warnings(int on) { qvx_internal::deferWarnings(on != 0); }
int qvx_warning_waiting() { return qvx_internal::warningWaiting() ? 1 : 0; }
int qvx_take_warning(char* buffer, int size) { return qvx_internal::takeWarning(buffer, size) ? 1 : 0; }

void qvx_set_transpose(QVX_handleS* h, double cents) { set_transpose(h, cents); }
void qvx_set_transpose_keepenv(QVX_handleS* h, double cents) { set_transpose_keepenv(h, cents); }
void qvx_set_transpose_ke(QVX_handleS* h, double cents, double f0max) { set_transpose_ke(h, cents, f0max); }
void qvx_set_stretch(QVX_handleS* h, double stretch) { set_stretch(h, stretch); }
void qvx_set_env_rescale(QVX_handleS* h, double first, double second) { set_env_rescale(h, first, second); }

void qvx_set_filter_env_rescale(QVX_handleS* h, double first, double second)
{
    set_filter_env_rescale(h, first, second);
}

void qvx_set_lpcorder(QVX_handleS* h, int order) { set_lpcorder(h, order); }
void qvx_set_lpc_filter_order(QVX_handleS* h, int order) { set_lpc_filter_order(h, order); }
void qvx_set_f0max(QVX_handleS* h, double frequency) { set_f0max(h, frequency); }
void qvx_set_tenv_filter_f0max(QVX_handleS* h, double frequency) { set_tenv_filter_f0max(h, frequency); }
void qvx_set_noise_err(QVX_handleS* h, double level) { set_noise_err(h, level); }

void qvx_setSNReMixVal(QVX_handleS* h, double sinusoids, double noise, double errorLevel)
{
    setSNReMixVal(h, sinusoids, noise, errorLevel);
}

void qvx_setTrReMixVal(QVX_handleS* h, double first, double second, double third)
{
    setTrReMixVal(h, first, second, third);
}

void qvx_set_glottis_Rd(QVX_handleS* h, double rd) { set_glottis_Rd(h, rd); }

void qvx_set_crossx_params(QVX_handleS* h, double X, double x, double Y, double y, double qFactor, double qExponent)
{
    set_crossx_params(h, X, x, Y, y, qFactor, qExponent);
}

int qvx_set_env_warp_array(QVX_handleS* h, int n, double const* x, double const* y)
{
    // Returns -1 when set_env_warp_array throws.
    return catching([&] { return set_env_warp_array(h, n, x, y); }, -1);
}

int qvx_getBPFSize(QVX_handleS* h, int type) { return getBPFSize(h, static_cast<BPTypeE>(type)); }

unsigned char qvx_getBPFEntries(QVX_handleS* h, int type, int first, int count, double* times, double* values)
{
    // Returns 0 when the entries cannot be read because the call threw.
    return catching([&] { return getBPFEntries(h, static_cast<BPTypeE>(type), first, count, times, values); }, 0);
}

unsigned char qvx_setBPFEntries(QVX_handleS* h, int type, int first, int count, double const* times,
                                double const* values)
{
    return catching([&] { return setBPFEntries(h, static_cast<BPTypeE>(type), first, count, times, values); }, 0);
}

void qvx_setMBpF0(QVX_handleS* h, int channel, int count, double const* times, double const* values)
{
    catching([&] { setMBpF0(h, channel, count, times, values); });
}

} // extern "C"

// A C++ overload taking the preroll flag as bool; it forwards to init_source_filter under
// catching.
QVX_handleS* qvx_init_source_filter(int channels, int sourceWindow, int filterWindow, int fftSize, int rate,
                                    double oversampling, int product, SourceRescalingParams const* source,
                                    EnvelopeParams const& filter, RescalingFactors const* factors, int outputFrames,
                                    bool preroll)
{
    return catching(
        [&]() -> QVX_handleS* {
            QVXConfigInfo* h = init_source_filter(channels, sourceWindow, filterWindow, fftSize, rate, oversampling,
                                                  static_cast<FilterFeatureSelectorE>(product), source, filter,
                                                  factors, outputFrames, preroll);
            return h ? h->handle() : nullptr;
        },
        static_cast<QVX_handleS*>(nullptr));
}

// Any non-zero preroll means true. Passing preroll != 0, a bool, selects the bool overload above.
QVX_handleS* qvx_init_source_filter(int channels, int sourceWindow, int filterWindow, int fftSize, int rate,
                                    double oversampling, int product, SourceRescalingParams const* source,
                                    EnvelopeParams const& filter, RescalingFactors const* factors, int outputFrames,
                                    int preroll)
{
    return qvx_init_source_filter(channels, sourceWindow, filterWindow, fftSize, rate, oversampling, product, source,
                                  filter, factors, outputFrames, preroll != 0);
}
