// Options that choose what each analysis track computes and how the signal
// is cut into frames.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "framework/Globals.h"
#include "grelm/CodeNames.h"
#include "grelm/LangMessages.h"
#include "program/DecimalText.h"
#include "program/LeccmdErrors.h"
#include "program/LeccmdText.h"
#include "program/OptionHandlers.h"
#include "program/OptionWalk.h"
#include "program/leccmd.h"

using namespace leccmd_text;

namespace {

// The character after the dash picks the track: lower case gives track 1 and upper case gives
// track 0.
int trackOf(OptionWalk const& walk) { return walk.arg()[1] >= 'a' ? 1 : 0; }

// Builds the message with the 1-based track number and throws, so it never returns.
[[noreturn]] void invalidKind(std::string const& kind, int track)
{
    std::string text;
    CreateMessageString(text, "Invalid analysis method <%s> selected for analysis in track %d\n", kind.c_str(),
                        track + 1);
    throwParameter(text);
}

// The output a kind implies when no output kind was chosen with "-O".
void outputDefault(Globals& g, int templateKind, char dataType)
{
    // An output chosen on track 0 wins. A negative templateKind sets the data type instead:
    // outputDefault(g, -1, 'f') sets outputDataType to 'f' and leaves outputTemplateKind
    // untouched.
    if (g.analyseur[0].outputChosen)
        return;
    g.outputTable = true;
    g.outputAmplitudeOnly = false;
    g.outputTemplateMode = false;
    if (templateKind >= 0)
        g.outputTemplateKind = templateKind;
    else
        g.outputDataType = dataType;
}

// The next argument when it begins with one of the characters of starts.
char const* optionalNext(OptionWalk& walk, char const* starts)
{
    char const* const next = walk.peek();
    // An absent or empty argument, or one starting with any other character, is left in place for
    // the walk to read as its own option.
    if (!next || !*next || !std::strchr(starts, next[0]))
        return nullptr;
    walk.skip();
    return next;
}

// The next argument when it exists and does not begin with "-".
char const* nonOptionNext(OptionWalk& walk)
{
    char const* const next = walk.peek();
    // A following option, or the end of the arguments, yields null and consumes nothing.
    if (!next || next[0] == '-')
        return nullptr;
    walk.skip();
    return next;
}

constexpr char kDigits[] = "0123456789";
// kDigitsPoint also admits a leading decimal point, and kDigitsPlus a leading '+', as first
// characters for optionalNext.
constexpr char kDigitsPoint[] = "0123456789.";
constexpr char kDigitsPlus[] = "0123456789+";

// [+]order[Hz][,factor] of the true envelope.
void trueEnvOrderValue(ParametresAnalyseur& track, char const* value)
{
    std::string const text = value;
    std::size_t const comma = text.find(',');
    // For "+40Hz,2.5" the comma is at 5, so the factor is read from "2.5".
    if (comma != std::string::npos)
        track.envOrderFactor = static_cast<float>(decimalDouble(value + comma + 1));
    // substr(0, npos) is the whole text, so without a comma the suffix test sees all of it; either
    // number is parsed from the start of the full value, including any '+'.
    if (endsWith(text.substr(0, comma).c_str(), "Hz"))
        track.envMaxFreq = decimalDouble(value);
    else
        track.envOrder = decimalInt(value);
    if (value[0] == '+')
        track.envOrderPlus = true;
}

// The order of "-Afft": an LPC order text, or a true-envelope order.
void fftOrderValue(ParametresAnalyseur& track, char const* value)
{
    std::string const text = value;
    std::string const first = text.substr(0, text.find(','));
    // last is the final character before any comma; an empty first part gives '\0', which fails
    // both tests and takes the true-envelope branch.
    char const last = first.empty() ? '\0' : first.back();
    // A leading "+" marks a true-envelope order, which an LPC order never has.
    if (value[0] != '+' && (isDigit(last) || last == 'l' || last == 'L')) {
        // The LPC order keeps the whole text, including any part after a comma.
        track.lpcOrder = text;
        track.envKind = 0x104;
        return;
    }
    track.envKind = 0x10b;
    track.trueEnvelope = true;
    if (value[0] == '+')
        track.envOrderPlus = true;
    std::size_t const n = first.size();
    // The second test also accepts a first part with one character after "Hz": for "40Hz." n is 5
    // and positions 2 and 3 hold "Hz".
    if (endsWith(first.c_str(), "Hz") || (n >= 3 && first.compare(n - 3, 2, "Hz") == 0))
        track.envMaxFreq = decimalDouble(value);
    else
        track.envOrder = decimalInt(value);
    // A first part shorter than the text means a comma was present, so the factor is read after
    // it.
    if (first.size() < text.size())
        track.envOrderFactor = static_cast<float>(decimalDouble(value + first.size() + 1));
}

void cedOrder(ParametresAnalyseur& track, char const* value)
{
    // A "Hz" suffix gives a maximum frequency read as a double; any other text gives an integer
    // order.
    if (endsWith(value, "Hz"))
        track.envMaxFreq = decimalDouble(value);
    else
        track.envOrder = decimalInt(value);
}

// "k" after the letter of an argument such as "n20", or nothing.
char const* letterCount(OptionWalk& walk, char letter)
{
    // Returns the text after the letter, so "n20" gives "20"; an argument starting with another
    // letter is not consumed.
    char const* const next = walk.peek();
    if (!next || next[0] != letter)
        return nullptr;
    walk.skip();
    return next + 1;
}

// "freeze" and "newfreeze" require their parameter.
void freezeKind(OptionWalk& walk, ParametresAnalyseur& track, std::string const& kind, int trackIndex)
{
    // A missing parameter, or an option in its place, is reported as an invalid kind; freeze
    // parses the parameter as an integer while newfreeze keeps it as text.
    char const* const param = nonOptionNext(walk);
    if (!param)
        invalidKind(kind, trackIndex);
    if (kind == "freeze")
        track.freezeParam = decimalInt(param);
    else
        track.newfreezeParam = param;
}

// Handles the peak kinds on track 0, consuming optional arguments in a fixed order: mask type
// (mask only), level, "n" count, "w" width (pic only), then the formant count and order; an
// argument out of this order is left for the walk.
void peakKind(OptionWalk& walk, std::string const& kind)
{
    Globals& g = walk.globals;
    ParametresAnalyseur& track = g.analyseur[0];
    bool const mask = kind == "mask";
    bool const pic = kind == "pic";
    // The threshold is reset to 1 on every call, so a level from an earlier option does not carry
    // over.
    track.peakThreshold = 1.0f;
    if (mask) {
        char const* const name = walk.peek();
        // A word starting with 'n' is not taken as a mask type, so a count such as "n20" still
        // reaches letterCount below.
        if (name && std::isalpha(static_cast<unsigned char>(name[0])) && name[0] != 'n') {
            track.maskType = chartomask(name);
            if (track.maskType == MASK_BAD)
                MessageDie("\n*** ERROR: %s\n", LookupMessage("leccmd:badmasktype"));
            walk.skip();
        }
    }
    if (mask || pic)
        if (char const* level = optionalNext(walk, kDigitsPoint)) {
            double const v = decimalDouble(level);
            // The level is in decibels below unity: 20 gives 10^(-20/20) = 0.1; zero or a negative
            // level keeps 1.
            track.peakThreshold = v > 0 ? static_cast<float>(std::pow(10.0, -v / 20.0)) : 1.0f;
        }
    g.outputIsData = true;
    outputDefault(g, -1, 'f');
    if (mask || pic)
        if (char const* count = letterCount(walk, 'n'))
            g.outputPeakCount = std::max(0, decimalInt(count));
    if (pic)
        if (char const* width = letterCount(walk, 'w'))
            track.picWidth = decimalInt(width);
    bool const formant = startsWith(kind.c_str(), "formant_");
    if (formant)
        if (char const* count = letterCount(walk, 'n')) {
            // The count is clamped at zero and kept as a float, and the output peak count follows
            // it.
            track.formantCount = static_cast<float>(std::max(0, decimalInt(count)));
            g.outputPeakCount = static_cast<int>(track.formantCount);
        }
    if (kind == "formant_lpc") {
        if (char const* order = optionalNext(walk, kDigitsPoint)) {
            track.lpcOrder = order;
            // The peak count is set from formantCount whether or not an "n" count was given, so an
            // earlier value of formantCount applies.
            g.outputPeakCount = static_cast<int>(track.formantCount);
        }
    } else if (kind == "formant_ced") {
        if (char const* order = optionalNext(walk, kDigitsPoint)) {
            track.envOrder = decimalInt(order);
            if (track.envOrder < 0)
                track.envOrder = 45;
            g.outputPeakCount = static_cast<int>(track.formantCount);
        }
    } else if (kind == "formant_tenv") {
        char const* const order = walk.peek();
        // An argument starting with '.' switches the true-envelope output on but is neither parsed
        // nor consumed, so the walk reads it next.
        if (order && *order && std::strchr("0123456789.+", order[0])) {
            g.outputPeakCount = static_cast<int>(track.formantCount);
            track.trueEnvelope = true;
            g.outputIsData = true;
            outputDefault(g, 1, 'f');
            if (order[0] != '.') {
                trueEnvOrderValue(track, order);
                walk.skip();
            }
            // envelopeKind[0] is set only when an order-like argument follows formant_tenv.
            walk.state.envelopeKind[0] = true;
        }
    }
    track.enabled = true;
}

// Runs the handling for the kind given to track 0; reasfft takes no argument and changes nothing
// here, and an unknown kind throws for track 0.
void trackOneKind(OptionWalk& walk, std::string const& kind)
{
    Globals& g = walk.globals;
    ParametresAnalyseur& track = g.analyseur[0];
    bool& envelope = walk.state.envelopeKind[0];
    if (kind == "fft") {
        if (char const* order = optionalNext(walk, "0123456789.+"))
            fftOrderValue(track, order);
    } else if (kind == "reasfft") {
    } else if (kind == "lpc" || kind == "lpc_inv") {
        if (char const* order = optionalNext(walk, kDigits))
            track.lpcOrder = order;
        g.outputIsData = true;
        outputDefault(g, 3, 'f');
        envelope = true;
    } else if (kind == "ced" || kind == "ced_inv") {
        if (char const* order = optionalNext(walk, kDigits))
            cedOrder(track, order);
        g.outputIsData = true;
        outputDefault(g, 1, 'f');
        envelope = true;
    } else if (kind == "tenv" || kind == "tenv_inv") {
        track.trueEnvelope = true;
        if (char const* order = optionalNext(walk, kDigitsPlus))
            trueEnvOrderValue(track, order);
        g.outputIsData = true;
        outputDefault(g, 1, 'f');
        envelope = true;
    } else if (kind == "f0" || kind == "f0p") {
        if (char const* param = nonOptionNext(walk))
            track.f0Param = param;
        g.outputIsData = true;
        outputDefault(g, -1, 'f');
    } else if (kind == "freeze" || kind == "newfreeze") {
        freezeKind(walk, track, kind, 0);
    } else if (kind == "raw") {
        char const* const mode = optionalNext(walk, kDigits);
        // Without a following digit argument the raw mode is 2.
        g.rawAnalysisMode[0] = mode ? decimalInt(mode) : 2;
    } else if (kind == "mask" || kind == "pic" || kind == "formant_lpc" || kind == "formant_ced" ||
               kind == "formant_tenv") {
        peakKind(walk, kind);
    } else {
        invalidKind(kind, 0);
    }
}

// Track 1 takes fewer kinds than track 0 and never touches the output defaults or outputIsData;
// mask, pic, f0, raw and reasfft throw here as invalid.
void trackTwoKind(OptionWalk& walk, std::string const& kind)
{
    ParametresAnalyseur& track = walk.globals.analyseur[1];
    bool& envelope = walk.state.envelopeKind[1];
    if (kind == "fft") {
    } else if (kind == "lpc" || kind == "lpc_inv") {
        if (char const* order = optionalNext(walk, kDigits))
            track.lpcOrder = order;
        envelope = true;
    } else if (kind == "ced" || kind == "ced_inv") {
        char const* const order = optionalNext(walk, kDigits);
        // Unlike track 0, ced on track 1 requires its order.
        if (!order)
            invalidKind(kind, 1);
        cedOrder(track, order);
        envelope = true;
    } else if (kind == "tenv" || kind == "tenv_inv") {
        track.trueEnvelope = true;
        if (char const* order = optionalNext(walk, kDigitsPlus))
            trueEnvOrderValue(track, order);
        envelope = true;
    } else if (kind == "freeze" || kind == "newfreeze") {
        freezeKind(walk, track, kind, 1);
    } else {
        invalidKind(kind, 1);
    }
}

} // namespace

namespace options {

// Sets nsFlag on every track in analyseur.
void ns(OptionWalk& walk)
{
    for (ParametresAnalyseur& track : walk.globals.analyseur)
        track.nsFlag = true;
}

// An empty kind only enables track 0; a kind starting with '-' sets noAnalysis and leaves the
// track as it is; any other kind is recorded and dispatched.
void analysisA(OptionWalk& walk)
{
    Globals& g = walk.globals;
    char const* const kind = walk.arg() + 2;
    if (!*kind) {
        g.analyseur[0].enabled = true;
        return;
    }
    if (kind[0] == '-') {
        g.noAnalysis = true;
        return;
    }
    g.analyseur[0].kind = kind;
    g.anaKindGiven = true;
    g.analyseur[0].enabled = true;
    trackOneKind(walk, kind);
}

// Track 1 is enabled even when the kind is empty; a kind starting with '-' is not special here and
// throws in trackTwoKind.
void analysis2(OptionWalk& walk)
{
    Globals& g = walk.globals;
    char const* const kind = walk.arg() + 2;
    g.analyseur[1].enabled = true;
    if (!*kind)
        return;
    g.analyseur[1].kind = kind;
    g.anaKindGiven2 = true;
    trackTwoKind(walk, kind);
}

// The attached window name is checked by checkWindowName and stored on the track picked by letter
// case.
void windowType(OptionWalk& walk) { walk.globals.analyseur[trackOf(walk)].windowName = checkWindowName(walk.arg() + 2); }

// An attached number sets seconds or samples and zeroes the other: "20ms" gives windowSec 0.02 and
// windowSamples 0, while "1024" gives 1024 samples and 0 s.
void windowSize(OptionWalk& walk)
{
    int const k = trackOf(walk);
    ParametresCanal& c = walk.globals.canal[k];
    char const* const size = walk.arg() + 2;
    if (startsNumber(size)) {
        if (endsWith(size, "s")) {
            c.windowSec = decimalDouble(size) * (endsWith(size, "ms") ? 0.001 : 1.0);
            c.windowSamples = 0;
        } else {
            c.windowSamples = decimalInt(size);
            c.windowSec = 0.0;
        }
        walk.state.windowAutoOrFile[k] = false;
        return;
    }
    // Any non-numeric text, "auto" or not, marks the window as automatic or given by a file.
    walk.state.windowAutoOrFile[k] = true;
    if (startsWith(size, "auto")) {
        c.autoWindow = true;
        if (char const* param = nonOptionNext(walk))
            c.autoWindowParam = param;
        return;
    }
    // Other text goes to the track's break-point description, at index BP_ANALYSIS_WINDOW plus the
    // track, so the two window entries of BPTypeE must be adjacent.
    walk.globals.breakPointDesc[static_cast<BPTypeE>(BP_ANALYSIS_WINDOW + k)].init(size);
}

void winn(OptionWalk& walk)
{
    char const* const value = walk.peek();
    // The value is only peeked until it is checked, so a missing one is reported without consuming
    // the next argument.
    if (!value || !isNumberText(value))
        throwMissing("-winn");
    walk.skip();
    int const n = decimalInt(value);
    if (n <= 0)
        throwRangeD(1, 0, "-winn", n);
    // The same count is stored for both tracks.
    walk.globals.winnValue[0] = walk.globals.winnValue[1] = n;
}

// Accepts the size attached or as the next argument. The "p" form sets the exponent on every track
// and zeroes fftSize, while the plain form sets track 0's size and sets every factor to -1, so
// whichever form comes last wins.
void fftSizeN(OptionWalk& walk)
{
    Globals& g = walk.globals;
    char const* const a = walk.arg();
    bool const factor = a[2] == 'p';
    char const* const option = factor ? "-Np" : "-N";
    char const* value = a + (factor ? 3 : 2);
    if (!*value) {
        char const* const next = walk.peek();
        // A separate value must start with a digit.
        if (!next || !isDigit(next[0]))
            throwMissing(option);
        value = next;
        walk.skip();
    }
    int const n = decimalInt(value);
    std::string text;
    if (factor) {
        if (n < 0) {
            CreateMessageString(text, LookupMessage("leccmd:wrongfftsize"), a);
            throwParameter(text);
        }
        // The exponent must lie from 0 to kLargestFftSizeExponent.
        if (n > kLargestFftSizeExponent)
            throwRangeD(0, kLargestFftSizeExponent, option, n);
        for (ParametresAnalyseur& track : g.analyseur) {
            track.fftSizeFactor = n;
            track.fftSize = 0;
        }
    } else {
        // The plain size rejects only zero here.
        if (n == 0) {
            CreateMessageString(text, LookupMessage("leccmd:wrongfftsize"), a);
            throwParameter(text);
        }
        g.analyseur[0].fftSize = n;
        for (ParametresAnalyseur& track : g.analyseur)
            track.fftSizeFactor = -1;
    }
    // fftSizeGiven[0] is set by both forms.
    walk.state.fftSizeGiven[0] = true;
}

void fftSize2(OptionWalk& walk)
{
    char const* const a = walk.arg();
    // Track 1 takes its size only attached to the option.
    int const n = decimalInt(a + 2);
    if (n == 0) {
        std::string text;
        CreateMessageString(text, LookupMessage("leccmd:wrongfftsize"), a);
        throwParameter(text);
    }
    walk.globals.analyseur[1].fftSize = n;
    walk.state.fftSizeGiven[1] = true;
}

void phaseChoice(OptionWalk& walk)
{
    int const k = trackOf(walk);
    char const* const a = walk.arg();
    char const* const value = a + 2;
    // An attached "n" stores -1; otherwise the choice is 1 and keepPhase is on only for a nonzero
    // number, so "0" or nothing leaves it off.
    if (std::strcmp(value, "n") == 0) {
        walk.state.phaseChoice[k] = -1;
        return;
    }
    if (*value && !isDigit(value[0])) {
        std::string text;
        CreateMessageString(text, LookupMessage("leccmd:notnumber"), a);
        throwParameter(text);
    }
    walk.state.phaseChoice[k] = 1;
    walk.globals.analyseur[k].keepPhase = *value && decimalInt(value) != 0;
}

} // namespace options
