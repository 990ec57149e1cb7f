// Options of the voiced/unvoiced frequency (its estimation, the remix of
// sinusoidal and noise parts, the demodulation, a gain for chosen partials)
// and of the phase randomisation of the resynthesis.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "program/DecimalText.h"
#include "program/LeccmdErrors.h"
#include "program/LeccmdText.h"
#include "program/OptionHandlers.h"
#include "program/OptionWalk.h"
#include "program/TrackOptions.h"

namespace {

// A partial range longer than this is refused: the list would be allocated whole.
constexpr long kMaxPartialRange = 65536;
// 2^30 is the largest power of two an int holds.
constexpr int kMaxPeakPowerExponent = 30;

// The next argument when it is a plain number text; anything else counts as missing.
char const* takeNumberText(OptionWalk& walk)
{
    // The next argument is only peeked, so a refused value is not consumed. A null peek, meaning
    // no argument is left, is also reported as missing.
    char const* const option = walk.arg();
    char const* const value = walk.peek();
    if (!value || !isNumberText(value))
        throwMissing(option);
    walk.skip();
    return value;
}

// Its signature fits the readNumber parameter of setRangedTrackField.
double checkedNumber(OptionWalk& walk) { return decimalDouble(takeNumberText(walk)); }

// Each row names an option, the float field of the first track it sets and its closed range;
// "-vu_rth 1.5" is stored and then refused because it is above 1.
RangedTrackField const kRangedFields[] = {
    {"-vu_nument", &ParametresAnalyseur::vuBandCount, 2, 44000},
    {"-vu_rth", &ParametresAnalyseur::vuRatioThreshold, 0, 1},
    {"-vu_fac", &ParametresAnalyseur::vuFactor, 0, 40000},
};

[[noreturn]] void badPartialRange() { throwParameter("-vu_repset::range specification error"); }

// Reads the number at p; zero and below are refused, so "0:3" fails at its first number.
int partialNumber(char const* text)
{
    int const n = decimalInt(text);
    if (n < 1)
        throwParameter("-vu_repset:: partial numbers need to be >=1");
    return n;
}

} // namespace

namespace options {

void vufText(OptionWalk& walk)
{
    char const* const option = walk.arg();
    // A capital 'V' as the second character of the option selects channel 0; any other option
    // routed here selects channel 1.
    walk.globals.canal[option[1] == 'V' ? 0 : 1].vufText = walk.take(option);
}

void vuRanged(OptionWalk& walk)
{
    setRangedTrackField(walk, kRangedFields, checkedNumber);
}

void vuFrequencies(OptionWalk& walk)
{
    ParametresAnalyseur& t = track1(walk);
    char const* const value = takeNumberText(walk);
    t.vuRthFreqLow = static_cast<float>(decimalDouble(value));
    if (char const* const comma = std::strchr(value, ','))
        t.vuRthFreqHigh = static_cast<float>(decimalDouble(comma + 1));
    // When the high bound is not at least about 1% above the low one, it is raised to 1.01 times
    // the larger of the two. Low 3000 and high 3000 give 0.99 * 3000 = 2970 < 3000, so high
    // becomes 3030; low 5000 and high 2000 give 5050.
    double const low = t.vuRthFreqLow, high = t.vuRthFreqHigh;
    if (0.99 * high < low)
        t.vuRthFreqHigh = static_cast<float>(1.01 * std::max(low, high));
}

void vuErrorLevel(OptionWalk& walk) { track1(walk).vuNoiseErrLevel = walk.take("-vu_errlev"); }

void vuF0Limit(OptionWalk& walk)
{
    ParametresAnalyseur& t = track1(walk);
    // The text is split at its first comma. Without a comma, substr(0, npos) is the whole text and
    // vuLowSinPartLimit keeps its value.
    std::string const value = takeNumberText(walk);
    std::size_t const comma = value.find(',');
    t.vuSinPartForce = value.substr(0, comma);
    if (comma != std::string::npos)
        t.vuLowSinPartLimit = value.substr(comma + 1);
}

void vuDemodulation(OptionWalk& walk)
{
    int const value = decimalInt(takeNumberText(walk));
    // The value is stored before the checks. Only 0-11 with the bit of value 4 clear pass: 0-3 and
    // 8-11 are accepted, while 6 is refused by the bit test.
    track1(walk).vuDemod = value;
    if (value < 0 || value > 11)
        throwRangeD(0, 11, "-vu_dem", value);
    if (value & 4) {
        char text[96];
        std::snprintf(text, sizeof text, "invalid parameter bit %d set in %s %d\n", 4, "-vu_dem", value);
        throwParameter(text);
    }
}

void vuRemix(OptionWalk& walk) { track1(walk).vuRemix = walk.take("-vu_remix"); }

void vuResidual(OptionWalk& walk) { track1(walk).vuRemixResidual = decimalInt(walk.take("-vu_res")) != 0; }

// Reads "a/b/c", where each field may be left out. A leading '/' skips a, and "//" skips b. c is
// an exponent clamped at 0 from below and refused above 30. For example, "3/0.5/4" gives 3 slopes,
// a maximum slope of 0.5 and the power 16, while "//2" sets only the power, to 4.
void vuPeakSlopes(OptionWalk& walk)
{
    ParametresAnalyseur& t = track1(walk);
    char const* const value = walk.take("-vu_peakst");
    if (value[0] != '/')
        t.vuPeakSlopes = decimalInt(value);
    char const* slash = std::strchr(value, '/');
    if (!slash)
        return;
    if (slash[1] != '/')
        t.vuPeakMaxSlope = decimalDouble(slash + 1);
    slash = std::strchr(slash + 1, '/');
    if (!slash)
        return;
    int const n = std::max(decimalInt(slash + 1), 0);
    if (n > kMaxPeakPowerExponent)
        throwRangeD(0, kMaxPeakPowerExponent, "-vu_peakst", n);
    t.vuPeakPowerOfTwo = 1 << n;
}

void vuRepGain(OptionWalk& walk)
{
    ParametresAnalyseur& t = track1(walk);
    // The number is in decibels and is turned into an amplitude factor: 6 dB gives 10^0.3, about
    // 1.995. Only a factor above 1, that is a positive dB value, sets vuRepGiven; zero or negative
    // dB does not clear it.
    double const gain = std::pow(10.0, 0.05 * checkedNumber(walk));
    t.vuRepGain = static_cast<float>(gain);
    if (t.vuRepGain > 1)
        t.vuRepGiven = true;
}

// Reads partial numbers and "n:m" ranges separated by any non-digit characters; "1,3:5" gives 1,
// 3, 4, 5. The list is cleared first, so the last "-vu_repset" wins. A minus sign is skipped like
// any separator, so "-2" gives 2.
void vuRepSet(OptionWalk& walk)
{
    ParametresAnalyseur& t = track1(walk);
    char const* p = walk.take("-vu_repset");
    t.vuRepSet.clear();
    while (*p) {
        if (!leccmd_text::isDigit(*p)) {
            ++p;
            continue;
        }
        int const n = partialNumber(p);
        while (leccmd_text::isDigit(*p))
            ++p;
        if (*p != ':') {
            t.vuRepSet.push_back(static_cast<float>(n));
            continue;
        }
        ++p;
        // A colon must be followed by a digit, so "3:" and "3:x" are refused.
        if (!leccmd_text::isDigit(*p))
            badPartialRange();
        int const m = partialNumber(p);
        // A reversed or huge range would size the list from a negative or enormous count.
        if (m < n || static_cast<long>(m) - n + 1 > kMaxPartialRange)
            badPartialRange();
        // Counted in long: a range ending at the largest int would overflow the step past it.
        for (long k = n; k <= m; ++k)
            t.vuRepSet.push_back(static_cast<float>(k));
        while (leccmd_text::isDigit(*p))
            ++p;
    }
    // Only a list that is not empty sets vuRepGiven; an empty one does not clear it.
    if (t.vuRepSet.size() > 0)
        t.vuRepGiven = true;
}

void rndStartValue(OptionWalk& walk)
{
    walk.globals.parametres.rndStartValue = static_cast<float>(checkedNumber(walk));
}

void rndMaxFrequency(OptionWalk& walk)
{
    // The value is given in kHz and stored in Hz: 5 becomes 5000.
    walk.globals.parametres.rndMaxFreq = static_cast<float>(checkedNumber(walk) * 1000);
}

void rndNormalisedFrequency(OptionWalk& walk)
{
    double const value = checkedNumber(walk);
    ComplexWarning("%s\n", "interpretation of -rnd_nfbp flag has been changed. Normalized frequency reference is now "
                           "22kHz.  -rnd_nfbp will soon be removed, use -rnd_ff and specify maximum randomization "
                           "frequency in kHz");
    // The value is relative to 22050 Hz, so 0.5 becomes 11025. The warning is printed each time
    // this option appears.
    walk.globals.parametres.rndMaxFreq = static_cast<float>(value * 22050);
}

void rndSin(OptionWalk& walk) { walk.globals.parametres.rndSin = static_cast<float>(decimalDouble(walk.take("-rnd_sin"))); }

void rndVoi(OptionWalk& walk) { walk.globals.parametres.rndVoi = static_cast<float>(decimalDouble(walk.take("-rnd_voi"))); }

void rndVufKe(OptionWalk& walk)
{
    Parametres& p = walk.globals.parametres;
    // Any nonzero integer means true. rndVufKeGiven records that the option was given, even when
    // it sets false.
    p.rndVufKe = decimalInt(takeNumberText(walk)) != 0;
    p.rndVufKeGiven = true;
}

// These flag options consume no value.
void rndForce(OptionWalk& walk) { walk.globals.parametres.rndForce = true; }

void rndCalcPoly(OptionWalk& walk) { walk.globals.parametres.rndCalcPoly = true; }

} // namespace options
