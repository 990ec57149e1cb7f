#pragma once

// Factories of the module kinds that the option parser and the graph builder
// know but that this build does not contain. Each keeps the argument list of
// the kind it stands for and refuses every call with its fixed text: the
// filters, analyses and effects with InternalError (code -1), the output
// channels and further inputs through MessageDie (KernelExit, code -42).

#include <cstddef>
#include <vector>

#include "framework/APTransfer.h"
#include "framework/Combine_Mode.h"

class Module;
class Module_Canal_Base;
struct Globals;
struct Parametres;
struct ParametresAnalyseur;
struct ParametresCanal;
struct ParametresFiltre;

namespace qvx_internal {

struct AbsentModule {
    char const* factory;
    // InternalError when set, else MessageDie.
    bool internalError;
    char const* text;
};

extern AbsentModule const kAbsentModules[];
extern std::size_t const kAbsentModuleCount;

} // namespace qvx_internal

// The shared argument lists of the absent filters and analyses.
using AbsentFilterFactory = Module*(ParametresFiltre*, std::vector<APTransfer>&, bool&, bool, Combine_Mode, bool,
                                    Globals*, int, int);
using AbsentAnalysisFactory = Module*(ParametresAnalyseur*, Globals*, int, int);
using AbsentSimpleFilterFactory = Module*(ParametresFiltre*, bool, Globals*, int, int);
using AbsentEffectFactory = Module*(char const*, Globals*, Parametres*, int);
using AbsentOutputFactory = Module*(Globals*, int);

[[noreturn]] AbsentEffectFactory new_iir;
[[noreturn]] AbsentSimpleFilterFactory new_denoise;
[[noreturn]] AbsentSimpleFilterFactory new_clipping;
[[noreturn]] AbsentSimpleFilterFactory new_subtract;
[[noreturn]] AbsentSimpleFilterFactory new_fshift;
[[noreturn]] AbsentFilterFactory new_vconv;
[[noreturn]] AbsentFilterFactory new_fof;
[[noreturn]] AbsentFilterFactory new_fifof;
[[noreturn]] AbsentFilterFactory new_surface;
[[noreturn]] AbsentFilterFactory new_comgab;
[[noreturn]] AbsentFilterFactory new_gabarit;
[[noreturn]] AbsentFilterFactory new_harmony;
[[noreturn]] AbsentFilterFactory new_envscal;
[[noreturn]] AbsentFilterFactory new_breakpt;
[[noreturn]] AbsentFilterFactory new_bande;
[[noreturn]] AbsentFilterFactory new_ar;
[[noreturn]] AbsentAnalysisFactory new_formant_tenv;
[[noreturn]] AbsentAnalysisFactory new_formant_ced;
[[noreturn]] AbsentAnalysisFactory new_formant;
[[noreturn]] AbsentAnalysisFactory new_ced;
[[noreturn]] AbsentAnalysisFactory new_f0p;
[[noreturn]] AbsentAnalysisFactory new_mask;
[[noreturn]] AbsentAnalysisFactory new_pic;
[[noreturn]] AbsentAnalysisFactory new_newfreeze;
[[noreturn]] AbsentAnalysisFactory new_freeze;
[[noreturn]] AbsentAnalysisFactory new_reass_fft;
[[noreturn]] AbsentEffectFactory new_gainfollow;
[[noreturn]] AbsentEffectFactory new_envfollow;
[[noreturn]] AbsentEffectFactory new_tremolo;

[[noreturn]] AbsentOutputFactory new_oca_data_glottis;
[[noreturn]] AbsentOutputFactory new_oca_data_mask;
[[noreturn]] AbsentOutputFactory new_oca_data_lpc;
[[noreturn]] AbsentOutputFactory new_oca_data_formant;
[[noreturn]] AbsentOutputFactory new_oca_data_f0;
[[noreturn]] AbsentOutputFactory new_oca_data_complex;
[[noreturn]] AbsentOutputFactory new_oca_data_ampphase;
[[noreturn]] AbsentOutputFactory new_oca_data_ampfreq;
[[noreturn]] AbsentOutputFactory new_oca_data_vuf;
[[noreturn]] AbsentOutputFactory new_oca_data_transient;
[[noreturn]] AbsentOutputFactory new_ocanal_son;
[[noreturn]] Module* new_canal_data(Globals*, ParametresCanal*, ParametresAnalyseur*, Module_Canal_Base**, int, int);
[[noreturn]] Module* new_canal_num_pos(Globals*, ParametresCanal*, int, int);
[[noreturn]] Module* new_canal_num_num(Globals*, ParametresCanal*, int, int);
char const* version_absent_modules();
