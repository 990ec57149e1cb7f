// Options that transpose the sound and tie the transposition to the time scale.

#include <cstring>
#include <limits>
#include <string>

#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "program/DecimalText.h"
#include "program/LeccmdErrors.h"
#include "program/OptionHandlers.h"
#include "program/OptionWalk.h"
#include "program/leccmd.h"

namespace {

// Shared by the modulation and voice options: marks a transposition as given, and asks for
// resampling and a time modification.
void setTranspositionFlags(Globals& g)
{
    g.parametres.transpositionGiven = true;
    g.resample = true;
    g.parametres.timeModification = true;
}

// Formats the catalogue text "leccmd:mdl-invalid" with the option name and throws it as a
// parameter error; it never returns.
[[noreturn]] void invalidModulation(char const* option)
{
    std::string text;
    CreateMessageString(text, LookupMessage("leccmd:mdl-invalid"), option);
    throwParameter(text);
}

// f1[-f2],d1[-d2][,p]: a fixed or random frequency and depth, with the
// period at which random values are drawn again.
void parseModulation(ModulationParams& m, char const* text, char const* option)
{
    // The leading number is the lowest frequency, for example 5 in "5-7,0.5-1,2"; the negated test
    // also refuses NaN.
    m.minFreq = decimalDouble(text);
    if (!(m.minFreq > 0))
        invalidModulation(option);
    // The first comma ends the frequency part; without it the depth is missing and the
    // "leccmd:mdl-noamp" error is thrown.
    char const* const comma = std::strchr(text, ',');
    if (!comma) {
        std::string message;
        CreateMessageString(message, LookupMessage("leccmd:mdl-noamp"), option);
        throwParameter(message);
    }
    // The search is bounded to the frequency part, so a '-' in the depth part is not read as a
    // frequency range.
    char const* const freqMinus = static_cast<char const*>(std::memchr(text, '-', comma - text));
    char const* depthMinus;
    if (freqMinus) {
        m.maxFreq = decimalDouble(freqMinus + 1);
        if (!(m.maxFreq >= m.minFreq))
            invalidModulation(option);
        depthMinus = std::strchr(comma + 1, '-');
    } else {
        m.maxFreq = m.minFreq;
        // No '-' lies before the comma here, so the first '-' in the whole text is the one in the
        // depth part, if there is one.
        depthMinus = std::strchr(text, '-');
    }
    m.minDepth = decimalDouble(comma + 1);
    if (!(m.minDepth > 0))
        invalidModulation(option);
    if (depthMinus) {
        m.maxDepth = decimalDouble(depthMinus + 1);
        if (!(m.maxDepth >= m.minDepth))
            invalidModulation(option);
    } else {
        m.maxDepth = m.minDepth;
    }
    char const* const period = std::strchr(comma + 1, ',');
    // The redraw period is read only when the frequency or the depth is a range; a fixed
    // modulation leaves redrawPeriod as it was. In "5-7,0.5-1,2" both are ranges and the period
    // becomes 2.
    if ((m.maxFreq > m.minFreq || m.maxDepth > m.minDepth) && period) {
        double const p = decimalDouble(period + 1);
        if (!(p > 0))
            invalidModulation(option);
        m.redrawPeriod = p;
    }
}

} // namespace

namespace options {

// The option name picks the letter passed to fileornumber: "-trans" gives 'H' with a time
// modification, "-transnc" gives 'h' without one and is recorded in the walk state, "-transke"
// gives 'k', and any other name routed here gives 'e'. Both 'k' and 'e' mark an envelope
// transposition with a time modification. Every form asks for resampling.
void transposition(OptionWalk& walk)
{
    Globals& g = walk.globals;
    char const* const option = walk.arg();
    char const* const value = walk.take(option);
    g.resample = true;
    if (std::strcmp(option, "-trans") == 0) {
        g.parametres.timeModification = true;
        fileornumber(value, 'H', &g);
    } else if (std::strcmp(option, "-transnc") == 0) {
        fileornumber(value, 'h', &g);
        walk.state.transncGiven = true;
    } else {
        g.envTranspositionGiven = true;
        g.parametres.timeModification = true;
        fileornumber(value, std::strcmp(option, "-transke") == 0 ? 'k' : 'e', &g);
    }
}

void transmo(OptionWalk& walk)
{
    // Only 0 and 2 are kept; any other integer becomes mode 1, so "-transmo 5" gives 1.
    int const mode = decimalInt(walk.take("-transmo"));
    walk.state.transpositionMode = mode == 0 || mode == 2 ? mode : 1;
}

void modulation(OptionWalk& walk)
{
    Globals& g = walk.globals;
    char const* const option = walk.arg();
    char const* const text = walk.take(option);
    setTranspositionFlags(g);
    // Only "-trmdlp" fills the pitch modulation; every other option routed here fills the envelope
    // modulation.
    bool const pitch = std::strcmp(option, "-trmdlp") == 0;
    parseModulation(pitch ? g.parametres.pitchModulation : g.parametres.envelopeModulation, text, option);
}

// "-age", "-male", "-female": moves the envelope transposition against the
// total one, which stays as it was once the two are summed after the walk.
void voice(OptionWalk& walk)
{
    Globals& g = walk.globals;
    char const* const option = walk.arg();
    char const* const text = walk.take(option);
    char const* end = nullptr;
    double const value = decimalDouble(text, &end);
    // An end pointer still at the start means no number could be read.
    if (end == text)
        throwMissing(option, kCheckparPlace);
    bool const age = std::strcmp(option, "-age") == 0;
    // Only "-age" may be negative; a negative "-male" or "-female" is refused.
    if (!age && value < 0) {
        std::string message;
        CreateMessageString(message, LookupMessage("leccmd:badtransenv"), option);
        throwParameter(message, kCheckparPlace);
    }
    // Zero returns before any flag is set, so "-male 0" leaves the run untouched.
    if (value == 0)
        return;
    setTranspositionFlags(g);
    // "-female 1" gives 12, and "-male 2" gives -24. That value is added to BP_TRANSPOSITION and
    // taken from BP_TRANSPOSITION_KE, so the sum of the two stays the same.
    double const cents = value * (std::strcmp(option, "-female") == 0 ? 12.0 : -12.0);
    BreakPointDesc& desc = g.breakPointDesc;
    // The scratch function is cleared first so that points from an earlier use do not enter the
    // sums; it holds a single break point at time 0.
    desc.mTmpBPF.clear();
    desc.mTmpBPF.push_back(0.0, cents);
    desc[BP_TRANSPOSITION] += desc.mTmpBPF;
    desc[BP_TRANSPOSITION_KE] -= desc.mTmpBPF;
}

void trFilt(OptionWalk& walk)
{
    walk.globals.analyseur[0].transpositionFilter = static_cast<float>(decimalDouble(walk.take("-tr_filt")));
}

void trVure(OptionWalk& walk)
{
    ParametresAnalyseur& track = walk.globals.analyseur[0];
    char const* const value = walk.take("-tr_vure");
    // An optional second number after a comma goes to trVure2; without a comma trVure2 keeps its
    // value.
    track.trVure = static_cast<float>(decimalDouble(value));
    if (char const* comma = std::strchr(value, ','))
        track.trVure2 = static_cast<float>(decimalDouble(comma + 1));
}

void pdMinmax(OptionWalk& walk)
{
    char const* const value = walk.take("-pd_minmax");
    // A value that is not a number text counts as missing.
    if (!isNumberText(value))
        throwMissing("-pd_minmax");
    float const v = static_cast<float>(decimalDouble(value));
    // The value is stored before the range check, and anything below 1 is refused; there is no
    // upper bound.
    walk.globals.analyseur[0].pdMinMax = v;
    if (v < 1)
        throwRangeF("-pd_minmax", 1, std::numeric_limits<double>::infinity(), v);
}

} // namespace options
