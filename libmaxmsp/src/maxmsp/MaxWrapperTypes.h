#pragma once

// The host's API as the binding sees it, and the few facts about the host the
// binding relies on.

#include "ext.h"
#include "ext_obex.h"
#include "z_dsp.h"

namespace maxmsp {

// The host hands "assist" a text buffer of this many bytes.
constexpr unsigned long assistTextSize = 512;

// A file name given to the host, and a full path coming back from it.
constexpr unsigned long hostFileNameSize = MAX_FILENAME_CHARS;
constexpr unsigned long hostPathSize = MAX_PATH_CHARS;

// Flags of the signal object's header.
constexpr short noInPlaceFlag = Z_NO_INPLACE;
constexpr short multichannelInletsFlag = Z_MC_INLETS;

} // namespace maxmsp
