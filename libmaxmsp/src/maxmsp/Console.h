#pragma once

#include "maxmsp/MaxWrapperTypes.h"

#include "common/String.h"
#include "common/StringArray.h"

namespace maxmsp {

class AtomArrayRef;

// Every text the binding shows goes to the host's console through here. The
// host takes texts below a length it can hold; longer ones go out in marked chunks.
class Console {
public:
    static constexpr unsigned long longTextLength = 2048;
    static constexpr unsigned long chunkLength = 2000;

    // A null object posts without naming one. Empty and blank texts post nothing.
    static void postMessage(t_object* x, kvx::String const& text);
    static void postWarning(t_object* x, kvx::String const& text);
    static void postError(t_object* x, kvx::String const& text);
    static void postBug(t_object* x, kvx::String const& text);

    // Pieces of chunkLength bytes, each but the first led by " ... " and each
    // but the last followed by " ..."; empty for texts shorter than one chunk.
    static kvx::StringArray splitInChunks(kvx::String const& text);
};

// The text, a blank and the atoms' text, as one error.
void post_error_message(t_object* x, AtomArrayRef const& atoms, kvx::String const& text);
void post_error_message(t_object* x, long ac, t_atom* av, kvx::String const& text);

} // namespace maxmsp
