// Options of the transient detection ("-td_"): its threshold, given directly
// or as a confidence, the band it watches, its timing constants and level
// floors, the harmonic transient bands, the remix of the transients and the
// beat positions.

#include <cstring>
#include <limits>
#include <string>

#include "framework/Globals.h"
#include "grelm/ErrorFunctions.h"
#include "grelm/LangMessages.h"
#include "program/DecimalText.h"
#include "program/LeccmdErrors.h"
#include "program/OptionHandlers.h"
#include "program/OptionWalk.h"
#include "program/TrackOptions.h"

namespace {

// The value of the current option as a number; it is stored before it is checked.
double numberValue(OptionWalk& walk)
{
    // The option's own text names the value, so errors report the flag exactly as given.
    char const* const option = walk.arg();
    return decimalDouble(walk.take(option));
}

// Each option is paired with the analyser field it fills and the bounds handed to
// setRangedTrackField, together with numberValue as the reader.
RangedTrackField const kRangedFields[] = {
    {"-td_thresh", &ParametresAnalyseur::tdThreshFactor, 1, 10},
    {"-td_nument", &ParametresAnalyseur::tdBandEntries, 2, 44000},
    {"-td_durfac", &ParametresAnalyseur::tdDurationFactor, 0, 2},
    {"-td_act", &ParametresAnalyseur::tdActTime, 0, 20},
    {"-td_hoff", &ParametresAnalyseur::tdHoff, -20, 20},
    {"-td_his", &ParametresAnalyseur::tdHistTime, -1, 20},
    {"-td_minoff", &ParametresAnalyseur::tdMinOffset, 0, 100},
};

struct TextField {
    char const* option;
    std::string ParametresAnalyseur::*field;
};

// These values are kept as text, unparsed, in the first track.
TextField const kTextFields[] = {
    {"-td_mina", &ParametresAnalyseur::tdMinAmpLevel}, {"-td_minren", &ParametresAnalyseur::tdMinRelLevel},
    {"-td_ampfac", &ParametresAnalyseur::tdAmpFactor}, {"-td_relax", &ParametresAnalyseur::tdRelax},
    {"-td_relaxto", &ParametresAnalyseur::tdRelaxTo},
};

// The file name of a beat-position text, with up to three numbers after its commas.
void beatPositions(ParametresAnalyseur& track, std::string& text)
{
    // For "beats.txt,0.5,2,4": A is 0.5, B is 2, N is 4, and the text is cut back to "beats.txt".
    // Fields that are not given keep their earlier values; text without a comma is left unchanged.
    std::size_t const first = text.find(',');
    if (first == std::string::npos)
        return;
    char const* const fields = text.c_str() + first + 1;
    track.beatPosA = static_cast<float>(decimalDouble(fields));
    if (char const* const second = std::strchr(fields, ',')) {
        track.beatPosB = static_cast<float>(decimalDouble(second + 1));
        if (char const* const third = std::strchr(second + 1, ','))
            track.beatPosN = static_cast<float>(decimalInt(third + 1));
    }
    text.erase(first);
}

} // namespace

namespace options {

void tdRanged(OptionWalk& walk)
{
    setRangedTrackField(walk, kRangedFields, numberValue);
}

void tdText(OptionWalk& walk)
{
    char const* const option = walk.arg();
    // An option missing from the table consumes nothing and sets nothing.
    for (TextField const& t : kTextFields)
        if (std::strcmp(option, t.option) == 0) {
            track1(walk).*t.field = walk.take(option);
            return;
        }
}

void tdGauss(OptionWalk& walk)
{
    // The value is stored first and must lie strictly between 0 and 10.
    float const value = static_cast<float>(numberValue(walk));
    track1(walk).tdGaussThreshold = value;
    if (!(value > 0 && value < 10))
        throwRangeF("-td_G", 0, 10, value);
}

void tdConfidence(OptionWalk& walk)
{
    float const c = static_cast<float>(numberValue(walk));
    // The confidence is turned into a threshold as f_erfinv(c)·√2; for example, 0.95 gives about
    // 1.96. A range error reports the confidence bounds and value by mapping thresholds 0 and 10
    // back through f_erf.
    float const threshold = f_erfinv(c) * 1.4142135f;
    track1(walk).tdGaussThreshold = threshold;
    if (!(threshold > 0 && threshold < 10))
        throwRangeF("-td_conf", f_erf(0.0f), f_erf(7.0710678f), f_erf(threshold * 0.70710677f));
}

void tdBand(OptionWalk& walk)
{
    ParametresAnalyseur& track = track1(walk);
    char const* const value = walk.take("-td_band");
    // For "50,8000": the band is 50 to 8000. Without a comma the upper edge keeps its earlier
    // value. An upper edge of 0 or below skips the order check, but the lower edge must still lie
    // in 0 to 100000.
    track.tdBandLow = static_cast<float>(decimalDouble(value));
    if (char const* const comma = std::strchr(value, ','))
        track.tdBandHigh = static_cast<float>(decimalDouble(comma + 1));
    float const low = track.tdBandLow, high = track.tdBandHigh;
    if (!(low >= 0) || low > 100000 || (high > 0 && low > high)) {
        std::string text;
        CreateMessageString(text, LookupMessage("leccmd:parameter_tdband"), static_cast<double>(low),
                            static_cast<double>(high));
        throwParameter(text);
    }
}

void tdAlgorithm(OptionWalk& walk) { track1(walk).tdAlgorithm = decimalInt(walk.take("-td_int")); }

void tdEvalStrength(OptionWalk& walk)
{
    int const v = decimalInt(walk.take("-td_evstre"));
    track1(walk).tdEvalStrength = v;
    // The value must be 0 to 50, must not have bits 1 and 2 both set, and must not have bits 8 and
    // 16 both set. So 3 and 24 are refused and 9 is accepted.
    if (v < 0 || v > 50 || (v & 3) == 3 || (v & 24) == 24)
        throwRangeD(0, 50, "-td_evstre", v);
}

void tdEvalExponent(OptionWalk& walk) { track1(walk).tdEvalExponent = static_cast<float>(numberValue(walk)); }

void tdMaxKeep(OptionWalk& walk) { track1(walk).tdMaxKeepTime = numberValue(walk); }

void tdDeclick(OptionWalk& walk) { track1(walk).tdClickLength = static_cast<float>(numberValue(walk)); }

void tdHarmonicBands(OptionWalk& walk)
{
    ParametresAnalyseur& t = track1(walk);
    char const* field = walk.take("-td_harmbd");
    // For "10,2,5,1,0.5,3": 10 partials, bandwidth 2, threshold 5, criterion 1, coverage 0.5,
    // integration 3. The null slot marks the integer criterion. Fields after the last one given
    // keep their values.
    t.harmPartials = decimalInt(field);
    float* const numbers[] = {&t.harmBandwidthFactor, &t.harmThreshFactor, nullptr, &t.harmCoverLimit,
                              &t.harmIntegration};
    for (float* target : numbers) {
        field = std::strchr(field, ',');
        if (!field)
            break;
        ++field;
        if (target)
            *target = static_cast<float>(decimalDouble(field));
        else
            t.harmCoverCriterion = decimalInt(field);
    }
    if (t.harmPartials < 0 || t.harmPartials > 100)
        throwRangeD(0, 100, " -td_harmbd::1 ", t.harmPartials);
    checkClosed(" td_harmbd:2 bwfac", 0, 10, t.harmBandwidthFactor);
    // The threshold must be at most 20 and must not lie strictly between 0 and 1, so 0 and
    // negative values pass but 0.5 does not.
    if (!(t.harmThreshFactor <= 20) || (t.harmThreshFactor > 0 && t.harmThreshFactor < 1))
        throwRangeF(" -td_harmbd:3 thresh ", -1, 20, t.harmThreshFactor);
    if (t.harmCoverCriterion >= 2)
        throwRangeD(0, 1, " -td_harmbd:4 criterion ", t.harmCoverCriterion);
    if (!(t.harmCoverLimit >= 0 && t.harmCoverLimit < 1))
        throwRangeF(" -td_harmbd:5 coverage ", 0, 1, t.harmCoverLimit);
    if (!(t.harmIntegration >= 0))
        throwRangeF(" -td_harmbd:6 integration ", 0, std::numeric_limits<double>::infinity(), t.harmIntegration);
}

void tdBeatPositions(OptionWalk& walk)
{
    ParametresAnalyseur* const tracks = walk.globals.analyseur;
    std::string& first = tracks[0].beatPosFile;
    first = walk.take("-td_beatpos");
    // Text after "::" belongs to the second track and is split off before the first track is
    // parsed. For "a.txt,1::b.txt,2", each track then reads only its own commas.
    std::size_t const split = first.find("::");
    if (split != std::string::npos) {
        tracks[1].beatPosFile = first.substr(split + 2);
        first.erase(split);
        beatPositions(tracks[1], tracks[1].beatPosFile);
    }
    beatPositions(tracks[0], first);
}

void tdKsc(OptionWalk& walk) { track1(walk).tdKsc = decimalInt(walk.take("-td_ksc")) != 0; }

void tdForceRelax(OptionWalk& walk) { track1(walk).tdForceRelax = true; }

void tdNoSync(OptionWalk& walk) { track1(walk).tdNoSync = true; }

void tdPreset(OptionWalk& walk)
{
    ParametresAnalyseur& t = track1(walk);
    // The preset resets the algorithm and hoff to 0 and sets pdMinMax to 1.5; later options can
    // still change them.
    t.tdAlgorithm = 0;
    t.tdHoff = 0;
    t.pdMinMax = 1.5f;
}

} // namespace options
