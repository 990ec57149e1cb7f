/*
 * Turns the command line into `Globals`. Each argument is tried against the named-option table
 * first. An argument still beginning with "-" is then dispatched on its second character. Any
 * other argument must be the last one and becomes the output file name. Handlers read their values
 * through `OptionWalk::take`/`takeNonOption`, which advance the shared index, and record
 * intermediate choices in a `LeccmdState`. Once every argument has been read, `afterWalk` derives
 * the dependent settings from that state in a fixed order. Printing help stops the walk and skips
 * that step. `leccmd_initverb` is a separate pre-pass for the two logging options.
 */
#include "program/leccmd.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "program/LeccmdErrors.h"
#include "program/LibraryStartup.h"
#include "program/OptionChain.h"
#include "program/OptionWalk.h"
#include "program/Usage.h"

namespace {

bool startsWith(char const* text, char const* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// A table row without a handler matches its name but refuses it as an unknown flag.
void callNamed(OptionWalk& walk, NamedOption const& option)
{
    if (!option.handler)
        throwUnknownFlag(walk.arg());
    option.handler(walk);
}

bool tryNamedOptions(OptionWalk& walk)
{
    // The rows are tried in table order and the first match runs, so a shorter name placed before
    // a longer one with the same start takes precedence.
    char const* const a = walk.arg();
    for (std::size_t k = 0; k < kNamedOptionCount; ++k) {
        NamedOption const& option = kNamedOptions[k];
        switch (option.match) {
        case OptionMatch::Identity:
            if (a != option.name)
                continue;
            break;
        case OptionMatch::Whole:
            if (std::strcmp(a, option.name) != 0)
                continue;
            break;
        case OptionMatch::AnyContinuation:
            if (!startsWith(a, option.name))
                continue;
            break;
        // A Prefix row refuses anything longer than its name as soon as the name matches, instead
        // of letting later rows try.
        case OptionMatch::Prefix:
            if (!startsWith(a, option.name))
                continue;
            if (std::strlen(a) > std::strlen(option.name))
                throwUnknownFlag(a);
            break;
        }
        callNamed(walk, option);
        return true;
    }
    return false;
}

void singleLetterOption(OptionWalk& walk)
{
    char const* const a = walk.arg();
    // `a` starts with "-", so a lone "-" gives "\0" here and is refused by the default case.
    switch (a[1]) {
    case 'A':
        return options::analysisA(walk);
    case 'a':
        return options::analysis2(walk);
    case 'B':
    case 'b':
    case 'E':
    case 'e':
        return options::beginEnd(walk);
    case 'C':
        return options::channelC(walk);
    case 'c':
        return options::channel2(walk);
    case 'D':
        return options::dilation(walk);
    case 'F':
    case 'f':
        return options::filter(walk);
    case 'G':
        return options::mixer(walk);
    case 'g':
        return options::amplitudeModule(walk);
    case 'H':
        return options::resampleH(walk);
    case 'I':
        return options::inputTypeI(walk);
    case 'i':
        return options::inputType2(walk);
    case 'J':
        return options::discontinuedJ(walk);
    case 'M':
    case 'm':
        return options::windowSize(walk);
    case 'N':
        return options::fftSizeN(walk);
    case 'n':
        return options::fftSize2(walk);
    case 'O':
        return options::outputKind(walk);
    case 'o':
        return options::refuseO(walk);
    case 'P':
    case 'p':
        return options::phaseChoice(walk);
    case 'R':
    case 'r':
        return options::rate(walk);
    case 'S':
        return options::inputFileS(walk);
    case 's':
        return options::inputFile2(walk);
    case 'T':
    case 't':
        return options::tParam(walk);
    case 'U':
    case 'u':
        return options::noUFlag(walk);
    case 'v':
        return options::verbose(walk);
    case 'W':
    case 'w':
        return options::windowType(walk);
    case 'X':
    case 'x':
    case 'Y':
    case 'y':
    case 'q':
        return options::mixerParameter(walk);
    case 'Z':
        return options::synthesisZ(walk);
    // The whole argument is passed as the topic, so "-hA" selects the analysis section.
    case 'h':
        usage(walk.argv[0], a);
        walk.stop = true;
        return;
    case '-':
        return options::outputLast(walk);
    default:
        throwUnknownFlag(a);
    }
}

void walkOne(OptionWalk& walk)
{
    if (tryNamedOptions(walk))
        return;
    char const* const a = walk.arg();
    if (a[0] == '-') {
        singleLetterOption(walk);
        return;
    }
    // A non-option argument anywhere but last is refused. As the last argument it replaces the
    // output file name.
    if (walk.index != walk.argc - 1) {
        std::string text;
        CreateMessageString(text, LookupMessage("leccmd:outputfilepos"), a);
        throwParameter(text);
    }
    walk.globals.parametres.outputFileName = a;
}

bool isFreeze(ParametresAnalyseur const& track) { return track.kind == "freeze" || track.kind == "newfreeze"; }

// The envelope scaling's source, the position input, each track's frame
// code and what its analysis does with transients.
void settleFrameCodes(Globals& g, LeccmdState const& state)
{
    ParametresAnalyseur& track1 = g.analyseur[0];
    ParametresAnalyseur& track2 = g.analyseur[1];

    // A value of 0 means no scaling source was chosen. Otherwise each track without its own source
    // gets "1" when its `envelopeKind` equals the truth of `envScaleLast == 2`, and "0" when it
    // does not.
    if (state.envScaleLast != 0)
        for (int k = 0; k < 2; ++k)
            if (g.analyseur[k].envScaleSource.empty())
                g.analyseur[k].envScaleSource.assign(
                    1, state.envelopeKind[k] == (state.envScaleLast == 2) ? '1' : '0');

    if (g.canal[0].type == "pos" && (g.synthesis || g.dataFrameOutput))
        g.canal[0].positionInput = true;

    bool const crossSecond = g.secondInput && g.parametres.mixerType == 0x300;
    bool const timeModification = g.parametres.timeModification;
    int const P = state.phaseChoice[0];
    // These settings read `timeModification` before `settleTransposition` may clear it.
    bool const phaseCapable = timeModification || g.canal[0].positionInput || !track1.vuRemix.empty() ||
                              g.parametres.rndForce || isFreeze(track1) || crossSecond;
    // A phase choice of -1, or of 0 during cross synthesis without time modification, gives frame
    // code 0x400; any other choice gives 0x800. For example, cross with P = 0 gives 0x400, and the
    // same with dilation gives 0x800. When no branch applies, the track's frame code stays as the
    // options set it.
    auto phaseCapableCode = [&] { return (P == -1 || (P == 0 && crossSecond && !timeModification)) ? 0x400 : 0x800; };
    if (phaseCapable)
        track1.frameCode = phaseCapableCode();
    else if (track1.outputOptionGiven && g.outputTemplateKind == 7)
        track1.frameCode = phaseCapableCode();
    else if (track1.outputOptionGiven && g.outputTemplateKind == 4)
        track1.frameCode = P == 1 ? 0x800 : 0x400;

    // The second track has its own choice. Any non-negative choice gives 0x800. Without one, it
    // follows the first track's 0x800 only during cross synthesis, and is 0x400 otherwise.
    if (isFreeze(track2) || crossSecond) {
        int const p = state.phaseChoice[1];
        if (p >= 0)
            track2.frameCode = 0x800;
        else
            track2.frameCode = crossSecond && track1.frameCode == 0x800 ? 0x800 : 0x400;
        if (g.parametres.mixerType == 0x300 && P != -1 && p == 0)
            track2.keepPhase = track1.keepPhase;
    }
    // What the analysis reads: "-P" with a number preserves transients (and
    // so detects them), a transient output ("-OT") detects them alone.
    for (ParametresAnalyseur& track : g.analyseur) {
        track.transientPreserve = track.keepPhase ? 1 : 0;
        track.transientDetect = track.phaseOutput;
    }
}

// The transposition mode, and what transposing in the spectrum leaves out.
void settleTransposition(Globals& g, LeccmdState const& state)
{
    g.analyseur[0].transpositionMode = state.transpositionMode;
    // Transposition mode 2 drops time modification unless a dilation was given, and drops
    // resampling unless "transnc" or a rate was given.
    if (state.transpositionMode == 2) {
        if (!state.dilationGiven)
            g.parametres.timeModification = false;
        if (!state.transncGiven && !g.resampleRateGiven)
            g.resample = false;
    }
}

// The window sizes of both inputs and their FFT sizes.
void settleWindows(Globals& g, LeccmdState const& state)
{
    ParametresAnalyseur& track1 = g.analyseur[0];
    ParametresAnalyseur& track2 = g.analyseur[1];
    BreakPointDesc& desc = g.breakPointDesc;
    for (int k = 0; k < 2; ++k)
        if (!state.windowAutoOrFile[k])
            desc.initBP(static_cast<BPTypeE>(BP_ANALYSIS_WINDOW + k), g.canal[k].windowSec);
    double const maxSec0 = desc.readBPmaxval(BP_ANALYSIS_WINDOW);
    double const maxSec1 = desc.readBPmaxval(BP_SYNTHESIS_WINDOW);
    // A positive curve maximum makes seconds govern, so the sample counts are zeroed first. The
    // maxima stored in both channels are taken after that zeroing.
    if (maxSec0 > 0)
        g.canal[0].windowSamples = 0;
    if (maxSec1 > 0)
        g.canal[1].windowSamples = 0;
    for (ParametresCanal& c : g.canal) {
        c.maxWindowSamples = std::max(g.canal[0].windowSamples, g.canal[1].windowSamples);
        c.maxWindowSec = std::max(maxSec0, maxSec1);
    }
    // An analysed second input with no window at all takes the first input's window.
    if (track2.enabled && g.canal[1].windowSamples == 0 && g.canal[1].windowSec == 0) {
        g.canal[1].windowSamples = g.canal[0].windowSamples;
        g.canal[1].windowSec = g.canal[0].windowSec;
    }

    for (int k = 0; k < 2; ++k)
        if (g.inputIsData[k] && !state.fftSizeGiven[k])
            g.analyseur[k].fftSize = -1;
    if (state.fftSizeGiven[0] && g.secondInput && !state.fftSizeGiven[1])
        track2.fftSize = track1.fftSize;
}

// What the inputs and the filters take from each other.
void settleInputs(Globals& g, LeccmdState const& state)
{
    // A second memory input takes the first input's "r" parameter when only the first was given.
    if (g.secondInput && g.canal[1].type == "mem" && g.rParamGiven[0] && !g.rParamGiven[1])
        g.canal[1].rParam = g.canal[0].rParam;

    // Data inputs always start at 0 and have no end.
    for (ParametresCanal& c : g.canal)
        if (c.typeData) {
            c.beginSec = 0.0;
            c.beginSamples = 0;
            c.endSec = static_cast<double>(ParametresCanal::kUnsetTime);
            c.endSamples = ParametresCanal::kUnsetTime;
        }

    for (auto& list : g.filters)
        for (ParametresFiltre& f : list) {
            // Each weighting given once on the command line overrides that field in every filter
            // of every list. Gamma is copied from the state whatever it holds.
            if (state.avSfac)
                f.sfac = *state.avSfac;
            if (state.avAlpha)
                f.alpha = *state.avAlpha;
            if (state.avBeta)
                f.beta = *state.avBeta;
            if (state.avRelax)
                f.relax = *state.avRelax;
            if (state.avDet)
                f.det = *state.avDet;
            f.gamma = state.avGamma;
        }
}

// The synthesis's oversampling, the transposition curve, the second track's
// envelope, a frame output and the glottis analysis's needs.
void settleOutput(Globals& g, LeccmdState const& state)
{
    ParametresAnalyseur& track1 = g.analyseur[0];
    ParametresAnalyseur& track2 = g.analyseur[1];
    BreakPointDesc& desc = g.breakPointDesc;
    if (g.osControl.synOversampling < 0)
        g.osControl.synOversampling = g.parametres.shapeInvariance != 0 ? 6.0 : 7.0;
    if (g.osControl.synSkip < 0)
        g.osControl.synSkip = 10.0;

    // The "ke" transposition curve is merged into the main transposition curve here, after every
    // option has been read.
    desc[BP_TRANSPOSITION] += desc[BP_TRANSPOSITION_KE];

    // When only the first track's "-envp" was given, the second track's envelope follows the
    // mixer: on for 0x302 and 0x322, off for 0x312, and otherwise copied from the first track.
    if (state.envpFlags[0] && g.secondInput && !state.envpFlags[1]) {
        int const mixer = g.parametres.mixerType;
        if (mixer == 0x302 || mixer == 0x322)
            track2.envelopeOn = true;
        else if (mixer == 0x312)
            track2.envelopeOn = false;
        else
            track2.envelopeOn = track1.envelopeOn;
    }

    // A frame output turns off synthesis and resampling. The resampling choice is first kept in
    // `dataFrameResample`, but only when a transposition was given and the track does not
    // transpose in synthesis. The frame code set by `settleFrameCodes` is kept only when it is
    // 0x800.
    if (g.dataFrameOutput) {
        if (!track1.synTransposition && g.parametres.transpositionGiven)
            g.dataFrameResample = g.resample;
        g.resample = false;
        g.synthesis = 0;
        if (track1.frameCode != 0x800)
            track1.frameCode = 0x400;
    }

    // Output kind 10 is the glottis analysis, and it throws when its f0 file or true-envelope
    // analysis is missing.
    if (g.outputDataKind == 10) {
        if (g.canal[0].f0File.empty())
            throwParameter("f0 file is necessary for any glottis analysis");
        // "-envglmrk" asks for GCI detection as well as "-OGc": the track's own field decides.
        if (track1.gciDetection && !track1.trueEnvelope)
            throwParameter("True-env analysis is necessary for GCI detection");
    }
}

// The settings that follow from the options once all are read, in this order.
void afterWalk(Globals& g, LeccmdState const& state)
{
    // `settleOutput` must come last because it reads the frame codes set here and the resampling
    // that `settleTransposition` may clear.
    settleFrameCodes(g, state);
    settleTransposition(g, state);
    settleWindows(g, state);
    settleInputs(g, state);
    settleOutput(g, state);
}

} // namespace

int processorCount()
{
    long const count = sysconf(_SC_NPROCESSORS_ONLN);
    // When `sysconf` fails (-1) or reports 0, the thread limit falls back to 1.
    return count > 0 ? static_cast<int>(count) : 1;
}

char const* OptionWalk::take(char const* option)
{
    // The index is advanced past the value, so the walk loop's own increment moves on to the next
    // option.
    if (index + 1 >= argc)
        throwMissing(option);
    return argv[++index];
}

char const* OptionWalk::takeNonOption(char const* option)
{
    // A following argument that begins with "-", a negative number included, counts as missing.
    if (index + 1 >= argc || argv[index + 1][0] == '-')
        throwMissing(option);
    return argv[++index];
}

bool leccmd(int argc, char const* const* argv, Globals* globals, bool informationOnly)
{
    // With no arguments the short help is printed. When `argc` is 0, no program name is passed.
    if (argc <= 1) {
        usage(argc == 1 ? argv[0] : nullptr, nullptr);
        return true;
    }
    // This is set before the walk so that an option can lower it.
    globals->parametres.threadLimit = processorCount();
    LeccmdState state;
    OptionWalk walk(argc, argv, *globals, state, informationOnly);
    for (; walk.index < argc; ++walk.index) {
        walkOne(walk);
        // A help request ends the parse at once and reports true, without deriving any further
        // settings.
        if (walk.stop)
            return true;
    }
    afterWalk(*globals, state);
    return informationOnly;
}

void leccmd_initverb(int argc, char const* const* argv)
{
    char const place[] = "leccmd_initverb::\n";
    // This pass sees only "-quiet" and "-logfile", each matched exactly, and skips every other
    // argument. "-logfile" needs a following argument that does not begin with "-", and that
    // argument is consumed.
    for (int i = 1; i < argc; ++i) {
        char const* const a = argv[i];
        if (startsWith(a, "-quiet")) {
            if (std::strcmp(a, "-quiet") != 0)
                throwUnknownFlag(a, place);
            set_quiet();
        } else if (startsWith(a, "-logfile")) {
            if (std::strcmp(a, "-logfile") != 0)
                throwUnknownFlag(a, place);
            if (i + 1 >= argc || argv[i + 1][0] == '-')
                throwParameter(LookupMessage("leccmd:logfile"), place);
            set_errorfile(argv[++i]);
        }
    }
}
