#pragma once

// The library's interface on a run handle: create a run from an argument
// vector, feed it samples or frames, take its output, change its real-time
// parameters, drain and destroy it. Failures are caught here, stored as the
// process-wide error text and turned into a return value.

#include <exception>
#include <string>
#include <vector>

#include "api/OutputRecords.h"

class DataFrame;
struct P_handle;

namespace qvx_2_99_94 {

// 0 with *handle set, or 1 with *handle null and *latency 0.
int qvxinit(int argc, char const* const* argv, P_handle** handle, int outputFrames, int prerollFrames, int* latency);
// Drains and frees the run; null is ignored.
void shutdown(P_handle* run);

// In and In2 are each short, float or double.
template <class In, class In2>
int process(P_handle* run, In const* in, int inFrames, In2 const* in2, int inFrames2);
// In is float or short.
template <class In>
int processFrame(P_handle* run, In const* in, int inFrames, double soundPosition);
int process(P_handle* run);
int processToEOF(P_handle* run, int minFrames);

// T: double, float, int, short samples; DataFrame* or a record of OutputRecords.h.
template <class T>
int getOutput(P_handle* run, T* out, int count, int* level);

double getMaxPosition(P_handle* run);
double getPosition(P_handle* run);
std::string const& getStatusMessage(P_handle* run);
int getRequiredFrames(P_handle* run, int input);
int getWindowSize(P_handle* run, int input);
int getFFTSize(P_handle* run, int input);
int getCurrDelay(P_handle* run);
int getRtParamsSize(P_handle* run);
int getOBufLevel(P_handle* run);

void setRtParams(P_handle* run, std::vector<double> const& values);
void set_const_dilate(P_handle* run, double dilation);
void set_const_transpose(P_handle* run, double transposition, double keepEnvTransposition);

// 1 with the text copied (cut to size - 1), 0 when nothing could be written.
int getErrorMessage(char* buffer, int size);
void setErrorMessage(char const* text);
void storeErrorMessage(std::exception const& e);
void setquiet(unsigned char quiet);

} // namespace qvx_2_99_94
