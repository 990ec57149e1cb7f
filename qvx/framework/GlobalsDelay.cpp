// The largest delay between a built run's input and output: the analysis
// window with its transient and voiced/unvoiced look-ahead, the analysis hop
// the synthesis waits for, the synthesis window and the resampler's filter,
// the last two on the transposed axis; and how far the run's transposition
// range can shorten the analysis step.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/DelaySource.h"
#include "framework/Globals.h"
#include "framework/Module_Patch.h"
#include "grelm/QVXError.h"

namespace {

DelaySource const& delaySource(Module* module, char const* kind)
{
    auto const* source = dynamic_cast<DelaySource const*>(module);
    if (!source)
        throw qvx_2_99_94::InternalError(std::string("internal error: Globals::getMaxDelay: the ") + kind +
                                             " module does not report its delay",
                                         -1);
    return *source;
}

// What the delay depends on among the modules of the run's first patches.
struct DelayStages {
    bool analysis = false, synthesis = false, resampler = false;
    DelaySource::AnalysisDelay info;
    // The resampler's filter half length plus one.
    double R = 0.0;
};

DelayStages findStages(std::vector<Module_Patch*> const& patches)
{
    DelayStages s;
    for (Module_Patch* patch : patches) {
        for (auto const& handle : patch->mModules) {
            Module* module = handle.get();
            if (module->mType == 0x100) {
                s.analysis = true;
                s.info = delaySource(module, "analysis").analysisDelay();
            } else if (module->mType == 0x400) {
                s.synthesis = true;
            } else if (module->mType == 0x500) {
                s.resampler = true;
                s.R = delaySource(module, "resampler").filterHalfLength() + 1;
            }
        }
        if (s.analysis || s.synthesis || s.resampler)
            break;
    }
    return s;
}

// The voiced/unvoiced look-ahead: a fixed cut-off in the text scales the
// window by its value, any other text takes half the window.
double vufLookahead(std::string const& text, bool estimatesVuf, double W)
{
    if (text.empty() || !estimatesVuf)
        return 0.0;
    char* end = nullptr;
    double const x = std::strtod(text.c_str(), &end);
    return (end && *end == '\0' && end != text.c_str()) ? std::fabs(x) * W * 0.125 : W / 2;
}

} // namespace

int Globals::getMaxDelay(double cents)
{
    int const mode = analyseur[0].transpositionMode;
    // Above the input's pitch the spectral modes shift within the frame and
    // leave the time axis alone.
    if (mode != 0)
        cents = std::min(cents, 0.0);
    double const shape = parametres.shapeInvariance > 0 ? 1.0 : 0.0;
    double const W = std::max(maxWindowSize[0], maxWindowSize[1]);
    double const step = W / osControl.anaOversampling;
    double const s = parametres.synthesisSubdivision == 0 ? 1.0 : parametres.synthesisSubdivision;
    double const synStep = step / s;
    if (patches.empty())
        return 0;

    DelayStages const st = findStages(patches);
    bool const c2 = st.resampler && mode != 2;
    double const r = c2 ? std::pow(2.0, cents / 1200.0) : 1.0;
    double a = 0.0;
    if (st.analysis) {
        double const A = st.info.preservesTransients ? 1.0 : 0.0;
        double const D = st.info.preservesTransients ? st.info.lookahead : 0.0;
        double const v = vufLookahead(canal[0].vufText, st.info.estimatesVuf, W);
        double const L = D * inputSampleRate * W;
        // The analysis step, which a rise in time shortens.
        double const s = c2 ? step / std::max(r, 1.0) : step;
        // A frame's transient detection waits for the frames within its
        // look-ahead, the next one at least, and the stage after it for one more.
        double const transients = (std::max(1.0, std::ceil(L / s)) + 1) * s;
        // The shape-invariant analysis holds two steps of its own beyond
        // the voiced/unvoiced look-ahead, and one of the analysis.
        double const shapeHold = (std::trunc((v + 1) / step) + 2) * step + s;
        a = (inputSampleRate * maxLookahead + transients) * A + W / 2 + shapeHold * shape + 1;
    }
    double b = 0.0;
    if (st.synthesis) {
        // The synthesis interpolates its frames between two analysis frames
        // and so waits for the next one: an analysis hop of the input, which
        // a rise in time shortens. Below the input's pitch the hops of the
        // synthesis no longer fall on the analysis frames, and the frames
        // and the resampler's blocks each lose up to a synthesis step.
        double const hop = step / std::max(r, 1.0);
        double const drift = r < 1.0 ? 2 * synStep : 0.0;
        b = hop + (W / 2 + drift + 1) / r;
    }
    double const d = st.resampler ? (std::trunc((st.R + 1) / synStep) + 1) * synStep / r : 0.0;
    return static_cast<int>(std::trunc(a + b + d));
}

double Globals::stepShortening() const
{
    return transpositionFactor(true);
}

double Globals::stepLengthening() const
{
    return transpositionFactor(false);
}

double Globals::stretchShortening() const
{
    return 1.0 / std::min(range.lowestStretch, 1.0);
}

double Globals::stretchLengthening() const
{
    return std::max(range.highestStretch, 1.0);
}

void Globals::reserveForRange(RunRange const& wider)
{
    range.widen(wider);
    for (Module_Patch* patch : patches)
        for (auto& module : patch->mModules)
            module->reserveForRange();
    // A stretch above 1 gives out that many times a step's frames for each
    // analysis frame: those already analysed when it comes all at once.
    if (memoryOutput && !dataOutput && range.highestStretch > 1) {
        double const step = std::max(maxWindowSize[0], maxWindowSize[1]) / osControl.anaOversampling;
        outputBuffer.makeRoom(static_cast<std::int64_t>(std::ceil(2 * step * rangeShortening() * range.highestStretch)));
    }
}

bool Globals::inTime(bool highest) const
{
    // The automatic mode reads a fall faster in time and shifts a rise in
    // the frame; the frequency mode shifts both.
    int const mode = analyseur[0].transpositionMode;
    return mode == 0 || (mode == 1 && !highest);
}

double Globals::transpositionFactor(bool highest) const
{
    if (!inTime(highest))
        return 1.0;
    bool const given = !breakPointDesc[BP_TRANSPOSITION].empty() && !breakPointDesc[BP_TRANSPOSITION_NC].empty();
    auto plus = [](double a, double b) { return a + b; };
    double set = 0.0;
    if (given)
        set = highest ? breakPointDesc.readBPmaxval(BP_TRANSPOSITION, BP_TRANSPOSITION_NC, plus)
                      : breakPointDesc.readBPminval(BP_TRANSPOSITION, BP_TRANSPOSITION_NC, plus);
    return rangeFactor(highest, set);
}

double Globals::rangeShortening() const
{
    return inTime(true) ? rangeFactor(true, 0.0) : 1.0;
}

double Globals::rangeLengthening() const
{
    return inTime(false) ? rangeFactor(false, 0.0) : 1.0;
}

double Globals::rangeFactor(bool highest, double set) const
{
    ModulationParams const& mod = parametres.pitchModulation;
    double const depth = mod.minFreq > 0 ? mod.maxDepth : 0.0;
    if (highest) {
        double const top = std::max({set, parametres.resampleTargetRate, range.highestCents});
        return std::exp2(std::max(top + depth, 0.0) / 1200.0);
    }
    double const lowest = std::min({set, -parametres.resampleTargetRate, range.lowestCents});
    return std::exp2(std::max(depth - lowest, 0.0) / 1200.0);
}
