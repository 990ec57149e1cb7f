/*
 * Checks and completes the parsed configuration in `Globals`, in five steps run in a fixed order.
 * The steps cover inputs and channel types, what synthesis and analysis read, output and channel
 * selection, combinations of the two inputs, and framing. A refusal throws through
 * `throwParameter`, which stops the remaining steps. A warning goes through `warnText` and is
 * often followed by a change to the offending setting. The order matters for shared fields.
 * `checkInputs` sets the channel types and the default shift before `checkSources` compares shift
 * with window. `checkFraming` then overwrites the shift of inputs that are neither analysed nor
 * data.
 */
#include "program/checkpar.h"

#include <cstring>
#include <string>

#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "program/LeccmdErrors.h"
#include "program/multWithCent.h"

namespace {

// This never returns; every refusal in this file except the frame-output one is reported with
// `kCheckparPlace`.
[[noreturn]] void refuse(char const* text) { throwParameter(text, kCheckparPlace); }

// These are the analysis kinds that the second input of a multiplying mixer may keep. Any other
// named kind is replaced with "lpc".
bool isEnvelopeKindOrFft(std::string const& kind)
{
    for (char const* k : {"lpc", "lpc_inv", "ced", "ced_inv", "tenv", "tenv_inv", "fft"})
        if (kind == k)
            return true;
    return false;
}

void channelType(ParametresCanal& c, char const* badWindow, char const* badShift)
{
    // The window type must be "num" or "pos". Shift types "num", "dep", "sync" and "pos" fit
    // either window type, while "mem" is accepted only with a "num" window. The result joins the
    // two with a dash, for example "num-mem" or "pos-sync".
    bool const num = c.channelWindowType == "num";
    if (!num && c.channelWindowType != "pos")
        refuse(badWindow);
    bool shiftOk = c.type == "num" || c.type == "dep" || c.type == "sync" || c.type == "pos";
    if (num && c.type == "mem")
        shiftOk = true;
    if (!shiftOk)
        refuse(badShift);
    c.channelType = c.channelWindowType + "-" + c.type;
}

void shiftAgainstWindow(Globals const& g)
{
    ParametresCanal const& c = g.canal[0];
    // `m` is the largest value the break-point description reports for dilation combined with
    // transposition through `multWithCent`. A stretched shift must stay below the window. For
    // example, with window 1024, shift 256 and m = 4, 256 × 4 ≥ 1024 is refused. The message then
    // reports 1024 / (ana × 4).
    double const m =
        g.breakPointDesc.readBPmaxval(BP_DILATION, BP_TRANSPOSITION, multWithCent<double>());
    double const ana = g.osControl.anaOversampling;
    std::string text;
    // Each unit is checked only when both its shift and its window are positive, so a setting
    // given only in samples or only in seconds is not compared across units.
    if (c.shiftSamples > 0 && c.windowSamples > 0 && c.shiftSamples * m >= c.windowSamples) {
        CreateMessageString(text, LookupMessage("leccmd:shift>windowsize"), c.windowSamples, c.shiftSamples, m,
                            c.windowSamples / (ana * m));
        refuse(text.c_str());
    }
    if (c.shiftSec > 0 && c.windowSec > 0 && c.shiftSec * m >= c.windowSec) {
        // The seconds values are passed in milliseconds (× 1000) for the message.
        CreateMessageString(text, LookupMessage("leccmd:shifts>windowsizes"), c.shiftSec * 1000.0, m,
                            c.windowSec * 1000.0, c.windowSec * 1000.0 / (ana * m));
        refuse(text.c_str());
    }
}

void checkMixer(Globals& g)
{
    std::string& kind1 = g.analyseur[0].kind;
    std::string& kind2 = g.analyseur[1].kind;
    int const type = g.parametres.mixerType;
    // A first analysis kind named on the command line other than "fft" is overridden below, with a
    // warning.
    bool const named1NotFft = g.anaKindGiven && kind1 != "fft";
    // The mask ignores the middle hex digit, so 0x302, 0x312 and 0x322 all take this branch (0x312
    // & 0xf0f = 0x302). The first input is forced to "fft" in this branch.
    if ((type & 0xf0f) == 0x302) {
        bool const odd2 = g.anaKindGiven2 && !isEnvelopeKindOrFft(kind2);
        if (named1NotFft || odd2)
            warnText(LookupMessage("leccmd:mixmullpc"));
        kind1 = "fft";
        if (odd2)
            kind2 = "lpc";
    } else if (type == 0x300) {
        if (named1NotFft)
            warnText(LookupMessage("leccmd:mixcrosslpc"));
        kind1 = "fft";
        if (!g.anaKindGiven2 || kind2 == "fft") {
            kind2 = "fft";
        } else if (kind2 == "lpc") {
            warnText(LookupMessage("leccmd:mixcrosslpc2"));
            g.parametres.mixParam[1] = 0.0f;
            g.parametres.mixParam[3] = 0.0f;
        } else {
            warnText(LookupMessage("leccmd:mixcrosslpc3"));
        }
    } else if (type == 0x301) {
        if (named1NotFft || (g.anaKindGiven2 && kind2 != "fft"))
            warnText(LookupMessage("leccmd:mixaddlpc"));
        kind1 = "fft";
        kind2 = "fft";
    } else {
        // This refusal fires for any mixer type outside the three families above.
        refuse(LookupMessage("leccmd:badmixtype"));
    }
}

// The input files and channel types, and the steps that follow the window.
void checkInputs(Globals& g)
{
    ParametresCanal* const canal = g.canal;
    bool const* const data = g.inputIsData;
    // In-place processing needs the output name left at "stdout". The name must be non-null for
    // `strcmp`.
    if (g.outputParams[0].inPlace && std::strcmp(g.parametres.outputFileName, "stdout") != 0) {
        std::string text;
        CreateMessageString(text, LookupMessage("leccmd:inplaceandoutputfile"), g.parametres.outputFileName);
        refuse(text.c_str());
    }
    // The first loop turns every "-" file into a memory channel. The second loop can then only
    // catch "mem" set explicitly on a channel whose file is not "-".
    for (ParametresCanal& c : g.canal)
        if (c.fileName && std::strcmp(c.fileName, "-") == 0)
            c.type = "mem";
    for (ParametresCanal& c : g.canal)
        if (c.type == "mem" && !(c.fileName && std::strcmp(c.fileName, "-") == 0))
            refuse(LookupMessage("leccmd:callbackiowfile"));
    // Only inputs that are sound, not data, have their window and shift types checked and joined.
    if (!data[0])
        channelType(canal[0], LookupMessage("leccmd:badwindowtype1"), LookupMessage("leccmd:badshifttype1"));
    if (!data[1])
        channelType(canal[1], LookupMessage("leccmd:badwindowtype2"), LookupMessage("leccmd:badshifttype2"));

    double const os = g.osControl.anaOversampling;
    // Both channels derive their default shift from the first channel's window divided by the
    // analysis oversampling, in samples and in seconds. For example, a window of 2048 with
    // oversampling 8 gives a shift of 256.
    for (ParametresCanal& c : g.canal)
        if (c.defaultShift) {
            c.shiftSamples = canal[0].windowSamples / os;
            c.shiftSec = canal[0].windowSec / os;
        }
}

// What the synthesis and the analyses read: an analysis or data for each
// input the synthesis takes, no analysis of data, and the kinds a single
// input can synthesise from.
void checkSources(Globals& g)
{
    ParametresCanal* const canal = g.canal;
    ParametresAnalyseur* const ana = g.analyseur;
    bool const* const data = g.inputIsData;
    if (g.synthesis) {
        // Only an explicitly given shift is checked against the window; a default shift is a
        // fraction of it by construction.
        if (!canal[0].defaultShift)
            shiftAgainstWindow(g);
        if (!ana[0].enabled && !data[0])
            refuse(LookupMessage("leccmd:synthfromsnd1"));
        if (g.secondInput && !ana[1].enabled && !data[1])
            refuse(LookupMessage("leccmd:synthfromsnd2"));
    }
    if (ana[0].enabled && data[0])
        refuse(LookupMessage("leccmd:analysiswithdataU"));
    if (ana[1].enabled && data[1])
        refuse(LookupMessage("leccmd:analysiswithdataD"));

    // Glottis envelope settings act only with an f0 file, so without one they are reported as
    // unused but left as they are.
    if ((!ana[0].envGl1.empty() || !ana[0].envGl2.empty() || !ana[0].envGl3.empty()) && canal[0].f0File.empty())
        warnText(LookupMessage("leccmd:envgl_not_used"));
    if ((!ana[1].envGl1.empty() || !ana[1].envGl2.empty() || !ana[1].envGl3.empty()) && canal[1].f0File.empty())
        warnText(LookupMessage("leccmd:envgl_not_used2"));

    // A single input cannot synthesise from "lpc" or "mask", so either kind falls back to "fft"
    // with a warning.
    if (!g.secondInput && g.synthesis && ana[0].enabled) {
        if (ana[0].kind == "lpc") {
            warnText(LookupMessage("leccmd:nolpc"));
            ana[0].kind = "fft";
        }
        if (ana[0].kind == "mask") {
            warnText(LookupMessage("leccmd:nomask"));
            ana[0].kind = "fft";
        }
    }
    g.parametres.firstInputUFlag = canal[0].uFlag;
}

// The output that the sources can give, and the channels an analysis keeps.
void checkOutputs(Globals& g)
{
    ParametresCanal* const canal = g.canal;
    ParametresAnalyseur* const ana = g.analyseur;
    bool const* const data = g.inputIsData;
    // An input is a source of analysis data when it is analysed or read as data.
    bool const source0 = ana[0].enabled || data[0];
    if (source0 && !g.synthesis && g.outputParams[0].soundFormatGiven)
        refuse(LookupMessage("leccmd:dataoutputsndrequest"));
    // Sound output with a data-output request is allowed only when the first input is read as data
    // and not analysed again.
    if (g.synthesis && g.outputIsData && !(data[0] && !ana[0].enabled))
        refuse(LookupMessage("leccmd:sndoutputdatarequest"));
    if (data[0] && canal[0].channelChosen)
        refuse(LookupMessage("leccmd:Cflagana"));
    if (data[1] && canal[1].channelChosen)
        refuse(LookupMessage("leccmd:cflagana"));

    // Keeping all channels is dropped when the first input is data, or when analysis and synthesis
    // disagree. The kept channel is then selected alone, and the output's keep index is reset to
    // -1.
    if (canal[0].channelKeep && (data[0] || ana[0].enabled != static_cast<bool>(g.synthesis))) {
        warnText(LookupMessage("leccmd:keepchannelana"));
        canal[0].channelKeep = false;
        g.selectedChannel = canal[0].channelIndex;
        g.channelSelected = true;
        g.outputParams[0].channelIndexKeep = -1;
    }
    // This lambda keeps a channel chosen without keep. Otherwise it falls back to channel 0 alone.
    auto chooseOneChannel = [](ParametresCanal& c) {
        if (!c.channelChosen || c.channelKeep) {
            c.channelChosen = true;
            c.channelKeep = false;
            c.channelIndex = 0;
        }
    };
    // A data-frame output spares only the first input from being cut to one channel.
    if (ana[0].enabled && !g.synthesis && !g.outputTable && !g.dataFrameOutput)
        chooseOneChannel(canal[0]);
    if (ana[1].enabled && !g.synthesis && !g.outputTable)
        chooseOneChannel(canal[1]);
}

// The combinations of the two inputs, of analysis output and time changes.
void checkCombinations(Globals& g)
{
    ParametresAnalyseur* const ana = g.analyseur;
    bool const* const data = g.inputIsData;
    bool const source0 = ana[0].enabled || data[0];
    bool const source1 = ana[1].enabled || data[1];
    if (g.secondInput && ana[1].enabled && ana[1].kind == "mask")
        refuse(LookupMessage("leccmd:nomaskch2"));
    if (g.secondInput && source0 != source1)
        refuse(LookupMessage("leccmd:mixsndandanalysis"));
    // Analysis without synthesis always implies an analysis output. The warning is skipped when
    // data output was asked for anyway.
    if (source0 && !g.synthesis && !ana[0].outputChosen) {
        if (!g.outputIsData)
            warnText(LookupMessage("leccmd:nosynthesis"));
        ana[0].outputChosen = true;
    }
    // This reads the flag just set above, so any source without synthesis and with resampling is
    // refused here.
    if (ana[0].outputChosen && (g.synthesis || g.resample))
        refuse(LookupMessage("leccmd:analysedatafromaudio"));
    if (g.parametres.timeModification && !source0)
        refuse(LookupMessage("leccmd:nodilationwithanalysisdata"));
    // The negated comparison also refuses a NaN minimum, not only zero or a negative one.
    if (!(g.breakPointDesc.readBPminval(BP_DILATION) > 0))
        refuse(LookupMessage("leccmd:baddilate"));
    if (g.mixerGiven && !g.secondInput)
        refuse(LookupMessage("leccmd:cannotmix"));
    // The mixer is validated only with a second input; a mixer without one was already refused
    // just above.
    if (g.secondInput)
        checkMixer(g);
}

// The framing of inputs without analysis, and what synthesis and output kinds allow.
void checkFraming(Globals& g)
{
    ParametresCanal* const canal = g.canal;
    ParametresAnalyseur* const ana = g.analyseur;
    bool const* const data = g.inputIsData;
    // An input that is neither analysed nor data is framed with shift equal to window, with no
    // default shift or framing flag. This is the last write to these fields, after the shift
    // checks of `checkSources`.
    for (int k = 0; k < 2; ++k)
        if (!ana[k].enabled && !data[k]) {
            canal[k].shiftSec = canal[k].windowSec;
            canal[k].shiftSamples = canal[k].windowSamples;
            canal[k].defaultShift = false;
            canal[k].framingFlag = false;
        }
    if (!g.synthesis && g.parametres.timeModification && !g.dataFrameOutput)
        refuse(LookupMessage("leccmd:dilimpossible"));
    if (g.synthesis && (ana[0].kind == "pic" || ana[0].kind == "mask" || ana[0].kind == "f0"))
        refuse(LookupMessage("leccmd:synthesimp"));
    // The transient-output test below runs after this one, so a transient output clears the
    // normalisation flags even for a mask analysis.
    if (ana[0].kind == "mask" && !ana[0].nsFlag) {
        warnText(LookupMessage("leccmd:normalistionexpected"));
        ana[0].nsFlag = ana[1].nsFlag = true;
    }
    if (g.outputTransientMode != 0)
        ana[0].nsFlag = ana[1].nsFlag = false;
    if (g.dataFrameOutput && g.outputMarkerKind > 0)
        throwParameter(LookupMessage("leccmd:framenoaverage"), kLeccmdPlace);
}

} // namespace

// The steps run in this order because later steps read fields that earlier ones set or correct,
// such as channel types, shifts, analysis kinds and chosen outputs.
void checkpar(Globals* globals)
{
    Globals& g = *globals;
    checkInputs(g);
    checkSources(g);
    checkOutputs(g);
    checkCombinations(g);
    checkFraming(g);
}
