// The largest delay between a built run's input and output: the analysis
// window with its transient and voiced/unvoiced look-ahead, the synthesis
// window and the resampler's filter, the last two on the transposed axis;
// and how far the run's transposition range can shorten the analysis step.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "framework/DelaySource.h"
#include "framework/Globals.h"
#include "framework/Module_Patch.h"
#include "grelm/QVXError.h"

namespace {

DelaySource const& delaySource(Module* module, char const* kind)
{
    auto const* source = dynamic_cast<DelaySource const*>(module);
    if (!source)
        throw qvx_2_99_94::InternalError(std::string("Globals::getMaxDelay: stage not built yet: ") + kind, -1);
    return *source;
}

} // namespace

int Globals::getMaxDelay(double cents)
{
    int const mode = analyseur[0].transpositionMode;
    if (mode != 0)
        cents = std::min(cents, 1.0);
    double const r = std::pow(2.0, cents / 1200.0);
    double const shape = parametres.shapeInvariance > 0 ? 1.0 : 0.0;
    double const W = std::max(maxWindowSize[0], maxWindowSize[1]);
    double const step = W / osControl.anaOversampling;
    double const s = parametres.synthesisSubdivision == 0 ? 1.0 : parametres.synthesisSubdivision;
    double const synStep = step / s;
    if (patches.empty())
        return 0;

    bool analysis = false, synthesis = false, resampler = false;
    double A = 0.0, D = 0.0, v = 0.0, R = 0.0;
    for (Module_Patch* patch : patches) {
        for (auto const& handle : patch->mModules) {
            Module* module = handle.get();
            if (module->mType == 0x100) {
                DelaySource::AnalysisDelay const info = delaySource(module, "analysis").analysisDelay();
                analysis = true;
                A = info.preservesTransients ? 1.0 : 0.0;
                D = info.preservesTransients ? info.lookahead : 0.0;
                v = 0.0;
                std::string const& text = canal[0].vufText;
                if (!text.empty() && info.estimatesVuf) {
                    char* end = nullptr;
                    double const x = std::strtod(text.c_str(), &end);
                    v = (end && *end == '\0' && end != text.c_str()) ? std::fabs(x) * W * 0.125 : W / 2;
                }
            } else if (module->mType == 0x400) {
                synthesis = true;
            } else if (module->mType == 0x500) {
                resampler = true;
                R = delaySource(module, "Module_Resampler").filterHalfLength() + 1;
            }
        }
        if (analysis || synthesis || resampler)
            break;
    }
    bool const c2 = resampler && mode != 2;
    double a = 0.0;
    if (analysis) {
        double L = D * inputSampleRate * W;
        L = L > step ? L + step : (c2 ? std::max(step, 2 * L) : step);
        a = (inputSampleRate * maxLookahead + L) * A + W / 2 + (std::trunc((v + 1) / step) + 1) * shape * step + 1;
    }
    double const b = synthesis ? (W / 2 + synStep + 1) / (c2 ? r : 1.0) : 0.0;
    double const d = resampler ? (std::trunc((R + 1) / synStep) + 1) * synStep / (c2 ? r : 1.0) : 0.0;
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

double Globals::transpositionFactor(bool highest) const
{
    if (analyseur[0].transpositionMode != 0)
        return 1.0;
    ModulationParams const& mod = parametres.pitchModulation;
    double const depth = mod.minFreq > 0 ? mod.maxDepth : 0.0;
    bool const given = !breakPointDesc[BP_TRANSPOSITION].empty() && !breakPointDesc[BP_TRANSPOSITION_NC].empty();
    auto plus = [](double a, double b) { return a + b; };
    if (highest) {
        double const set = given ? breakPointDesc.readBPmaxval(BP_TRANSPOSITION, BP_TRANSPOSITION_NC, plus) : 0.0;
        return std::exp2(std::max(std::max(set, parametres.resampleTargetRate) + depth, 0.0) / 1200.0);
    }
    double const set = given ? breakPointDesc.readBPminval(BP_TRANSPOSITION, BP_TRANSPOSITION_NC, plus) : 0.0;
    return std::exp2(std::max(depth - std::min(set, -parametres.resampleTargetRate), 0.0) / 1200.0);
}
