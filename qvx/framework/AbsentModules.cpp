/*
 * Defines the factories of module kinds this build does not contain, each of which refuses every
 * call. Every factory passes its own name (`__func__`) to `refuse`, which looks it up in
 * `kAbsentModules` and either throws `InternalError` with the row's text or hands that text to
 * `MessageDie`. The table and the factories are tied only by the function name. Renaming a factory
 * without renaming its row leads to the fallback error that names the missing row.
 */
#include "framework/AbsentModules.h"

#include <cstring>
#include <string>

#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace qvx_internal {

// Each row pairs a factory name with how it refuses and with the text shown. There are 43 rows,
// one for each factory below. The lookup takes the first row whose name matches, so a duplicated
// name would make the later row unreachable. Rows with `internalError` true are the 29 filters,
// analyses and effects. The 14 output channels and further inputs use `MessageDie`.
AbsentModule const kAbsentModules[] = {
    {"new_iir", true, "iir filter not available in this version of Quavix!\n"},
    {"new_denoise", true, "denoise filter is not available in this version of Quavix!\n"},
    {"new_clipping", true, "clipping filter is not available in this version of Quavix!\n"},
    {"new_subtract", true, "subtract filter is not available in this version of Quavix!\n"},
    {"new_fshift", true, "fshift filter is not available in this version of Quavix!\n"},
    {"new_vconv", true, "Voice conversion filter is not available in this version of Quavix!\n"},
    {"new_fof", true, "fof filter is not available in this version of Quavix!\n"},
    {"new_fifof", true, "fifof filter is not available in this version of Quavix!\n"},
    {"new_surface", true, "surface filter is not available in this version of Quavix!\n"},
    {"new_comgab", true, "comgab filter is not available in this version of Quavix!\n"},
    {"new_gabarit", true, "gabarit filter is not available in this version of Quavix!\n"},
    {"new_harmony", true, "harmony filter is not available in this version of Quavix!\n"},
    {"new_envscal", true, "envscal filter is not available in this version of Quavix!\n"},
    {"new_breakpt", true, "breakpt filter is not available in this version of Quavix!\n"},
    {"new_bande", true, "band filter is not available in this version of Quavix!\n"},
    {"new_ar", true, "ar filter is not available in this version of Quavix!\n"},
    {"new_formant_tenv", true, "formant_tenv analysis is not available in this version of Quavix!\n"},
    {"new_formant_ced", true, "formant_ced analysis is not available in this version of Quavix!\n"},
    {"new_formant", true, "formant analysis is not available in this version of Quavix!\n"},
    {"new_ced", true, "ced analysis is not available in this version of Quavix!\n"},
    {"new_f0p", true, "percussive f0 analysis is not available in this version of Quavix!\n"},
    {"new_mask", true, "mask analysis is not available in this version of Quavix!\n"},
    {"new_pic", true, "pic analysis is not available in this version of Quavix!\n"},
    {"new_newfreeze", true, "newfreeze analysis is not available in this version of Quavix!\n"},
    {"new_freeze", true, "freeze analysis is not available in this version of Quavix!\n"},
    {"new_reass_fft", true, "reassigned fft analysis is not available in this version of Quavix!\n"},
    {"new_gainfollow", true, "gain follower not available in this version of Quavix!\n"},
    {"new_envfollow", true, "env follower not available in this version of Quavix!\n"},
    {"new_tremolo", true, "tremolo effect not available in this version of Quavix!\n"},
    {"new_oca_data_glottis", false, "ocanal/outfile/oca-data-glottis not available"},
    {"new_oca_data_mask", false, "ocanal/outfile/oca-data-mask not available"},
    {"new_oca_data_lpc", false, "ocanal/outfile/oca-data-lpc not available"},
    {"new_oca_data_formant", false, "ocanal/outfile/oca-data-formant not available"},
    {"new_oca_data_f0", false, "ocanal/outfile/oca-data-f0 not available"},
    {"new_oca_data_complex", false, "ocanal/outfile/oca-data-cxx not available"},
    {"new_oca_data_ampphase", false, "ocanal/outfile/oca-data-ampphase not available"},
    {"new_oca_data_ampfreq", false, "ocanal/outfile/oca-data-ampfreq not available"},
    {"new_oca_data_vuf", false, "ocanal/outfile/oca-data-vuf not available"},
    {"new_oca_data_transient", false, "ocanal/outfile/oca-data-transients not available"},
    {"new_ocanal_son", false, "ocanal/outfile/ocanal-son not available"},
    {"new_canal_data", false, " icadata  module not available! \n"},
    {"new_canal_num_pos", false, " ica-num-pos  module not available! \n"},
    {"new_canal_num_num", false, " ica-num-num  module not available! \n"},
};

// This is the element count, derived from the array's size in bytes. It is defined here because
// the header declares the array without a bound, so `sizeof` gives the length only in this file.
// With the rows above it is 43.
std::size_t const kAbsentModuleCount = sizeof kAbsentModules / sizeof kAbsentModules[0];

} // namespace qvx_internal

namespace {

// Every absent factory ends here with its own row of the table.
[[noreturn]] void refuse(char const* factory)
{
    using namespace qvx_internal;
    // This is a linear scan in table order. It runs only on a refused call, so its cost does not
    // matter.
    for (std::size_t i = 0; i < kAbsentModuleCount; ++i) {
        AbsentModule const& row = kAbsentModules[i];
        // The comparison is an exact match with `strcmp`. `__func__` yields the unqualified name,
        // for example "new_iir", so the row must spell the function name exactly.
        if (std::strcmp(row.factory, factory) != 0)
            continue;
        // Filter, analysis and effect rows throw with the row text unchanged and code -1.
        if (row.internalError)
            throw qvx_2_99_94::InternalError(row.text, -1);
        // The row text goes in as the argument of "%s", not as the format. Any percent sign in it
        // is therefore printed rather than read as a conversion.
        MessageDie("%s", row.text);
    }
    // This is reached only when no row carries the caller's name. The error then names the factory
    // whose row is missing.
    throw qvx_2_99_94::InternalError(std::string("no refusal for ") + factory + "\n", -1);
}

} // namespace

// The parameters are unnamed because none is read. No return statement is needed, since `refuse`
// is `[[noreturn]]` and control never reaches the end of the body.
Module* new_iir(char const*, Globals*, Parametres*, int)
{
    refuse(__func__);
}

// This is the first of the four simple-filter factories, which take the
// `AbsentSimpleFilterFactory` arguments.
Module* new_denoise(ParametresFiltre*, bool, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_clipping(ParametresFiltre*, bool, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_subtract(ParametresFiltre*, bool, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_fshift(ParametresFiltre*, bool, Globals*, int, int)
{
    refuse(__func__);
}

// This and the factories down to `new_ar` take the full filter argument list, including the
// `APTransfer` vector and the combine mode. None of these arguments is touched.
Module* new_vconv(ParametresFiltre*, std::vector<APTransfer>&, bool&, bool, Combine_Mode, bool, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_fof(ParametresFiltre*, std::vector<APTransfer>&, bool&, bool, Combine_Mode, bool, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_fifof(ParametresFiltre*, std::vector<APTransfer>&, bool&, bool, Combine_Mode, bool, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_surface(ParametresFiltre*, std::vector<APTransfer>&, bool&, bool, Combine_Mode, bool, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_comgab(ParametresFiltre*, std::vector<APTransfer>&, bool&, bool, Combine_Mode, bool, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_gabarit(ParametresFiltre*, std::vector<APTransfer>&, bool&, bool, Combine_Mode, bool, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_harmony(ParametresFiltre*, std::vector<APTransfer>&, bool&, bool, Combine_Mode, bool, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_envscal(ParametresFiltre*, std::vector<APTransfer>&, bool&, bool, Combine_Mode, bool, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_breakpt(ParametresFiltre*, std::vector<APTransfer>&, bool&, bool, Combine_Mode, bool, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_bande(ParametresFiltre*, std::vector<APTransfer>&, bool&, bool, Combine_Mode, bool, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_ar(ParametresFiltre*, std::vector<APTransfer>&, bool&, bool, Combine_Mode, bool, Globals*, int, int)
{
    refuse(__func__);
}

// These are the analysis factories. Their rows refuse with `InternalError`.
Module* new_formant_tenv(ParametresAnalyseur*, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_formant_ced(ParametresAnalyseur*, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_formant(ParametresAnalyseur*, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_ced(ParametresAnalyseur*, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_f0p(ParametresAnalyseur*, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_mask(ParametresAnalyseur*, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_pic(ParametresAnalyseur*, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_newfreeze(ParametresAnalyseur*, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_freeze(ParametresAnalyseur*, Globals*, int, int)
{
    refuse(__func__);
}

Module* new_reass_fft(ParametresAnalyseur*, Globals*, int, int)
{
    refuse(__func__);
}

// These are the effect factories. Their argument list is the same as that of `new_iir` above.
Module* new_gainfollow(char const*, Globals*, Parametres*, int)
{
    refuse(__func__);
}

Module* new_envfollow(char const*, Globals*, Parametres*, int)
{
    refuse(__func__);
}

Module* new_tremolo(char const*, Globals*, Parametres*, int)
{
    refuse(__func__);
}

// From here on, the output-channel and input-channel factories refuse through `MessageDie` rather
// than by throwing.
Module* new_oca_data_glottis(Globals*, int)
{
    refuse(__func__);
}

Module* new_oca_data_mask(Globals*, int)
{
    refuse(__func__);
}

Module* new_oca_data_lpc(Globals*, int)
{
    refuse(__func__);
}

Module* new_oca_data_formant(Globals*, int)
{
    refuse(__func__);
}

Module* new_oca_data_f0(Globals*, int)
{
    refuse(__func__);
}

Module* new_oca_data_complex(Globals*, int)
{
    refuse(__func__);
}

Module* new_oca_data_ampphase(Globals*, int)
{
    refuse(__func__);
}

Module* new_oca_data_ampfreq(Globals*, int)
{
    refuse(__func__);
}

Module* new_oca_data_vuf(Globals*, int)
{
    refuse(__func__);
}

Module* new_oca_data_transient(Globals*, int)
{
    refuse(__func__);
}

Module* new_ocanal_son(Globals*, int)
{
    refuse(__func__);
}

// This is the only factory that takes both channel and analyser parameters. Like the rest, it
// ignores them.
Module* new_canal_data(Globals*, ParametresCanal*, ParametresAnalyseur*, Module_Canal_Base**, int, int)
{
    refuse(__func__);
}

Module* new_canal_num_pos(Globals*, ParametresCanal*, int, int)
{
    refuse(__func__);
}

Module* new_canal_num_num(Globals*, ParametresCanal*, int, int)
{
    refuse(__func__);
}

// Returns a pointer to a string literal, which has static storage and must not be freed.
char const* version_absent_modules()
{
    return "absent-modules 2.99.94";
}
