/*
 * Converts between text names and the codes of module kinds, mask kinds, gabarit modes, FFT
 * encodings and tremolo shapes, and strips a single filter option from a name. A module name is
 * first matched whole, then has option suffixes such as "-noex" and "-transp" stripped step by
 * step, is compared with the filter names, and last is searched for in kPlainNames. Printing uses
 * the separate kPrintedNames table, so parsing and printing are two independent lists. Unknown
 * input maps to BADTYPE, MASK_BAD, 0 or a localized invalid text.
 */
#include "grelm/CodeNames.h"

#include <cstring>

#include "grelm/LangMessages.h"

namespace {

struct CodeName {
    ModuleTypesE code;
    char const* name;
};

// Names tried in this order once the options of the filters have been taken off.
CodeName const kPlainNames[] = {
    {FIL_VCONV, "vconv"},         {ANA_FFT, "fft"},
    {ANA_FREEZE, "freeze"},       {ANA_NEWFREEZE, "newfreeze"},
    {ANA_LPC, "lpc"},             {ANA_REASFFT, "reasfft"},
    {ANA_CED, "ced"},             {ANA_TENV, "tenv"},
    {ANA_PIC, "pic"},             {ANA_MASK, "mask"},
    {ANA_F0P, "f0p"},             {ANA_F0, "f0"},
    {RAW, "raw"},                 {ANA_FORMANT_LPC, "formant_lpc"},
    {ANA_FORMANT_CED, "formant_ced"}, {ANA_FORMANT_TENV, "formant_tenv"},
    {ANA_LPC_INV, "lpc_inv"},     {ANA_CED_INV, "ced_inv"},
    {ANA_TENV_INV, "tenv_inv"},   {MIX_CROSS, "cross"},
    {MIX_MUL, "mul"},             {MIX_AMUL, "amul"},
    {MIX_PMUL, "pmul"},           {MIX_ADD, "add"},
};

// The printed names; kinds absent from the build print as "BADTYPE".
CodeName const kPrintedNames[] = {
    {NUM_NUM, "num-num"},         {NUM_POS, "num-pos"},         {NUM_MEM, "num-mem"},
    {ANA_FFT, "fft"},             {ANA_CED, "ced"},             {ANA_F0, "f0"},
    {ANA_FORMANT_CED, "formant_ced"}, {ANA_LPC, "lpc"},         {ANA_FORMANT_LPC, "formant_lpc"},
    {ANA_MASK, "mask"},           {ANA_PIC, "pic"},             {ANA_REASFFT, "reasfft"},
    {ANA_TENV, "tenv"},           {ANA_FORMANT_TENV, "formant_tenv"}, {ANA_CED_INV, "ced_inv"},
    {ANA_F0P, "f0p"},             {ANA_LPC_INV, "lpc_inv"},     {ANA_TENV_INV, "tenv_inv"},
    {FIL_BANDE, "bande"},         {FIL_GABARIT, "gabarit"},     {FIL_HARMONY, "harmony"},
    {FIL_BREAKPT, "breakpt"},     {FIL_AR, "ar"},               {FIL_SURFACE, "surface"},
    {FIL_FIFOF, "fifof"},         {FIL_FOF, "fof"},             {FIL_CLIP, "clip"},
    {FIL_FSHIFT, "fshift"},       {FIL_SUB, "sub"},             {FIL_ENVSCAL, "envscal"},
    {FIL_VCONV, "vconv"},         {MIX_CROSS, "cross"},         {MIX_ADD, "add"},
    {MIX_MUL, "mul"},             {MIX_AMUL, "amul"},           {MIX_PMUL, "pmul"},
    {MOD_ENVELOP, "envlop"},      {MOD_GAIN, "gain"},           {MOD_FILTER, "iir"},
    {MOD_TREMOLO, "tremolo"},
};

// Erases only the first occurrence, found anywhere in the string, not only at its end.
void removeFirst(std::string& s, char const* what)
{
    std::size_t const at = s.find(what);
    if (at != std::string::npos)
        s.erase(at, std::strlen(what));
}

// Works on a copy and removes each option at most once, in the order given.
std::string without(std::string s, std::initializer_list<char const*> options)
{
    for (char const* option : options)
        removeFirst(s, option);
    return s;
}

} // namespace

ModuleTypesE chainetocode(std::string const& name)
{
    std::string w = name;
    for (auto [code, text] : {CodeName{NUM_NUM, "num-num"}, CodeName{NUM_MEM, "num-mem"}, CodeName{NUM_POS, "num-pos"},
                              CodeName{MOD_TREMOLO, "tremolo"}, CodeName{MOD_GAIN, "gain"},
                              CodeName{MOD_ENVELOP, "envelop"}, CodeName{MOD_FILTER, "filter"}})
        if (w == text)
            return code;

    w = without(w, {"-noex", "-transp"});
    if (w == "gabarit")
        return FIL_GABARIT;
    if (w == "comgab")
        return FIL_COMGAB;
    // These extra strips are not kept in w. envscal alone also sheds "-ml" and "-en", so
    // "envscal-ml-en" matches.
    if (without(w, {"-noex", "-transp"}) == "breakpt")
        return FIL_BREAKPT;
    if (without(w, {"-noex", "-ml", "-en"}) == "envscal")
        return FIL_ENVSCAL;
    if (w == "surface")
        return FIL_SURFACE;
    if (w == "harmony")
        return FIL_HARMONY;

    w = without(w, {"-noex", "-transp"});
    if (w == "bande")
        return FIL_BANDE;
    if (w == "ar")
        return FIL_AR;
    if (without(w, {"-noex"}) == "fifof")
        return FIL_FIFOF;
    if (without(w, {"-noex"}) == "fof")
        return FIL_FOF;
    // clip drops "-norm", and sub drops "-noex" and "-det", on top of what w has already lost.
    if (without(w, {"-norm"}) == "clip")
        return FIL_CLIP;
    if (w == "denoise")
        return FIL_DENOISE;
    if (without(w, {"-noex", "-det"}) == "sub")
        return FIL_SUB;
    if (without(w, {"-noex"}) == "fshift")
        return FIL_FSHIFT;

    // Plain names are compared after the stripping, so "fft-noex" also gives ANA_FFT.
    for (auto [code, text] : kPlainNames)
        if (w == text)
            return code;
    return BADTYPE;
}

char const* codetochaine(ModuleTypesE code)
{
    // The first entry with the code wins. FIL_COMGAB, for example, is not listed.
    for (auto [c, text] : kPrintedNames)
        if (c == code)
            return text;
    return "BADTYPE";
}

AnaMaskE chartomask(char const* name)
{
    if (std::strcmp(name, "amp") == 0)
        return MASK_AMP;
    if (std::strcmp(name, "freq") == 0)
        return MASK_FREQ;
    if (std::strcmp(name, "weight") == 0)
        return MASK_WEIGHT;
    if (std::strcmp(name, "all") == 0)
        return MASK_ALL;
    return MASK_BAD;
}

char const* masktochar(AnaMaskE code)
{
    switch (code) {
    case MASK_AMP: return "amp";
    case MASK_FREQ: return "freq";
    case MASK_WEIGHT: return "weight";
    // MASK_BAD and any other code not named here print as "all". A bad mask printed and read back
    // therefore becomes MASK_ALL.
    default: return "all";
    }
}

char const* GABenum_to_string(GabaritModeE mode)
{
    static char const* const names[] = {"8-bit log-amp", "Amplitude only", "Phase only",
                                        "amp+phase",     "freq+amp",       "real/imag",
                                        "Amplitude only (replace)", "full frame"};
    // The table is indexed by the mode's value, and any value outside 0..GAB_FULL_FRAME gets the
    // localized invalid text.
    if (mode < 0 || mode > GAB_FULL_FRAME)
        return LookupMessage("util:invalid");
    return names[mode];
}

char const* FFTencoding_to_string(int code)
{
    // Only bits 8 to 12 count, and exactly one of the four flags must be set. 0x0203 gives the
    // 0x200 text, while 0x0300 or 0x1000 gives the invalid text.
    switch (code & 0x1F00) {
    case 0x100: return LookupMessage("util:enc_complex");
    case 0x200: return LookupMessage("util:enc_ampphas");
    case 0x400: return LookupMessage("util:enc_ampfreq");
    case 0x800: return LookupMessage("util:enc_ampfreps");
    default: return LookupMessage("util:invalid");
    }
}

int ampliChaineToType(char const* name)
{
    static char const* const names[] = {"sinus", "carre", "scie", "triangle"};
    // Returns the position in the table, so "scie" gives 2. An unknown name warns and gives 0, the
    // same result as "sinus".
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(name, names[i]) == 0)
            return i;
    ComplexWarning("\n*** WARNING: %s\n", LookupMessage("ampli:badtremtype"));
    return 0;
}

std::string& detect_filter_option(std::string& name, char const* option, bool& found)
{
    // found tells whether the option occurs anywhere. Only its first copy is removed, and name
    // itself is returned so calls can be chained.
    found = name.find(option) != std::string::npos;
    if (found)
        removeFirst(name, option);
    return name;
}
