#pragma once

// Translation between the option parser's words and the library's codes:
// module kinds, analysis masks, template-filter modes, spectrum encodings and
// modulation waveforms.

#include <string>

// Module kinds of the processing graph; the high byte groups them.
enum ModuleTypesE : int {
    NUM_NUM = 0x001,
    NUM_POS = 0x002,
    NUM_MEM = 0x003,
    ANA_FFT = 0x100,
    ANA_CED = 0x101,
    ANA_F0 = 0x102,
    ANA_FORMANT_CED = 0x103,
    ANA_LPC = 0x104,
    ANA_FORMANT_LPC = 0x105,
    ANA_FREEZE = 0x106,
    ANA_MASK = 0x107,
    ANA_NEWFREEZE = 0x108,
    ANA_PIC = 0x109,
    ANA_REASFFT = 0x10A,
    ANA_TENV = 0x10B,
    ANA_FORMANT_TENV = 0x10C,
    ANA_CED_INV = 0x111,
    ANA_F0P = 0x112,
    ANA_LPC_INV = 0x114,
    ANA_TENV_INV = 0x11B,
    FIL_BANDE = 0x200,
    FIL_GABARIT = 0x201,
    FIL_HARMONY = 0x202,
    FIL_BREAKPT = 0x203,
    FIL_AR = 0x204,
    FIL_SURFACE = 0x205,
    FIL_FIFOF = 0x206,
    FIL_FOF = 0x207,
    FIL_COMGAB = 0x208,
    FIL_CLIP = 0x209,
    FIL_DENOISE = 0x20A,
    FIL_FSHIFT = 0x20B,
    FIL_SUB = 0x20C,
    FIL_ENVSCAL = 0x20D,
    FIL_VCONV = 0x20E,
    MIX_CROSS = 0x300,
    MIX_ADD = 0x301,
    MIX_MUL = 0x302,
    MIX_AMUL = 0x312,
    MIX_PMUL = 0x322,
    MOD_ENVELOP = 0x600,
    MOD_GAIN = 0x601,
    MOD_FILTER = 0x602,
    MOD_TREMOLO = 0x603,
    RAW = 0xA00,
    BADTYPE = 0xB00,
};

enum AnaMaskE : int { MASK_AMP = 1, MASK_FREQ = 2, MASK_WEIGHT = 4, MASK_ALL = 6, MASK_BAD = 8 };

enum GabaritModeE : int {
    GAB_LOG8 = 0,
    GAB_AMP = 1,
    GAB_PHASE = 2,
    GAB_AMP_PHASE = 3,
    GAB_FREQ_AMP = 4,
    GAB_REAL_IMAG = 5,
    GAB_AMP_REPLACE = 6,
    GAB_FULL_FRAME = 7,
};

enum TranspositionModeE : int { TRANSP_TIME = 0, TRANSP_AUTO = 1, TRANSP_FREQ = 2 };

ModuleTypesE chainetocode(std::string const& name);
char const* codetochaine(ModuleTypesE code);
AnaMaskE chartomask(char const* name);
char const* masktochar(AnaMaskE code);
char const* GABenum_to_string(GabaritModeE mode);
char const* FFTencoding_to_string(int code);
int ampliChaineToType(char const* name);
// Removes the first occurrence of option from name, telling whether there was one.
std::string& detect_filter_option(std::string& name, char const* option, bool& found);
