#pragma once

#include "maxmsp/MaxWrapperTypes.h"

namespace maxmsp {

// The texts of the binding's pre-made symbols, in the order they are made.
#define MAXMSP_COMMON_SYMBOLS(X) \
    X(append) X(attr_modified) X(clear) X(dimension) X(done) X(dsp) X(dumpout) X(embed) X(free) X(getname) \
    X(kemar) X(KEMAR) X(list) X(modified) X(none) X(parameter_enable) X(patcherview) X(patching_rect) \
    X(patching_size) X(presentation_rect) X(presentation_size) X(numspeakers) X(order) X(rect) X(FullPacket) \
    X(dsp_add64) X(state)

// Host symbols made once at start-up and kept for the life of the process.
class CommonSymbols {
public:
#define MAXMSP_COMMON_SYMBOL_MEMBER(name) static inline t_symbol* sym_##name = nullptr;
    MAXMSP_COMMON_SYMBOLS(MAXMSP_COMMON_SYMBOL_MEMBER)
#undef MAXMSP_COMMON_SYMBOL_MEMBER

    static void Initialize();
    // How many there are, and the i-th in the order made (null beyond).
    static unsigned int GetNumSymbols() noexcept;
    static t_symbol* GetSymbol(unsigned int index) noexcept;
};

} // namespace maxmsp
