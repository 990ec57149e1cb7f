/*
 * Parses the "-vu_remix" text into a sinusoid handler, a noise handler and two limits, and prints
 * the report lines for those settings, for a single parameter handler and for a list of channels.
 * readVoicedRemix splits the text at its first two commas: the part before the first feeds sinMix,
 * the part between the commas feeds noiseMix, and the character after the second comma picks the V
 * or F limit. The print functions read the handler fields directly and send each line through
 * ComplexParamMess, using a catalogue text from LookupMessage.
 */
#include "analysis/VoicedRemix.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "grelm/LangMessages.h"

namespace {

// Stores the text on the handler before it is initialised; constantFallback picks init_from_local
// over init_nosc_from_local, and both are given 1.0 as their last argument.
void initHandler(ParameterHandler<false>& h, std::string const& text, grelm::Container::GrelmVectorDC<double>& slots,
                 int channel, bool constantFallback)
{
    h.mText = text;
    if (constantFallback)
        h.init_from_local(slots, channel, 1.0f);
    else
        h.init_nosc_from_local(slots, channel, 1.0f);
}

} // namespace

void readVoicedRemix(std::string const& text, grelm::Container::GrelmVectorDC<double>& slots, int channel,
                     ParameterHandler<false>& sinMix, ParameterHandler<false>& noiseMix, bool& belowVuf,
                     float& belowHarmonic)
{
    // With no comma, substr(0, npos) takes the whole text. Example "0.5,0.8,F3": first is 3 so
    // sinMix gets "0.5"; second is 7 so noiseMix gets substr(4, 3) = "0.8"; 'F' is at index 8, and
    // atof reads from index 9, which gives 3.
    std::size_t const first = text.find(',');
    initHandler(sinMix, text.substr(0, first), slots, channel, false);
    // An invalid sinusoid part ends parsing here, so noiseMix is not initialised and belowVuf and
    // belowHarmonic keep their values.
    if (!sinMix.mValid)
        return;
    if (first == std::string::npos) {
        // Text without a comma gives the noise handler empty text with the constant fallback.
        initHandler(noiseMix, "", slots, channel, true);
        return;
    }
    std::size_t const second = text.find(',', first + 1);
    // When there is no second comma, a length of npos takes the rest of the text.
    initHandler(noiseMix, text.substr(first + 1, second == std::string::npos ? second : second - first - 1), slots,
                channel, true);
    if (second == std::string::npos || second + 1 >= text.size())
        return;
    // Any character other than V or F is ignored. After F, atof gives 0 for text that is not a
    // number, and printVoicedRemix then reports the limit as off.
    char const mode = text[second + 1];
    if (mode == 'V')
        belowVuf = true;
    else if (mode == 'F')
        belowHarmonic = static_cast<float>(std::atof(text.c_str() + second + 2));
}

char const* onOffText(bool on) { return LookupMessage(on ? "general:on" : "general:off"); }

void printParameterHandler(char const* key, char const* key2, ParameterHandler<false> const& h)
{
    // A handler with no slot and at most one time point is printed as one value: its first value
    // if it has any, otherwise mConstant.
    if (h.mSlot < 0 && h.mTimes.size() <= 1) {
        ComplexParamMess(LookupMessage(key), static_cast<double>(h.mValues.size() ? h.mValues[0] : h.mConstant));
        return;
    }
    // lo starts at +inf and hi at -inf, so the first value sets both; a handler with no values is
    // printed with the range -inf to +inf.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int i = 0; i < h.mValues.size(); ++i) {
        lo = std::min(lo, static_cast<double>(h.mValues[i]));
        hi = std::max(hi, static_cast<double>(h.mValues[i]));
    }
    if (h.mValues.size() == 0) {
        lo = -std::numeric_limits<double>::infinity();
        hi = std::numeric_limits<double>::infinity();
    }
    ComplexParamMess(LookupMessage(key2), lo, hi);
}

void printVoicedRemix(ParameterHandler<false> const& sinMix, ParameterHandler<false> const& noiseMix, bool belowVuf,
                      float belowHarmonic, bool useResidual, int slopeCount, double maxSlope)
{
    printParameterHandler("analyse-fft:vu_sinmix", "analyse-fft:vu_sinmix2", sinMix);
    printParameterHandler("analyse-fft:vu_noimix", "analyse-fft:vu_noimix2", noiseMix);
    ComplexParamMess(LookupMessage("analyse-fft:vu_mix_below_vuf"), onOffText(belowVuf));
    // A nonzero limit prints as on with two decimals, so 3 gives "(n=3.00)".
    if (belowHarmonic != 0.0f) {
        char n[32];
        std::snprintf(n, sizeof n, "(n=%.2f)", belowHarmonic);
        ComplexParamMess(LookupMessage("analyse-fft:vu_mix_below_nf0"), onOffText(true), n);
    } else {
        ComplexParamMess(LookupMessage("analyse-fft:vu_mix_below_nf0"), onOffText(false), "");
    }
    ComplexParamMess(LookupMessage("analyse-fft:vu_mix_use_residual"), onOffText(useResidual));
    // The slope count and maximum slope are printed only when the residual is used.
    if (useResidual) {
        ComplexParamMess(LookupMessage("analyse-fft:vu_peaksl_num_slopes"), slopeCount);
        ComplexParamMess(LookupMessage("analyse-fft:vu_peaksl_max_slope"), maxSlope);
    }
}

void printIcpsChannels(grelm::Container::GrelmVectorDC<int> const& channels)
{
    std::string list;
    for (int i = 0; i < channels.size(); ++i) {
        char item[32];
        // The first item gets a leading space and each later one a ", ", so channels {1, 3} print
        // as " 1, 3".
        std::snprintf(item, sizeof item, i == 0 ? " %d" : ", %d", channels[i]);
        list += item;
    }
    ComplexParamMess(LookupMessage("analyse-fft:icps_chan"), list.c_str());
}
