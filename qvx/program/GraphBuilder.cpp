/*
 * Builds the processing graph of a run. For each channel a ChannelBuilder assembles one patch in a
 * fixed order: main input, raw analysis, analysis, filters, an optional second input joined by a
 * mixer, synthesis, an amplitude module, resampling and output. Each finished patch is appended to
 * g->patches. Thread connectors go between stages while g's thread limit allows, and the stage
 * count they raise also decides the output mutex. The second-input patch is shared between
 * channels through a pointer and a reuse flag owned by buildGraph, which releases it at the end or
 * on any exception.
 */
#include "program/GraphBuilder.h"

#include <cstring>
#include <string>

#include "analysis/Fft.h"
#include "analysis/Fft_Module.h"
#include "analysis/Module_Analyseur.h"
#include "envelope/AnalysisFactories.h"
#include "framework/AbsentModules.h"
#include "framework/Canal_Num_Mem.h"
#include "framework/Globals.h"
#include "framework/ICanalSpecData.h"
#include "framework/Module_Canal_Base.h"
#include "framework/Module_Canal_Data_Mem.h"
#include "framework/Module_Mixer.h"
#include "framework/Module_Patch.h"
#include "framework/Ocanal_Data_Mem.h"
#include "framework/Ocanal_Mem.h"
#include "framework/Patches.h"
#include "framework/SPAdd.h"
#include "framework/SPCross.h"
#include "framework/SPMul.h"
#include "framework/ThreadConnect.h"
#include "grelm/CodeNames.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"
#include "analysis/Module_Resampler.h"
#include "synthesis/Module_Synthese.h"

using qvx_2_99_94::InternalError;
using qvx_2_99_94::ParameterError;

namespace {

using AnalysisFactory = Module* (*)(ParametresAnalyseur*, Globals*, int, int);

// Wraps new_fft in a function of the AnalysisFactory type so both tables can hold it.
Module* fftFactory(ParametresAnalyseur* p, Globals* g, int ch, int input) { return new_fft(p, g, ch, input); }

// One analysis kind of the main input: its factory and the data-output kind
// it needs. accepted is the other kind it tolerates besides 0 (-1: any kind).
struct AnalysisKind {
    char const* name;
    AnalysisFactory factory;
    int accepted;
    // The output data kind written after the check.
    int becomes;
};

// Traced through analysis(): "pic" sets an output kind of 0 to 3, keeps 3 and refuses 1. "fft"
// never refuses; it sets 0 to 1 and leaves any other kind as it is.
AnalysisKind const kAnalysisKinds[] = {
    {"fft", fftFactory, -1, 1},
    {"ced", new_ced, 1, 1},
    {"ced_inv", new_ced, 1, 1},
    {"lpc", new_lpc, 1, 1},
    {"lpc_inv", new_lpc, 1, 1},
    {"tenv", new_tenv, 1, 1},
    {"tenv_inv", new_tenv, 1, 1},
    {"freeze", new_freeze, 1, 1},
    {"newfreeze", new_newfreeze, 1, 1},
    {"reasfft", new_reass_fft, 1, 1},
    {"pic", new_pic, 3, 3},
    {"mask", new_mask, 4, 4},
    {"f0", new_f0, 5, 5},
    {"f0p", new_f0p, 5, 5},
    {"formant_lpc", new_formant, 6, 6},
    {"formant_ced", new_formant_ced, 6, 6},
    {"formant_tenv", new_formant_tenv, 6, 6},
};

// The analysis kinds of the second input, which take no output kind.
struct SecondAnalysisKind {
    char const* name;
    AnalysisFactory factory;
};

// A second-input kind missing here is refused in secondInput.
SecondAnalysisKind const kSecondAnalysisKinds[] = {
    {"fft", fftFactory}, {"freeze", new_freeze}, {"newfreeze", new_newfreeze}, {"lpc", new_lpc},
    {"pic", new_pic},    {"mask", new_mask},     {"ced", new_ced},             {"tenv", new_tenv},
};

bool isOneOf(std::string const& kind, std::initializer_list<char const*> kinds)
{
    for (char const* k : kinds)
        if (kind == k)
            return true;
    return false;
}

// Drops the patch's module references from the front, then the patch.
void releasePatch(Module_Patch*& patch)
{
    // Null is accepted. The pointer is cleared so the next channel builds a new second patch and a
    // later release does nothing.
    if (!patch)
        return;
    while (!patch->mModules.empty())
        patch->mModules.pop_front();
    delete patch;
    patch = nullptr;
}

// A null a never matches, so an unset file name is not taken for "-".
bool sameText(char const* a, char const* b) { return a && std::strcmp(a, b) == 0; }

[[noreturn]] void refuse(char const* place, char const* key)
{
    throw ParameterError(place, LookupMessage(key), -1);
}

using SpectralFilterFactory = AbsentFilterFactory*;

struct SpectralFilter {
    ModuleTypesE code;
    SpectralFilterFactory factory;
};

SpectralFilter const kSpectralFilters[] = {
    {FIL_BANDE, new_bande},     {FIL_GABARIT, new_gabarit}, {FIL_HARMONY, new_harmony}, {FIL_BREAKPT, new_breakpt},
    {FIL_AR, new_ar},           {FIL_SURFACE, new_surface}, {FIL_FIFOF, new_fifof},     {FIL_FOF, new_fof},
    {FIL_COMGAB, new_comgab},   {FIL_ENVSCAL, new_envscal}, {FIL_VCONV, new_vconv},
};

// Null for codes outside the table; filters() uses this both to find the last spectral filter and
// to skip other entries.
SpectralFilterFactory spectralFilter(ModuleTypesE code)
{
    for (SpectralFilter const& f : kSpectralFilters)
        if (f.code == code)
            return f.factory;
    return nullptr;
}

// The patch of one channel, built step by step; stage counts the part
// patches of the channel so far.
class ChannelBuilder {
public:
    ChannelBuilder(Globals* g, int ch) : g(g), ch(ch) {}

    void build(Module_Patch*& second, bool& secondReused);

private:
    bool synthesises() const { return g->synthesis != 0; }
    int threadLimit() const { return g->parametres.threadLimit; }
    // A run fed and drained through memory has only its first channel cut into parts.
    bool memoryRun() const { return (g->memoryInput[0] || g->memoryInput[1]) && g->memoryOutput; }

    void push(Module* m) { push_module(g->currentPatch, m); }
    // Each connector counts as a stage; rawAnalysis sets stage to 2 directly for its own
    // connector.
    void pushConnector(int track)
    {
        push(new_threadconnector(g, ch, track));
        ++stage;
    }

    void mainInput();
    void rawAnalysis();
    void analysis();
    void filters(int input, Module_Patch* patch);
    void secondInput(Module_Patch*& second, bool& secondReused);
    void ampModule();
    void output();

    Globals* g;
    int ch;
    int stage = 1;
    bool backward = false;
    bool f0Analysis = false;
};

void checkInputModule(Module_Patch* patch, char const* patchName, char const* what)
{
    // Only the last module of a new patch, its input module, is checked. Callers static_cast the
    // same lookup afterwards, relying on this throw when it fails.
    if (!patch->mModules.back()->matchesType(Module_Canal_Base::mCanalBaseID)) {
        std::string text;
        CreateMessageString(text, LookupMessage("general:dynamiccast"), patchName, what);
        throw InternalError(text, -1);
    }
}

Module* soundInput(Globals* g, int ch, int input, char const* badKey)
{
    ParametresCanal* canal = &g->canal[input];
    // refuse never returns, so no value is needed after the switch.
    switch (chainetocode(canal->channelType)) {
    case NUM_NUM: return new_canal_num_num(g, canal, ch, input);
    case NUM_POS: return new_canal_num_pos(g, canal, ch, input);
    case NUM_MEM: return new_canal_num_mem(g, canal, ch, input);
    default: refuse("QVXmain::", badKey);
    }
}

void ChannelBuilder::mainInput()
{
    ParametresCanal* canal = &g->canal[0];
    Module* input;
    // A data input is read as data only when analysis is on. Mode 3 reads analysis data, a file
    // name "-" reads from memory and any other name from a file. Modes 1 and 2 read spectral data;
    // otherwise the channel type picks a sound reader.
    if (g->inputIsData[0] && !g->noAnalysis) {
        if (g->memoryAnalysisMode == 3)
            input = new_canal_analysisdata(g, ch, 0, canal);
        else if (sameText(canal->fileName, "-"))
            input = new_canal_data_mem(g, canal, &g->analyseur[0], ch, 0);
        else
            input = new_canal_data(g, canal, &g->analyseur[0], nullptr, ch, 0);
    } else if (g->memoryAnalysisMode == 1 || g->memoryAnalysisMode == 2) {
        input = new_canal_specdata(g, ch, 0, canal);
    } else {
        input = soundInput(g, ch, 0, "qvx:badchantype1");
    }
    g->currentPatch = new_patch(input);
    checkInputModule(g->currentPatch, "QVXmain", "Canal can");
    auto* canalModule = static_cast<Module_Canal_Base*>(g->currentPatch->mModules.back()->matchesType(Module_Canal_Base::mCanalBaseID));
    // backward is handed to each filter module built later for this channel.
    backward = !canalModule->is_forward();
    canal->fileNameText = canal->fileName ? canal->fileName : "";
}

void ChannelBuilder::rawAnalysis()
{
    ParametresAnalyseur& a = g->analyseur[0];
    // Kinds that run on a raw FFT; with raw mode 0 and any other kind nothing is pushed here.
    bool const spectral =
        a.enabled && isOneOf(a.kind, {"fft", "ced", "ced_inv", "f0", "f0p", "formant_ced", "formant_tenv", "freeze",
                                      "newfreeze", "mask", "pic", "reasfft", "tenv", "tenv_inv"});
    if (g->rawAnalysisMode[0] == 0 && !spectral)
        return;
    // Mode 1 input already carries spectral data, so it gets no raw FFT.
    if (g->memoryAnalysisMode != 1)
        push(new_raw_fft(g, ch, 0, a, g->memoryAnalysisMode == 2));
    bool const plainSynthesis =
        synthesises() && !(g->parametres.shapeInvariance != 0 || !a.vuRemix.empty() || g->vufEstimated);
    // A connector after the raw FFT needs a spare thread: the limit must exceed 2 with synthesis
    // or resampling, else 1. Example: limit 2 with synthesis gives none; limit 3 gives one and
    // stage 2, unless synthesis is plain or this is a memory run.
    bool const fewThreads = threadLimit() <= (synthesises() || g->resample ? 2 : 1);
    if (plainSynthesis || fewThreads || memoryRun())
        return;
    push(new_threadconnector(g, ch, 0));
    stage = 2;
}

void ChannelBuilder::analysis()
{
    ParametresAnalyseur& a = g->analyseur[0];
    if (!a.enabled || a.kind == "raw")
        return;
    for (AnalysisKind const& k : kAnalysisKinds) {
        if (a.kind != k.name)
            continue;
        int& out = g->outputDataKind;
        if (k.accepted >= 0 && out != 0 && out != k.accepted) {
            std::string text;
            CreateMessageString(text, "inconsistent output format selected for -A%s, check your -O flags",
                                a.kind.c_str());
            throw ParameterError("QVXMain::", text, -1);
        }
        if (k.accepted >= 0 || out == 0)
            out = k.becomes;
        if (a.kind == "f0")
            f0Analysis = true;
        push(k.factory(&a, g, ch, 0));
        return;
    }
    // Reached only when no table entry matched the kind.
    refuse("QVXmain::", "qvx:badanaltype1");
}

void ChannelBuilder::filters(int input, Module_Patch* patch)
{
    std::vector<ParametresFiltre>& list = g->filters[input];
    char const* badKey = input == 0 ? "qvx:badfiltertype1" : "qvx:badfiltertype2";
    int& combineMax = input == 0 ? g->combineMaxTrack1 : g->combineMaxTrack2;
    std::vector<ModuleTypesE> codes;
    // Stays 0 when there is no spectral filter or only one at index 0.
    std::size_t lastSpectral = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        ModuleTypesE const code = chainetocode(list[i].name ? list[i].name : "");
        // Every name must map to a code whose 0xf00 bits equal 0x200, so one unknown name refuses
        // the list before any module is pushed.
        if ((code & 0xf00) != 0x200)
            refuse("QVXmain::", badKey);
        codes.push_back(code);
        if (spectralFilter(code))
            lastSpectral = i;
    }
    auto pushTo = [&](Module* m) { push_module(patch, m); };
    // Modules are pushed in three passes whatever the list order: clipping, denoise and subtract,
    // then spectral filters, then frequency shifts. Example: [fshift, bande, clip] becomes clip,
    // bande, fshift.
    for (std::size_t i = 0; i < list.size(); ++i) {
        switch (codes[i]) {
        case FIL_CLIP: pushTo(new_clipping(&list[i], backward, g, ch, input)); break;
        case FIL_DENOISE: pushTo(new_denoise(&list[i], backward, g, ch, input)); break;
        case FIL_SUB: pushTo(new_subtract(&list[i], backward, g, ch, input)); break;
        default: break;
        }
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        SpectralFilterFactory const factory = spectralFilter(codes[i]);
        if (!factory)
            continue;
        int mode = combineMax;
        // With the last spectral filter at index 0 the mode is forced to 2 and written back to the
        // track's setting in g, which later channels then read.
        if (lastSpectral == 0)
            mode = combineMax = 2;
        // i == lastSpectral tells each spectral filter whether it ends the chain.
        pushTo(factory(&list[i], g->filterTransfers[input], g->spectralFilterFlag[input], i == lastSpectral,
                       static_cast<Combine_Mode>(mode), backward, g, ch, input));
    }
    for (std::size_t i = 0; i < list.size(); ++i)
        if (codes[i] == FIL_FSHIFT)
            pushTo(new_fshift(&list[i], backward, g, ch, input));
}

void ChannelBuilder::secondInput(Module_Patch*& second, bool& secondReused)
{
    Module_Patch* const main = g->currentPatch;
    // Built only when no patch is kept from an earlier channel; a reused patch keeps its input,
    // analysis and filters.
    if (!second) {
        ParametresCanal* canal = &g->canal[1];
        Module* input = g->inputIsData[1] ? new_canal_data(g, canal, &g->analyseur[1], nullptr, ch, 1)
                                          : soundInput(g, ch, 1, "qvx:badchantype2");
        second = new_patch(input);
        checkInputModule(second, "second patch", "Canal scan ");
        auto* canalModule =
            static_cast<Module_Canal_Base*>(second->mModules.back()->matchesType(Module_Canal_Base::mCanalBaseID));
        // backward now follows the second input, and the second patch's filters below use it.
        backward = !canalModule->is_forward();
        Module* const secondInputModule = canalModule;
        ParametresAnalyseur& a = g->analyseur[1];
        if (g->rawAnalysisMode[1] != 0 ||
            isOneOf(a.kind, {"fft", "ced", "ced_inv", "freeze", "newfreeze", "mask", "pic", "tenv", "tenv_inv"}))
            push_module(second, new_raw_fft(g, ch, 1, a, false));
        AnalysisFactory factory = nullptr;
        for (SecondAnalysisKind const& k : kSecondAnalysisKinds)
            if (a.kind == k.name)
                factory = k.factory;
        if (!factory)
            refuse("QVXmain::", "qvx:badanaltype2");
        push_module(second, factory(&a, g, ch, 1));
        Module* const mainInputModule = main->mModules.front().get();
        // The two inputs must agree in sample rate and FFT size; either difference refuses the
        // run, quoting both values.
        if (mainInputModule->mSampleRate != secondInputModule->mSampleRate) {
            std::string text;
            CreateMessageString(text, LookupMessage("qvx:srate_different"), mainInputModule->mSampleRate,
                                secondInputModule->mSampleRate);
            throw ParameterError("qvx::\n", text, -1);
        }
        if (g->analyseur[0].fftSize != a.fftSize) {
            std::string text;
            CreateMessageString(text, LookupMessage("leccmd:nchannels_different"), g->analyseur[0].fftSize,
                                a.fftSize);
            throw ParameterError("qvx::\n", text, -1);
        }
        filters(1, second);
    }
    Module* mixer;
    // Only the 0xf0f bits choose the mixer; any other value refuses.
    switch (g->parametres.mixerType & 0xf0f) {
    case 0x300: mixer = new_cross(g, g->parametres.mixerCrossFile, &g->parametres, ch); break;
    case 0x301: mixer = new_spadd(g, g->parametres.mixParamFile[0], &g->parametres, ch); break;
    case 0x302: mixer = new_spmul(g, nullptr, &g->parametres, ch); break;
    default: refuse("QVXmain::", "qvx:badmixertype");
    }
    // The main branch publishes its frame header to the second branch, which
    // is appended once however many channels it serves.
    add_patch(mixer, second, main, secondReused);
    // The patch is kept when the second input has no channel after this one or one channel was
    // chosen from it; otherwise it is released so the next channel builds its own. Example: a
    // two-channel second input is rebuilt for channel 1 and kept from then on.
    if (g->canal[1].channelCount <= ch + 1 || g->canal[1].channelChosen) {
        secondReused = true;
        return;
    }
    releasePatch(second);
    secondReused = false;
}

void ChannelBuilder::ampModule()
{
    Parametres& p = g->parametres;
    // A null name reads as empty and is refused.
    switch (chainetocode(p.ampModuleName ? p.ampModuleName : "")) {
    case MOD_ENVELOP: push(new_envfollow(p.ampModuleParam, g, &p, ch)); break;
    case MOD_GAIN: push(new_gainfollow(p.ampModuleParam, g, &p, ch)); break;
    case MOD_FILTER: push(new_iir(p.ampModuleParam, g, &p, ch)); break;
    case MOD_TREMOLO: push(new_tremolo(p.ampModuleParam, g, &p, ch)); break;
    default: refuse("QVXmain::", "qvx:badamptype");
    }
}

void ChannelBuilder::output()
{
    Parametres& p = g->parametres;
    ParametresOcanalSon& out = g->outputParams[0];
    ParametresOcanalSon& second = g->outputParams[1];
    // Without synthesis, an enabled analysis or a data input makes the output data, and "-" sends
    // it to memory before any kind is chosen.
    if (!synthesises() && (g->analyseur[0].enabled || g->inputIsData[0])) {
        g->dataOutput = true;
        if (sameText(p.outputFileName, "-")) {
            push(new_ocanal_data_mem(g, ch));
            return;
        }
        out.fileName = p.outputFileName;
        switch (g->outputDataKind) {
        case 1: push(new_oca_data_complex(g, ch)); break;
        case 2: push(new_oca_data_ampphase(g, ch)); break;
        case 3: push(new_oca_data_ampfreq(g, ch)); break;
        case 4: push(new_oca_data_mask(g, ch)); break;
        case 5:
            // Accepted only when this builder pushed the "f0" analysis.
            if (!f0Analysis)
                refuse("QVXmain::", "qvx:f0mismatch");
            push(new_oca_data_f0(g, ch));
            break;
        case 6: push(new_oca_data_formant(g, ch)); break;
        case 7: push(new_oca_data_transient(g, ch)); break;
        case 8: push(new_oca_data_vuf(g, ch)); break;
        case 10: push(new_oca_data_glottis(g, ch)); break;
        default: break;
        }
        return;
    }
    if (g->outputIsData)
        refuse("QVXmain::", "qvx:datafromsoundrequested");
    if (sameText(p.outputFileName, "-")) {
        out.fileName = "-";
        // A memory sound output with no chosen format gets 32-bit float samples.
        if (out.outputFormatKind == 0) {
            out.outputSampleCode = SAMPCODE_FLOAT;
            out.outputSampleSize = SAMPSIZE_32BIT;
        }
        push(new_ocanal_mem(g, ch));
        return;
    }
    // Made once, the first time a channel of a multi-channel run has a connector; later channels
    // see outputMutexReady and reuse it.
    if (g->channels >= 2 && stage >= 2 && !g->outputMutexReady) {
        g->outputMutex.emplace();
        g->outputMutexReady = true;
    }
    // An in-place output takes its format from the second output parameters and keeps its file
    // name. Otherwise the format is copied only when none was chosen, and "stdout" gets 32-bit
    // float.
    if (out.inPlace) {
        out.outputSampleCode = second.outputSampleCode;
        out.outputSampleSize = second.outputSampleSize;
        out.outputFormatKind = second.outputFormatKind;
    } else {
        out.fileName = p.outputFileName;
        if (out.outputFormatKind == 0) {
            if (sameText(p.outputFileName, "stdout")) {
                out.outputSampleCode = SAMPCODE_FLOAT;
                out.outputSampleSize = SAMPSIZE_32BIT;
            } else {
                out.outputSampleCode = second.outputSampleCode;
                out.outputSampleSize = second.outputSampleSize;
                out.outputFormatKind = second.outputFormatKind;
            }
        }
    }
    push(new_ocanal_son(g, ch));
}

void ChannelBuilder::build(Module_Patch*& second, bool& secondReused)
{
    mainInput();
    ParametresCanal const& canal = g->canal[0];
    // With channelKeep set, only channel channelIndex is processed; other channels get just their
    // input and output modules.
    bool const kept = !canal.channelKeep || ch == canal.channelIndex;
    if (kept) {
        // A data input skips raw analysis, analysis and main filters unless noAnalysis is set.
        if (!g->inputIsData[0] || g->noAnalysis) {
            rawAnalysis();
            analysis();
            bool const wantsConnector = !g->filters[0].empty() || g->secondInput;
            // This connector needs more spare threads: threadLimit - stage must exceed 3 with
            // resampling, else 2. Example: limit 8 and stage 2 give 6 > 2, so a connector is
            // pushed and stage becomes 3.
            if (wantsConnector && threadLimit() - stage > (g->resample ? 3 : 2) && !memoryRun())
                pushConnector(0);
            filters(0, g->currentPatch);
        }
        if (g->secondInput)
            secondInput(second, secondReused);
        // Later connectors need only stage below the limit; resampling gets another one before it
        // when synthesis is on.
        if (synthesises() && stage < threadLimit() && !memoryRun())
            pushConnector(0);
        if (synthesises())
            push(new_synthetiseur(g, ch));
        if (g->ampModule)
            ampModule();
        if (g->resample) {
            if (synthesises() && stage < threadLimit() && !memoryRun())
                pushConnector(0);
            push(new_resampler(g, ch));
        }
    }
    output();
    if (g->verbose)
        print_patch(g->currentPatch);
    // The finished patch moves into g->patches, and currentPatch is cleared for the next builder.
    g->patches.push_back(g->currentPatch);
    g->currentPatch = nullptr;
}

} // namespace

void buildGraph(Globals* g)
{
    Module_Patch* second = nullptr;
    bool secondReused = false;
    // On any exception the shared second patch is released before rethrowing; channel patches
    // already in g->patches stay there.
    try {
        for (int ch = 0; ch < g->channels; ++ch)
            ChannelBuilder(g, ch).build(second, secondReused);
    } catch (...) {
        releasePatch(second);
        throw;
    }
    releasePatch(second);
    g->reserveOutputHeaders();
    // One null analysis slot per channel for the main input, and for the second input only when it
    // is used.
    g->channelAnalyses[0].resize(static_cast<std::size_t>(g->channels), nullptr);
    if (g->secondInput)
        g->channelAnalyses[1].resize(static_cast<std::size_t>(g->channels), nullptr);
}
