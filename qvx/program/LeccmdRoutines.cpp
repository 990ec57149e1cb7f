/*
 * Holds the option parser's helpers that turn an option's text into settings in Globals.
 * fileornumber routes a value, which may be a number or a file name, to a mixer slot, a
 * break-point function, the gain or the amplitude module, by the kind letter. The break-point
 * kinds all pass through the shared scratch function breakPointDesc.mTmpBPF before being combined
 * into the target function. The other helpers check time specifications and window names, map
 * file-format codes to a sample size and coding, and split the true-envelope order between two
 * tracks.
 */
#include <cctype>
#include <cstring>
#include <string>

#include "fft/SWindow.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "program/DecimalText.h"
#include "program/LeccmdErrors.h"
#include "program/LeccmdText.h"
#include "program/leccmd.h"

namespace {

using leccmd_text::isDigit;
using leccmd_text::startsNumber;

// Overwrites the shared scratch mTmpBPF with one point at time 0, then adds or subtracts that
// constant function into the function of type.
void addConstant(BreakPointDesc& desc, BPTypeE type, double value, bool subtract = false)
{
    desc.mTmpBPF.clear();
    desc.mTmpBPF.push_back(0.0, value);
    if (subtract)
        desc[type] -= desc.mTmpBPF;
    else
        desc[type] += desc.mTmpBPF;
}

// A numeric value becomes the float mixParam[slot]; any other text is kept as the name in
// mixParamFile[slot].
void mixerParameter(Globals& g, int slot, char const* value, bool number)
{
    if (number)
        g.parametres.mixParam[slot] = static_cast<float>(decimalDouble(value));
    else
        g.parametres.mixParamFile[slot] = value;
}

} // namespace

void fileornumber(char const* value, char kind, Globals* globals)
{
    Globals& g = *globals;
    BreakPointDesc& desc = g.breakPointDesc;
    // For example "-1.5" and ".5" count as numbers, while "-x" and "a.bpf" are read as file names;
    // x stays 0 for file names.
    bool const number = startsNumber(value);
    double const x = number ? decimalDouble(value) : 0.0;
    // The letters X, x, Y, y and q map to slots 0 to 4 by their position, so 'Y' gives slot 2;
    // kind 0 is kept out because strchr would match the string's terminator.
    static char const kMixerKinds[] = "XxYyq";
    if (char const* slot = kind ? std::strchr(kMixerKinds, kind) : nullptr) {
        mixerParameter(g, static_cast<int>(slot - kMixerKinds), value, number);
        return;
    }
    // Each call reloads mTmpBPF from the file named by value, replacing whatever the scratch held.
    auto readFile = [&] { desc.mTmpBPF.init(value); };
    switch (kind) {
    // A number or a file multiplies into the dilation; a text that is empty or begins with a space
    // leaves the dilation unchanged.
    case 'D':
        if (number) {
            desc.mTmpBPF.clear();
            desc.mTmpBPF.push_back(0.0, x);
            desc[BP_DILATION] *= desc.mTmpBPF;
        } else if (value[0] != '\0' && value[0] != ' ') {
            readFile();
            desc[BP_DILATION] *= desc.mTmpBPF;
        }
        return;
    case 'H':
    case 'h':
    case 'k': {
        // 'H', 'h' and 'k' pick the transposition function, transposition_nc or transposition_ke;
        // the value is always added.
        BPTypeE const type = kind == 'H' ? BP_TRANSPOSITION : kind == 'h' ? BP_TRANSPOSITION_NC : BP_TRANSPOSITION_KE;
        if (number) {
            addConstant(desc, type, x);
        } else {
            readFile();
            desc[type] += desc.mTmpBPF;
        }
        g.parametres.transpositionGiven = true;
        return;
    }
    // A value goes into the transposition and its negative into transposition_ke, so "e" with 3
    // adds 3 to the first and -3 to the second.
    case 'e':
        if (number) {
            addConstant(desc, BP_TRANSPOSITION, x);
            addConstant(desc, BP_TRANSPOSITION_KE, x, true);
        } else {
            readFile();
            desc[BP_TRANSPOSITION] += desc.mTmpBPF;
            readFile();
            desc[BP_TRANSPOSITION_KE] -= desc.mTmpBPF;
        }
        g.parametres.transpositionGiven = true;
        return;
    // A number sets the gain; a file name becomes the amplitude module's parameter and marks it as
    // given.
    case 'g':
        if (number) {
            g.parametres.gainValue = static_cast<float>(x);
        } else {
            g.parametres.ampModuleParam = value;
            g.ampModuleParamGiven = 1;
        }
        return;
    default:
        break;
    }
    // Any other kind stores nothing: a number fails under the place "fileornumber::", and a text
    // only warns.
    if (number) {
        std::string text;
        CreateMessageString(text, LookupMessage("leccmd:unexpectednumber"), value);
        throwParameter(text, "fileornumber::\n");
    }
    warnText(LookupMessage("leccmd:notstring"));
}

// Accepts digits, white space and the characters "+,-.Ee"; an 's' is accepted only as the last
// character and after at least one digit. For example "1.5s" and "2e3" pass, "s" and "1ss" fail,
// and the empty text passes.
bool is_valid_timespec(char const* text)
{
    bool digit = false;
    for (char const* p = text; *p; ++p) {
        if (isDigit(*p)) {
            digit = true;
            continue;
        }
        if (std::strchr(" \t\n\r\f\v+,-.Ee", *p))
            continue;
        return *p == 's' && digit && p[1] == '\0';
    }
    return true;
}

// Fails on a name SWindow does not know; otherwise returns the name SWindow gives that window
// type, not the text passed in.
char const* checkWindowName(char const* text)
{
    int const type = SWindow::getWindowType(text);
    if (type < 0) {
        std::string message;
        CreateMessageString(message, LookupMessage("window:unknown"), text);
        throwParameter(message);
    }
    return SWindow::getWindowName(static_cast<lf_WindowType>(type));
}

// The first letter picks the family and the rest the sample size, and the int pointer is not used.
// For example "a24" gives 24-bit integers, "a" gives 16-bit integers, "af" gives 32-bit floats,
// and "a12" warns and falls back to 16-bit integers.
void convertFileFormatString(char const* text, int*, SampSizeE* size, SampCodeE* code)
{
    // Skips the family letter only when there is one, so rest never points past the terminator; an
    // empty text reaches the default case.
    char const* const rest = text[0] ? text + 1 : text;
    auto set = [&](SampSizeE s, SampCodeE c) {
        *size = s;
        *code = c;
    };
    auto packUnknown = [&](char const* kind, char const* pack) {
        std::string message;
        CreateMessageString(message, LookupMessage("leccmd:FilePackUnknown"), rest, kind, pack);
        warnText(message.c_str());
    };
    switch (text[0]) {
    case 'A':
    case 'W':
    case 'a':
    case 'n':
    case 'w':
        if (std::strcmp(rest, "d") == 0)
            set(SAMPSIZE_64BIT, SAMPCODE_FLOAT);
        else if (std::strcmp(rest, "f") == 0)
            set(SAMPSIZE_32BIT, SAMPCODE_FLOAT);
        else if (std::strcmp(rest, "8") == 0)
            set(SAMPSIZE_8BIT, SAMPCODE_INT);
        else if (std::strcmp(rest, "16") == 0 || rest[0] == '\0')
            set(SAMPSIZE_16BIT, SAMPCODE_INT);
        else if (std::strcmp(rest, "24") == 0)
            set(SAMPSIZE_24BIT, SAMPCODE_INT);
        else if (std::strcmp(rest, "32") == 0)
            set(SAMPSIZE_32BIT, SAMPCODE_INT);
        else {
            std::string message;
            // The 16 names the fallback size in the warning.
            CreateMessageString(message, LookupMessage("leccmd:SampleSizeUnknown"), rest, 16);
            warnText(message.c_str());
            set(SAMPSIZE_16BIT, SAMPCODE_INT);
        }
        return;
    // The default is 16-bit integers; "f" switches to 32-bit floats, "s" keeps the default, and
    // anything else warns.
    case 'i':
        set(SAMPSIZE_16BIT, SAMPCODE_INT);
        if (std::strcmp(rest, "f") == 0)
            set(SAMPSIZE_32BIT, SAMPCODE_FLOAT);
        else if (std::strcmp(rest, "s") != 0)
            packUnknown("VELMORA", "SHORT");
        return;
    // The default is 32-bit floats; "s" switches to 16-bit integers, "f" keeps the default, and
    // anything else warns.
    case 'r':
        set(SAMPSIZE_32BIT, SAMPCODE_FLOAT);
        if (std::strcmp(rest, "s") == 0)
            set(SAMPSIZE_16BIT, SAMPCODE_INT);
        else if (std::strcmp(rest, "f") != 0)
            packUnknown("RAW", "FLOAT");
        return;
    // Any text after 's' is ignored.
    case 's':
        set(SAMPSIZE_16BIT, SAMPCODE_INT);
        return;
    default: {
        set(SAMPSIZE_16BIT, SAMPCODE_INT);
        std::string message;
        CreateMessageString(message, LookupMessage("leccmd:FileFormatUnknown"), text);
        warnText(message.c_str());
    }
    }
}

// Splits at the first "::". For example "20::30" gives the first track "20" and the second "30",
// "20" goes only to the first track, and "20::" gives the second track an empty order. Each track
// written gets the same f0Max flag.
void parseTrueEnvOrder(ParametresAnalyseur& first, ParametresAnalyseur& second, bool f0Max, char const* value)
{
    auto give = [f0Max](ParametresAnalyseur& track, std::string text) {
        track.trueEnvOrder = std::move(text);
        track.trueEnvOrderIsMaxF0 = f0Max;
    };
    char const* const split = std::strstr(value, "::");
    if (!split) {
        give(first, value);
        return;
    }
    give(second, split + 2);
    // A value that begins with "::" leaves the first track untouched.
    if (split != value)
        give(first, std::string(value, split));
}

char const* version_leccmd() { return "$Revision: leccmd 2.99 $"; }
