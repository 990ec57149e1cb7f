/*
 * Sets up and restarts a run's shared state. The constructor links each channel's parameters to
 * its input-module list and links the oversampling control to the parts. initWindows builds each
 * input's window set once, and getWindow then searches that set by size. reset clears input and
 * part state between runs. The header reservations size every module's output before playing.
 */
#include "framework/Globals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "framework/DataFrame.h"
#include "grelm/LangMessages.h"
#include "framework/Module.h"
#include "framework/Module_Patch.h"
#include "framework/PartPatch.h"
#include "grelm/QVXError.h"
#include "grelm/error.h"

Globals::Globals(int argc, char const* name) : P_handle(argc, name)
{
    canal[0].inputModules = &inputModules[0];
    canal[1].inputModules = &inputModules[1];
    osControl.parts = &parts;
}

Globals::~Globals() = default;

void Globals::initWindows(int input, double sampleRate)
{
    // Through windowsBuilt the set is built once even when several parts call; the bounds are the
    // window-size function's range in seconds times the rate, e.g. 0.01 to 0.04 s at 48000 Hz
    // gives 480 to 1920 samples.
    windowsBuilt[input].ensure([&] {
        BPTypeE const kind = input == 0 ? BP_ANALYSIS_WINDOW : BP_SYNTHESIS_WINDOW;
        int const maxSize = static_cast<int>(std::rint(breakPointDesc.readBPmaxval(kind) * sampleRate));
        int const minSize = static_cast<int>(std::rint(breakPointDesc.readBPminval(kind) * sampleRate));
        buildWindowSet(input, minSize, maxSize);
    });
}

void Globals::buildWindowSet(int input, int minSize, int maxSize)
{
    // minSize takes maxSize's parity: 511 and 2048 become 512 and 2048.
    if ((minSize & 1) != (maxSize & 1))
        ++minSize;
    if (maxSize < 2 || minSize <= 1)
        throw qvx_2_99_94::ParameterError("Globals::initWindows", "window size of less then a sample requested", -1);

    float const logMin = std::log(static_cast<float>(minSize));
    // Sizes are spaced evenly in log: 512 to 2048 with winnValue 2 gives a step of ln 2 and sizes
    // 512, 1024, 2048; equal bounds give one window.
    float const logStep = (std::log(static_cast<float>(maxSize)) - logMin) / static_cast<float>(winnValue[input]);
    windowSizeLogStep[input] = logStep;
    int const count = minSize < maxSize ? winnValue[input] + 1 : 1;
    try {
        windows[input].resize(count, SWindow(grelm::allocator::aligned_allocator<float>()));
        peakInfos[input].resize(count);
        minWindowSize[input] = minSize;
        maxWindowSize[input] = maxSize;
        windowSizes[input].clear();
        windowSizes[input].reserve(count);
        char const* const windowName = analyseur[input].windowName.c_str();
        for (int k = 0; k < count; ++k) {
            int size = std::min(static_cast<int>(std::rint(std::exp(logMin + k * logStep))), maxSize);
            // The parity bump cannot pass maxSize, since a size equal to it already has its
            // parity.
            if ((size & 1) != (maxSize & 1))
                ++size;
            windowSizes[input].push_back(size);
            windows[input][k].init(windowName, size, 0.0f);
        }
    } catch (std::bad_alloc const& e) {
        MessageDie(LookupMessage("general:bad_alloc"), "initWindows", e.what());
    }
}

SWindow* Globals::getWindow(int input, int size) { return &windows[input][getWindowIndex(input, size)]; }

int Globals::getWindowIndex(int input, int size) const
{
    auto const& sizes = windowSizes[input];
    if (sizes.empty())
        grelm::GrelmError("min/max_elem called for empty expression \n");
    int best = 0;
    // Strict < keeps the earlier, smaller size on a tie: sizes 512 and 1024 with a request of 768
    // give index 0.
    for (int k = 1; k < sizes.size(); ++k)
        if (std::abs(sizes[k] - size) < std::abs(sizes[best] - size))
            best = k;
    return best;
}

void Globals::OSControl::useStartOS()
{
    if (parts && parts->size() >= 2)
        throw qvx_2_99_94::InternalError("useStartOS called for a setup with multiple patches. This is not supported\n",
                                         -1);
    // A start-up value applies only if set (above zero) and different from the standard one.
    if (anaOversamplingStart != anaOversampling && anaOversamplingStart > 0)
        anaStartUnused = false;
    if (synOversamplingStart != synOversampling && synOversamplingStart > 0)
        synStartUnused = false;
}

void Globals::reset()
{
    inputEnded = false;
    for (int i = 0; i < 2; ++i) {
        feedSilence[i] = false;
        inputWraps[i] = 0;
        std::fill(inputRing[i].begin(), inputRing[i].end(), 0.0f);
    }
    inputPosition = 0;
    for (Module_Patch* patch : patches)
        if (patch)
            for (auto& module : patch->mModules)
                module->reset();
    for (PartPatch& part : parts) {
        for (PatchState& state : part.states) {
            state.lastStatus = 0;
            state.returnPoints.clear();
        }
        // Every part's stop is disabled, then only the first part's is enabled again when the run
        // has channels.
        part.stopEnabled.store(false);
        part.status = 0;
    }
    if (!parts.empty() && channels > 0)
        parts.front().stopEnabled.store(true);
    analysisWork = 0;
    maxLookahead = 0.0;
}

int Globals::timeMapPoints() const
{
    // Example: a parallel overlap of 4 gives 13, raised to the floor of 20; an overlap of 10 gives
    // 25.
    return std::max(20, 2 * canal[0].parallelOverlap + 5);
}

void Globals::reserveHeader(FrameHeaderBase& header) const
{
    header.reserveMaps(timeMapPoints(), rtParams.size());
}

void Globals::reserveOutputHeaders()
{
    for (Module_Patch* patch : patches)
        for (auto& module : patch->mModules) {
            if (module->mOutput)
                reserveHeader(*module->mOutput);
            if (module->mHeaderOut)
                reserveHeader(*module->mHeaderOut);
        }
}
