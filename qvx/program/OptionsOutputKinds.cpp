// The "-O" options: what a run writes when its output is analysis data
// (frames through a template, tables, envelopes, line spectral frequencies,
// glottis, transients, markers, formants, whole frames), and the sample
// format of a sound output.

#include <cstring>
#include <string>

#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "program/DecimalText.h"
#include "program/LeccmdErrors.h"
#include "program/LeccmdText.h"
#include "program/OptionHandlers.h"
#include "program/OptionWalk.h"
#include "program/leccmd.h"

namespace {

// The built-in template of each template mode; the full-frame mode has none.
char const* const kModeTemplates[8] = {"t,amp8db", "t,amp", "t,phase", "t,amp,phase",
                                       "t,freq,amp", "t,pr,pi", "t,amp", nullptr};

// Template mode 7 turns the envelope on here, although the table form of the same mode does not.
bool modeSetsEnvelope(int mode) { return (mode >= 2 && mode <= 5) || mode == 7; }

// Kind 8 lies past the template digits 0 to 7, so no template mode is selected in table output.
void tableSettings(Globals& g)
{
    g.outputAmplitudeOnly = false;
    g.outputTemplateMode = false;
    g.outputTemplateKind = 8;
    g.outputIsData = true;
    g.outputTable = true;
}

// Whole frames rather than a table; the flag chooses amplitude only ('a') or the fuller frame
// ('b').
void amplitudeFrames(Globals& g, bool amplitudeOnly)
{
    g.outputAmplitudeOnly = amplitudeOnly;
    g.outputTemplateMode = false;
    g.outputTemplateKind = 8;
    g.outputTable = false;
    g.outputIsData = true;
}

// The optional data-type letter at text, "f" when the text ends there.
char dataTypeAt(char const* text) { return *text ? *text : 'f'; }

// Never returns; throwParameter ends the option walk with the formatted message.
[[noreturn]] void unknownDataFormat(char const* argument)
{
    std::string text;
    CreateMessageString(text, LookupMessage("leccmd:unknowndataformat"), argument);
    throwParameter(text);
}

// The digit of a template mode at text, 0 to 7.
int templateMode(char const* argument, char const* text)
{
    // Only a single digit is read, so "-Og12" selects mode 1 and leaves the '2' to the caller's
    // tail position.
    if (*text < '0' || *text > '7') {
        std::string message;
        CreateMessageString(message, LookupMessage("leccmd:gabmodeerror"), argument, 7);
        throwParameter(message);
    }
    return *text - '0';
}

// Two newlines are appended to every LSF message.
[[noreturn]] void lsfFailure(std::string const& text) { throwParameter(text + "\n\n"); }

// Optional data-type letter, optional order, optional method letter.
void lineSpectralFrequencies(Globals& g, ParametresAnalyseur& track, char const* text)
{
    // The caller has already set order 44 and method 1. For "d20n": the type becomes 'd', the
    // order 20, m skips past "0" to 'n', and the method becomes 2; 20 is even, so it is accepted.
    // "21n" is refused because Newton's method needs an even order.
    if (!*text)
        return;
    if (!leccmd_text::isDigit(*text))
        g.outputDataType = *text++;
    if (!*text)
        return;
    if (leccmd_text::isDigit(*text))
        track.lsfOrder = decimalInt(text);
    char const* m = text + 1;
    while (leccmd_text::isDigit(*m))
        ++m;
    if (*m == 'c')
        track.lsfMethod = 1;
    else if (*m == 'n')
        track.lsfMethod = 2;
    else if (*m)
        lsfFailure(std::string("LSF computation: Unknown method '") + *m + "'");
    if (track.lsfMethod == 2 && track.lsfOrder % 2 != 0)
        lsfFailure("LSF computation: Odd order with Newton's method is not yet implemented");
}

// Each kind sets its fields from the argument a ("-O" and its letter first)
// and returns the position the tail step looks at.
using KindSetter = std::size_t (*)(Globals& g, ParametresAnalyseur& track, char const* a);

// Returning 3 makes the tail step look at the character straight after "-Oa" or "-Ob".
std::size_t amplitudeKind(Globals& g, ParametresAnalyseur& track, char const* a)
{
    amplitudeFrames(g, a[2] == 'a');
    track.envelopeOn = true;
    return 3;
}

// Frames through a template, or a table: the template mode's digit read and set.
int templateOutput(Globals& g, char const* a, bool table)
{
    // The mode digit sits at a[3]; the table flag decides between template output and table
    // output.
    int const mode = templateMode(a, a + 3);
    g.outputAmplitudeOnly = false;
    g.outputTemplateMode = !table;
    g.outputIsData = true;
    g.outputTable = table;
    g.outputTemplateKind = mode;
    return mode;
}

// For "-Og3": mode 3 selects "t,amp,phase" and turns the envelope on. The tail step then looks at
// a[4], where a ":" would bring a custom template.
std::size_t templateKind(Globals& g, ParametresAnalyseur& track, char const* a)
{
    int const mode = templateOutput(g, a, false);
    g.outputTemplate = kModeTemplates[mode];
    if (modeSetsEnvelope(mode))
        track.envelopeOn = true;
    return 4;
}

// The type letter follows the mode digit. Mode 7 has no built-in template, so it switches on
// whole-frame output instead of setting outputTemplate.
std::size_t templateTableKind(Globals& g, ParametresAnalyseur& track, char const* a)
{
    int const mode = templateOutput(g, a, true);
    if (mode >= 2 && mode <= 5)
        track.envelopeOn = true;
    if (mode == 7)
        g.dataFrameOutput = true;
    else
        g.outputTemplate = kModeTemplates[mode];
    g.outputDataType = dataTypeAt(a + 4);
    return 4;
}

// Clearing lsfOutput separates this envelope table from the "-OL" table, which sets the same
// envelope flag.
std::size_t envelopeTableKind(Globals& g, ParametresAnalyseur& track, char const* a)
{
    tableSettings(g);
    g.outputEnvelopeTable = true;
    track.lsfOutput = false;
    g.outputDataType = dataTypeAt(a + 3);
    return 4;
}

// Every 'c' after "-OG" turns GCI detection on for the output and for both tracks. Every other
// character becomes the data type, so the last one wins.
std::size_t glottisKind(Globals& g, ParametresAnalyseur& track, char const* a)
{
    tableSettings(g);
    g.outputDataKind = 10;
    g.outputDataType = 'f';
    track.frameCode = 0x400;
    track.glottisRange1 = "-1";
    track.glottisRange2 = "+0";
    g.outputGciDetection = g.analyseur[0].gciDetection = g.analyseur[1].gciDetection = false;
    for (char const* c = a + 3; *c; ++c)
        if (*c == 'c')
            g.outputGciDetection = g.analyseur[0].gciDetection = g.analyseur[1].gciDetection = true;
        else
            g.outputDataType = *c;
    return 3;
}

// Defaults of order 44 and method 1 are set first, so "-OL" on its own gives a 44th-order 'f'
// table.
std::size_t lineSpectralFrequenciesKind(Globals& g, ParametresAnalyseur& track, char const* a)
{
    tableSettings(g);
    g.outputEnvelopeTable = true;
    g.outputDataType = 'f';
    track.lsfOutput = true;
    track.lsfOrder = 44;
    track.lsfMethod = 1;
    lineSpectralFrequencies(g, track, a + 3);
    return 4;
}

// "-OM2d" selects marker kind 2 with type 'd'. Any other first character is reported as a range
// error, using whatever number decimalInt reads there.
std::size_t markerKind(Globals& g, ParametresAnalyseur&, char const* a)
{
    if (a[3] != '1' && a[3] != '2')
        throwRangeD(1, 2, "-OM", decimalInt(a + 3));
    tableSettings(g);
    g.outputMarkerKind = a[3] - '0';
    g.outputDataType = dataTypeAt(a + 4);
    return 4;
}

std::size_t voicedKind(Globals& g, ParametresAnalyseur& track, char const* a)
{
    tableSettings(g);
    g.outputDataKind = 8;
    g.outputDataType = dataTypeAt(a + 3);
    track.frameCode = 0x400;
    track.outputV = true;
    return 3;
}

// An 'E' right after "-OT" selects mode 5 and moves the type letter one place later. "-OTEd" gives
// mode 5 and type 'd'; "-OTd" gives mode 1 and type 'd'.
std::size_t transientKind(Globals& g, ParametresAnalyseur& track, char const* a)
{
    tableSettings(g);
    g.outputDataKind = 7;
    bool const extended = a[3] == 'E';
    g.outputTransientMode = extended ? 5 : 1;
    g.outputDataType = dataTypeAt(a + (extended ? 4 : 3));
    track.phaseOutput = true;
    track.frameCode = 0x800;
    return 3;
}

// "-ONa" gives amplitude-only frames and moves the tail position past the 'a'. Anything else gives
// a table whose type letter sits at a[3].
std::size_t noiseKind(Globals& g, ParametresAnalyseur& track, char const* a)
{
    std::size_t p = 3;
    if (a[3] == 'a') {
        amplitudeFrames(g, true);
        p = 4;
    } else {
        tableSettings(g);
        g.outputDataType = dataTypeAt(a + 3);
    }
    g.outputDataKind = 9;
    track.nOutputFlag1 = track.nOutputFlag2 = true;
    track.phaseOutput = false;
    track.frameCode = 0x200;
    return p;
}

// Each following character must be a sign or a type letter; for example, "-OF-d" gives sign -1 and
// type 'd'. Returning the full length puts the tail step on the terminating null, so no ":"
// template can follow.
std::size_t formantKind(Globals& g, ParametresAnalyseur& track, char const* a)
{
    tableSettings(g);
    g.outputDataKind = 7;
    g.outputTransientMode = 2;
    g.outputDataType = 'f';
    g.outputFormantSign = 1;
    track.frameCode = 0x200;
    for (char const* c = a + 3; *c; ++c) {
        if (*c == '+' || *c == '-')
            g.outputFormantSign = *c == '+' ? 1 : -1;
        else if (*c == 'd' || *c == 'f')
            g.outputDataType = *c;
        else
            unknownDataFormat(a);
    }
    track.phaseOutput = false;
    return std::strlen(a);
}

// For "-Of3d": three channels, type 'd', and a tail position of 5. For "-Of": one channel, type
// 'f', and a tail position of 3. A digit outside 1 to 4 is taken as the type letter instead.
std::size_t formantChannelsKind(Globals& g, ParametresAnalyseur&, char const* a)
{
    tableSettings(g);
    g.outputDataKind = 5;
    char const* c = a + 3;
    g.outputFormantChannels = 1;
    if (*c >= '1' && *c <= '4')
        g.outputFormantChannels = *c++ - '0';
    g.outputDataType = dataTypeAt(c);
    if (*c)
        ++c;
    return static_cast<std::size_t>(c - a);
}

// Returning 2 points the tail step at the kind letter itself, which is never ':', so only a
// following data file can be taken.
std::size_t parameterKKind(Globals& g, ParametresAnalyseur&, char const* a)
{
    g.outputParamK = decimalInt(a + 3);
    return 2;
}

std::size_t parameterkKind(Globals& g, ParametresAnalyseur&, char const* a)
{
    g.outputParamk = decimalInt(a + 3);
    return 2;
}

// Clearing outputChosen makes outputKind treat any ":" or following data file as superfluous and
// only warn. The format kind that convertFileFormatString reports is discarded.
std::size_t soundFormatKind(Globals& g, ParametresAnalyseur& track, char const* a)
{
    track.outputChosen = false;
    ParametresOcanalSon& out = g.outputParams[0];
    out.soundFormatGiven = true;
    int kind = 0;
    convertFileFormatString(a + 3, &kind, &out.outputSampleSize, &out.outputSampleCode);
    return 2;
}

// One entry per letter after "-O", with the setter that reads the rest of the argument.
struct OutputKind {
    char letter;
    KindSetter apply;
};

// By the letter after "-O".
OutputKind const kOutputKinds[] = {
    {'a', amplitudeKind},
    {'b', amplitudeKind},
    {'g', templateKind},
    {'S', templateTableKind},
    {'E', envelopeTableKind},
    {'G', glottisKind},
    {'L', lineSpectralFrequenciesKind},
    {'M', markerKind},
    {'V', voicedKind},
    {'T', transientKind},
    {'N', noiseKind},
    {'F', formantKind},
    {'f', formantChannelsKind},
    {'K', parameterKKind},
    {'k', parameterkKind},
    {'s', soundFormatKind},
};

// Sets the kind's fields; returns the position the tail step looks at.
std::size_t applyKind(OptionWalk& walk, char const* a)
{
    // Letters are matched in table order, and 'a' and 'b' share one setter. Every kind writes to
    // the first analyser; an unknown letter throws.
    Globals& g = walk.globals;
    for (OutputKind const& kind : kOutputKinds)
        if (kind.letter == a[2])
            return kind.apply(g, g.analyseur[0], a);
    unknownDataFormat(a);
}

// The last argument is the output, so it is never taken as a data file, and neither is an option.
bool nextIsDataFile(OptionWalk const& walk)
{
    char const* const next = walk.peek();
    return next && !walk.nextIsLast() && next[0] != '-';
}

} // namespace

namespace options {

// Both flags are set before the kind runs, because soundFormatKind clears outputChosen to mark
// that no analysis output is chosen.
void outputKind(OptionWalk& walk)
{
    Globals& g = walk.globals;
    char const* const a = walk.arg();
    ParametresAnalyseur& track = g.analyseur[0];
    track.outputChosen = true;
    track.outputOptionGiven = true;
    std::size_t const p = applyKind(walk, a);
    // The guard keeps a[p] within the string; a position at the end reads the terminating null.
    char const c = p <= std::strlen(a) ? a[p] : '\0';
    if (!track.outputChosen) {
        if (c == ':' || nextIsDataFile(walk))
            warnText(LookupMessage("leccmd:outputflagskipped"));
        return;
    }
    // A ":" starts a custom template made of the text after it. Template and table outputs already
    // fix their template, so a custom one only warns for them.
    if (c == ':') {
        if (g.outputTemplateMode || g.outputTable)
            warnText(LookupMessage("leccmd:gabaritformaterror"));
        else
            g.outputTemplate = a + p + 1;
    } else if (nextIsDataFile(walk)) {
        char const* const file = walk.take("-O");
        // "null" is consumed but leaves the data file name unset.
        if (std::strcmp(file, "null") != 0)
            g.outputDataFileName = file;
    }
}

} // namespace options
