#include <algorithm>

#include "api/RunInterface.h"
#include "api/RunSteps.h"
#include "framework/Globals.h"

// Queries and real-time setters of a run: read and written between the
// processing calls, without a guard or a lock.

namespace qvx_2_99_94 {

namespace {

bool validInput(int input) { return input == 0 || input == 1; }

// Replaces the function by the constant unless it already has that value at time 0.
void setConstant(BreakPointDesc& desc, BPTypeE type, double value)
{
    BPF const& bpf = desc[type];
    if (!bpf.empty() && bpf(0.0, false) == value)
        return;
    desc.initBP(type, value);
}

} // namespace

double getMaxPosition(P_handle*) { return 1.0; }

double getPosition(P_handle* run) { return run->progressPosition; }

std::string const& getStatusMessage(P_handle* run) { return run->statusMessage; }

int getRequiredFrames(P_handle* run, int input)
{
    return validInput(input) && run->memoryInput[input] ? run->requiredFrames[input] : 0;
}

int getWindowSize(P_handle* run, int input)
{
    if (!validInput(input) || !run->memoryInput[input] || run->channels == 0)
        return -1;
    return static_cast<int>(run->inputRing[input].size()) / run->channels;
}

int getFFTSize(P_handle* run, int input) { return validInput(input) ? run->fftSize[input] : -1; }

int getCurrDelay(P_handle* run)
{
    return run ? static_cast<int>(run->inputPosition - run->outputPosition) : 0;
}

int getRtParamsSize(P_handle* run) { return run->rtParams.size(); }

int getOBufLevel(P_handle* run) { return qvx_internal::outputLevel(run); }

void setRtParams(P_handle* run, std::vector<double> const& values)
{
    int const n = std::min(run->rtParams.size(), static_cast<int>(values.size()));
    for (int i = 0; i < n; ++i)
        run->rtParams[i] = values[static_cast<std::size_t>(i)];
}

void set_const_dilate(P_handle* run, double dilation)
{
    setConstant(static_cast<Globals*>(run)->breakPointDesc, BP_DILATION, dilation);
}

void set_const_transpose(P_handle* run, double transposition, double keepEnvTransposition)
{
    BreakPointDesc& desc = static_cast<Globals*>(run)->breakPointDesc;
    setConstant(desc, BP_TRANSPOSITION, transposition + keepEnvTransposition);
    setConstant(desc, BP_TRANSPOSITION_KE, keepEnvTransposition);
}

} // namespace qvx_2_99_94
