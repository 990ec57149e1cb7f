#include <algorithm>
#include <cmath>

#include "api/RunInterface.h"
#include "api/RunSteps.h"
#include "framework/Globals.h"

// Queries and real-time setters of a run: read and written between the
// processing calls, without a guard or a lock.

namespace qvx_2_99_94 {

namespace {

bool validInput(int input) { return input == 0 || input == 1; }

constexpr double kLeastDilation = 0.01;
constexpr double kGreatestDilation = 100;
constexpr double kGreatestTransposition = 4800; // cents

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
        if (std::isfinite(values[static_cast<std::size_t>(i)]))
            run->rtParams[i] = values[static_cast<std::size_t>(i)];
}

// The run's steps and the resampler's reach are computed from its dilation
// and transposition, and hold for the ranges the player offers: dilations
// from 0.01 to 100 and four octaves either way, of which the part that keeps
// the envelope may be the difference of two. A dilation that is not a
// positive number, or a transposition that is not finite, leaves the
// constant as it was; the others are held to these ranges.
void set_const_dilate(P_handle* run, double dilation)
{
    if (!(std::isfinite(dilation) && dilation > 0))
        return;
    setConstant(static_cast<Globals*>(run)->breakPointDesc, BP_DILATION,
                std::clamp(dilation, kLeastDilation, kGreatestDilation));
}

void set_const_transpose(P_handle* run, double transposition, double keepEnvTransposition)
{
    if (!std::isfinite(transposition) || !std::isfinite(keepEnvTransposition))
        return;
    BreakPointDesc& desc = static_cast<Globals*>(run)->breakPointDesc;
    setConstant(desc, BP_TRANSPOSITION,
                std::clamp(transposition + keepEnvTransposition, -kGreatestTransposition, kGreatestTransposition));
    setConstant(desc, BP_TRANSPOSITION_KE,
                std::clamp(keepEnvTransposition, -2 * kGreatestTransposition, 2 * kGreatestTransposition));
}

} // namespace qvx_2_99_94
