// Options that tune cross synthesis, phase synchronisation, shape invariance
// and the synthesis step.

#include <cstring>
#include <limits>
#include <string>

#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "program/DecimalText.h"
#include "program/LeccmdErrors.h"
#include "program/LeccmdText.h"
#include "program/OptionHandlers.h"
#include "program/OptionWalk.h"
#include "program/TrackOptions.h"

using namespace leccmd_text;

namespace {

// A float option whose stored value must lie in [lower, upper].
float boundedFloat(OptionWalk& walk, char const* option, double lower, double upper)
{
    // The value is converted to float before it is checked, so the bound applies to the stored
    // value.
    float const value = static_cast<float>(decimalDouble(walk.take(option)));
    checkClosed(option, lower, upper, value);
    return value;
}

} // namespace

namespace options {

void crossExp(OptionWalk& walk) { walk.globals.parametres.crossExponent = walk.take("-cross_exp"); }

void crossPs(OptionWalk& walk)
{
    // The option's own text names the value in a range error.
    walk.globals.parametres.crossPhaseSync = boundedFloat(walk, walk.arg(), 0.0, 0.5);
}

void psFac(OptionWalk& walk) { walk.globals.analyseur[0].phaseSyncFactor = boundedFloat(walk, "-ps_fac", 0.0, 0.9); }

void icps(OptionWalk& walk)
{
    Parametres& p = walk.globals.parametres;
    char const* const value = walk.peek();
    // With no value, or one not starting with a digit, the maximum frequency defaults to 1200 and
    // nothing is consumed.
    if (!value || !isDigit(value[0])) {
        p.icpsMaxFreq = 1200.0;
        return;
    }
    walk.skip();
    p.icpsMaxFreq = decimalDouble(value);
    if (p.icpsMaxFreq > 10000)
        throwRangeF("-icps", 0, 10000, p.icpsMaxFreq);
    // For "3000,2,5": the maximum frequency is 3000 and channels 2 and 5 are appended, then stored
    // as 1 and 4. Repeated options add to the same list.
    int const first = p.icpsChannelList.size();
    for (char const* comma = std::strchr(value, ','); comma; comma = std::strchr(comma + 1, ',')) {
        int const channel = decimalInt(comma + 1);
        p.icpsChannelList.push_back(channel);
        // The pointer and count are refreshed after every append, because push_back may move the
        // storage.
        p.icpsChannels = p.icpsChannelList.data();
        p.icpsChannelCount = p.icpsChannelList.size();
        // A channel of zero or below is refused only after it has been appended.
        if (channel <= 0) {
            std::string text;
            CreateMessageString(text, LookupMessage("leccmd:parameterrangei"), 1, 10000, "-icps channel list",
                                channel);
            throwParameter(text);
        }
    }
    // Only the entries of this option are made 0-based; earlier ones already are.
    for (int k = first; k < p.icpsChannelList.size(); ++k)
        p.icpsChannelList[k] -= 1;
}

void shape(OptionWalk& walk)
{
    int const n = decimalInt(walk.take("-shape"));
    walk.globals.parametres.shapeInvariance = n;
    // Values up to 2, negatives included, are stored without a further check.
    if (n <= 2)
        return;
    // Above 2^30 no larger power of two fits the type: such values are refused.
    bool const powerOfTwo = n <= (1 << 30) && (n & (n - 1)) == 0;
    if (!powerOfTwo) {
        std::string text;
        CreateMessageString(text, LookupMessage("leccmd:parametershape"), n);
        throwParameter(text);
    }
}

void shOvmod(OptionWalk& walk)
{
    int const mode = decimalInt(walk.take("-sh_ovmod"));
    // The mode is stored before it is checked against 0 to 2.
    walk.globals.parametres.shapeOverlapMode = mode;
    if (mode < 0 || mode > 2) {
        std::string text;
        CreateMessageString(text, LookupMessage("leccmd:parameterrange"), 0, 2, "-sh_ovmod", mode);
        throwParameter(text);
    }
}

void shIntth(OptionWalk& walk)
{
    walk.globals.parametres.shapeIntThreshold = static_cast<float>(decimalDouble(walk.take("-sh_intth")));
}

void shAmpsumth(OptionWalk& walk)
{
    walk.globals.parametres.shapeAmpSumThreshold = boundedFloat(walk, "-sh_ampsumth", 0.0, 1.0);
}

void shRand(OptionWalk& walk) { walk.globals.parametres.shapeRandom = walk.take("-sh_rand"); }

void forceOrigPhases(OptionWalk& walk) { walk.globals.parametres.forceOrigPhases = true; }

void keepUV(OptionWalk& walk)
{
    ParametresAnalyseur& track = walk.globals.analyseur[0];
    char const* const letters = walk.takeNonOption("-keepUV");
    // Every character must be T or D in either case; any other character, or none at all, is
    // treated like a missing value.
    for (char const* c = letters; *c; ++c) {
        if (*c == 'T' || *c == 't')
            track.keepUvT = true;
        else if (*c == 'D' || *c == 'd')
            track.keepUvD = true;
        else
            throwMissing("-keepUV");
    }
}

void syntr(OptionWalk& walk) { walk.globals.analyseur[0].synTransposition = true; }

void synsub(OptionWalk& walk)
{
    int const n = decimalInt(walk.take("-synsub"));
    // The value is stored before the 0 to 100 check.
    walk.globals.parametres.synthesisSubdivision = n;
    if (n < 0 || n > 100)
        throwRangeD(0, 100, "-synsub", n);
}

void filterFreqLimFac(OptionWalk& walk)
{
    float const value = static_cast<float>(decimalDouble(walk.take("-filterFreqLimFac")));
    walk.globals.mMaxFreqDevFac_In_filterFreqLim = value;
    // Only values below -2 are refused.
    if (value < -2)
        throwRangeF("-filterFreqLimFac", -1, 1e10, value);
}

void tirel(OptionWalk& walk) { walk.globals.outputParams[0].tirelText = walk.take("-tirel"); }

} // namespace options
