#include "api/RunInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "api/RunSteps.h"
#include "framework/Globals.h"
#include "grelm/QVXError.h"
#include "program/LibraryStartup.h"
#include "program/QVXFloatingPointMode.h"
#include "program/QVXmain.h"

namespace qvx_2_99_94 {

namespace {

// Room in the output for what one call can leave there at the run's highest
// transposition, besides the caller's block and the preroll: a shorter
// analysis step gives out more frames per call, and a look-ahead queue
// shortened by a falling transposition gives out several at once. Twice
// the block and the longest window, each times the step's shortening,
// covers both.
void reserveOutput(Globals& run, int blockFrames, int prerollFrames)
{
    int const window = std::max(run.maxWindowSize[0], run.maxWindowSize[1]);
    double const frames =
        std::max(prerollFrames, 0) + 2.0 * (blockFrames + run.stepShortening() * std::max(window, 0));
    run.outputBuffer.reserveFrames(static_cast<std::int64_t>(std::ceil(frames)));
}

// The output's blocks hold at least this many frames whatever the caller's
// block: the room made for a slow stretch is counted in blocks, and blocks
// of one frame would cost their bookkeeping many times over.
constexpr int kLeastOutputBlockFrames = 256;

// Marks the frames input i has asked for as written, without writing them:
// its input gives out silence meanwhile.
void skipRequiredFrames(P_handle* run, int i)
{
    int const ring = static_cast<int>(run->inputRing[i].size());
    if (ring > 0) {
        int pos = run->inputWritePos[i] + run->requiredFrames[i] * run->channels;
        while (pos >= ring) {
            pos -= ring;
            ++run->inputWraps[i];
        }
        run->inputWritePos[i] = pos;
    }
    run->requiredFrames[i] = 0;
}

// Fills the output with the run's response to silence; false when the run
// ended meanwhile. The silence is the input's beginning: the frames it took
// count as fed, so that the caller's first frame lies that far behind.
bool preroll(P_handle* run, int frames)
{
    for (int i = 0; i < 2; ++i) {
        if (!run->memoryInput[i])
            continue;
        if (!run->dataInput[i])
            run->feedSilence[i] = true;
        ++run->inputWraps[i];
    }
    // The first frame takes what the input asks for at the start.
    std::int64_t silence = run->memoryInput[0] ? run->requiredFrames[0] : 0;
    int status = qvx_internal::runFirstPart(run);
    while (status != -1 && qvx_internal::outputLevel(run) < frames) {
        if (run->memoryInput[0])
            silence += run->requiredFrames[0];
        for (int i = 0; i < 2; ++i)
            if (run->memoryInput[i])
                skipRequiredFrames(run, i);
        status = qvx_internal::runFirstPart(run);
    }
    for (int i = 0; i < 2; ++i)
        if (run->memoryInput[i] && !run->dataInput[i])
            run->feedSilence[i] = false;
    run->inputPosition += silence;
    return status != -1;
}

} // namespace

int qvxinit(int argc, char const* const* argv, P_handle** handle, int outputFrames, int prerollFrames, int* latency)
{
    initLibrary(false);
    qvx_internal::QVXFloatingPointMode guard("qvxinit");
    P_handle* run = nullptr;
    auto fail = [&] {
        if (latency)
            *latency = 0;
        if (handle)
            *handle = nullptr;
        return 1;
    };
    try {
        run = QVXmain(argc, argv, false, nullptr, 0, "");
        if (!run)
            return fail();
        bool const samples = run->memoryOutput && !run->dataOutput;
        if (samples) {
            run->outputBuffer.initBuffers(std::max(outputFrames, kLeastOutputBlockFrames), run->channels);
            reserveOutput(static_cast<Globals&>(*run), outputFrames, prerollFrames);
        }
        int delay = 0;
        if (samples && prerollFrames >= 1) {
            if (!preroll(run, prerollFrames)) {
                qvx_internal::destroyRun(static_cast<Globals*>(run));
                return fail();
            }
            // The caller reads the response to the silence first, from the
            // run's beginning: its own first frame comes out after all of it.
            delay = static_cast<int>(run->inputPosition);
        }
        if (latency)
            *latency = delay;
        if (handle)
            *handle = run;
        return 0;
    } catch (std::exception const& e) {
        storeErrorMessage(e);
    } catch (...) {
        setErrorMessage("Quavix::Unknown Internal Error  \n");
    }
    if (run)
        qvx_internal::destroyRun(static_cast<Globals*>(run));
    return fail();
}

void shutdown(P_handle* run)
{
    if (!run)
        return;
    qvx_internal::QVXFloatingPointMode guard("shutdown");
    Globals* const g = static_cast<Globals*>(run);
    try {
        g->stopRequested.store(true);
        for (int level = processToEOF(run, 1); level >= 1; level = processToEOF(run, 1))
            qvx_internal::discardOutput(run, level);
    } catch (std::exception const& e) {
        storeErrorMessage(e);
    } catch (...) {
    }
    // The run is freed whatever happened: there is no other way to free it.
    qvx_internal::destroyRun(g);
}

} // namespace qvx_2_99_94
