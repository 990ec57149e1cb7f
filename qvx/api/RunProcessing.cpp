/*
 * Feeds the caller's samples into a run's input rings and advances the run's first part. process
 * alternates copying and running. Each pass tops up every memory input with the frames it still
 * asks for, and runs the first part once neither input needs more. It repeats until input 0 is
 * used up or the run stops. processFrame instead writes one whole frame at a given sound position,
 * and the other two entry points run the part without new input. Most entry points return the
 * output level, or -1 after storing the message of a caught std::exception.
 */
#include <cmath>
#include <string>
#include <vector>

#include "api/RunInterface.h"
#include "api/RunSteps.h"
#include "framework/P_handle.h"
#include "grelm/QVXError.h"
#include "program/QVXFloatingPointMode.h"

namespace qvx_2_99_94 {

namespace {

constexpr float kShortScale = 3.0518509e-05f;
// Far more steps than the shortest analysis hop (a hundredth of a frame, at
// the slowest stretch, divided by the highest transposition) makes before it
// needs a frame; a run still asking for none has stopped moving through its
// input.
constexpr int kMostStepsWithoutInput = 1 << 16;

// One sample into a float ring: short sample input is scaled to [-1, 1].
template <class In>
float toRing(In x, bool dataInput)
{
    if constexpr (std::is_same_v<In, short>)
        return dataInput ? static_cast<float>(x) : static_cast<float>(x) * kShortScale;
    else
        return static_cast<float>(x);
}

// Copies into input i as much as it needs of what the caller gave; the samples copied.
template <class In>
int feedInput(P_handle* run, int i, In const* in, int total, int taken)
{
    // The ring size counts samples of all channels together, and an input with no ring takes
    // nothing.
    std::vector<float>& ring = run->inputRing[i];
    int const size = static_cast<int>(ring.size());
    if (size == 0)
        return 0;
    // A data input fills its whole ring from the start and leaves inputWritePos and inputWraps as
    // they are.
    if (run->dataInput[i]) {
        // A data input takes whole frames only; a short remainder is left.
        if (total - taken < size)
            return 0;
        for (int k = 0; k < size; ++k)
            ring[static_cast<std::size_t>(k)] = in ? toRing(in[taken + k], true) : 0.0f;
        run->requiredFrames[i] = 0;
        return size;
    }
    // need is the frames still required, in interleaved samples. With 256 frames required, 2
    // channels and 300 samples left, 300 are copied and requiredFrames becomes (512 - 300) / 2 =
    // 106.
    int const need = run->requiredFrames[i] * run->channels;
    int const copied = std::min(need, total - taken);
    int& pos = run->inputWritePos[i];
    for (int k = 0; k < copied; ++k) {
        ring[static_cast<std::size_t>(pos)] = in ? toRing(in[taken + k], false) : 0.0f;
        if (++pos >= size) {
            pos = 0;
            ++run->inputWraps[i];
        }
    }
    run->requiredFrames[i] = (need - copied) / run->channels;
    return copied;
}

} // namespace

template <class In, class In2>
int process(P_handle* run, In const* in, int inFrames, In2 const* in2, int inFrames2)
{
    if (!run)
        return -1;
    qvx_internal::QVXFloatingPointMode guard("process(P_handle *ph,INTYPE1* in, int inFrames, INTYPE2* in2, int inFrames2 )");
    try {
        // Both flags are cleared because process gives no frame position.
        run->framePositionGiven[0] = run->framePositionGiven[1] = false;
        // inputPosition advances by the call's whole frame count up front, before any frame is
        // copied.
        run->inputPosition += inFrames;
        int const total[2] = {inFrames * run->channels, inFrames2 * run->channels};
        int taken[2] = {0, 0};
        int stepsWithoutInput = 0;
        // With no frames for input 0 the loop never runs. Input 1 limits the loop only when it was
        // given frames.
        while (taken[0] < total[0] && (total[1] == 0 || taken[1] < total[1])) {
            int copied = 0;
            if (total[0] != 0 && run->memoryInput[0]) {
                int const n = feedInput(run, 0, in, total[0], taken[0]);
                taken[0] += n;
                copied += n;
            }
            if (total[1] != 0 && run->memoryInput[1]) {
                int const n = feedInput(run, 1, in2, total[1], taken[1]);
                taken[1] += n;
                copied += n;
            }
            bool ran = false;
            // status counts only when the part ran in this pass. Otherwise the break below is
            // taken because ran is false.
            int status = run->parts.front().status;
            if (run->requiredFrames[0] == 0 && run->requiredFrames[1] == 0) {
                status = qvx_internal::runFirstPart(run);
                ran = true;
            }
            // Any copied sample resets the idle count and starts the next pass without looking at
            // status.
            if (copied > 0) {
                stepsWithoutInput = 0;
                continue;
            }
            // A pass that copies nothing is still needed when running the part
            // asks for the next frames, and when a step needs no new frames
            // at all (an analysis hop below one frame): the caller's frames
            // belong to the steps after it.
            bool const asksForMore = run->requiredFrames[0] != 0 || run->requiredFrames[1] != 0;
            bool const memoryInput = run->memoryInput[0] || run->memoryInput[1];
            // Ends the loop when nothing ran, when the part reached status -1 or 2 (the states
            // processToEOF also stops at), or when no frames are asked for and no input is in
            // memory.
            if (!ran || status == -1 || status == 2 || !(asksForMore || memoryInput))
                break;
            // Only passes that ran without asking for frames are counted. After 65536 of them in a
            // row, an error is thrown and its message stored.
            if (!asksForMore && ++stepsWithoutInput > kMostStepsWithoutInput)
                throw RunTimeError("process: the run made " + std::to_string(kMostStepsWithoutInput) +
                                       " steps in a row without taking input\n",
                                   EXC_GENERAL, 48);
        }
        return qvx_internal::outputLevel(run);
    } catch (std::exception const& e) {
        storeErrorMessage(e);
    } catch (...) {
    }
    // Reached after a caught exception. Anything not derived from std::exception is swallowed with
    // no message stored.
    return -1;
}

template <class In>
int processFrame(P_handle* run, In const* in, int inFrames, double soundPosition)
{
    if (!run)
        return -1;
    qvx_internal::QVXFloatingPointMode guard("processFrame(P_handle *ph, INTYPE1* in, int inFrames, double sndPos )");
    try {
        std::vector<float>& ring = run->inputRing[0];
        // The frame must fill input 0's ring exactly, so inFrames times channels must equal the
        // ring size.
        if (static_cast<std::size_t>(inFrames) * static_cast<std::size_t>(run->channels) != ring.size()) {
            setErrorMessage("processFrame called with wrong frame size");
            return -1;
        }
        // The negated comparison also rejects NaN, along with infinities and magnitudes of 2^62 or
        // more.
        if (!(std::fabs(soundPosition) < 0x1p62)) {
            setErrorMessage("processFrame called with a sound position that is not a finite frame number");
            return -1;
        }
        // The input position is the frame's middle. Sound position 1000 with 1024 frames gives
        // 1000 + 512 = 1512, truncated toward zero.
        run->inputPosition = static_cast<std::int64_t>(soundPosition + inFrames / 2);
        run->framePositionGiven[0] = true;
        run->framePosition = soundPosition;
        run->inputWritePos[0] = 0;
        run->requiredFrames[0] = 0;
        // Short input is scaled as for a sample input, and a null in writes silence.
        for (std::size_t k = 0; k < ring.size(); ++k)
            ring[k] = in ? toRing(in[k], false) : 0.0f;
        ++run->inputWraps[0];
        qvx_internal::runFirstPart(run);
        return qvx_internal::outputLevel(run);
    } catch (std::exception const& e) {
        storeErrorMessage(e);
    } catch (...) {
    }
    return -1;
}

int process(P_handle* run)
{
    if (!run)
        return -1;
    qvx_internal::QVXFloatingPointMode guard("process(P_handle *ph)");
    // Both indicators are reset so the result reflects only this call. It returns 1 when progress
    // was reported or a status message was set, 0 otherwise, and -1 when the last part's status is
    // -1.
    run->statusMessage.clear();
    run->progressReported = false;
    qvx_internal::runFirstPart(run);
    if (run->parts.back().status == -1)
        return -1;
    return run->progressReported || !run->statusMessage.empty() ? 1 : 0;
}

int processToEOF(P_handle* run, int minFrames)
{
    // A null run gives 0 here, not -1.
    if (!run)
        return 0;
    qvx_internal::QVXFloatingPointMode guard("processToEOF");
    try {
        run->inputEnded = true;
        PartPatch& part = run->parts.front();
        while (part.status != -1 && part.status != 2) {
            part.run(1);
            // A minFrames of 1 or more stops the loop once that much output is ready. A value of 0
            // or less runs until status -1 or 2.
            if (minFrames >= 1 && qvx_internal::outputLevel(run) >= minFrames)
                break;
        }
        return qvx_internal::outputLevel(run);
    } catch (std::exception const& e) {
        storeErrorMessage(e);
    }
    return -1;
}

template int process<short, short>(P_handle*, short const*, int, short const*, int);
template int process<short, float>(P_handle*, short const*, int, float const*, int);
template int process<short, double>(P_handle*, short const*, int, double const*, int);
template int process<float, short>(P_handle*, float const*, int, short const*, int);
template int process<float, float>(P_handle*, float const*, int, float const*, int);
template int process<float, double>(P_handle*, float const*, int, double const*, int);
template int process<double, short>(P_handle*, double const*, int, short const*, int);
template int process<double, float>(P_handle*, double const*, int, float const*, int);
template int process<double, double>(P_handle*, double const*, int, double const*, int);
template int processFrame<float>(P_handle*, float const*, int, double);
template int processFrame<short>(P_handle*, short const*, int, double);

} // namespace qvx_2_99_94
