#pragma once

// The reference page of a wrapper type, written from the same rows the
// object registers: every attribute with its values and what it is for,
// every message, and what each "get" message answers.

#include "AttributeRow.h"

#include <ostream>
#include <span>
#include <string>

namespace maxqvx {

struct ObjectPage {
    const char* name;       // "quavix.play~"
    const char* summary;    // what the object does, one paragraph
    const char* arguments;  // its box arguments, one paragraph
    long type;              // the wrapper type
    std::span<const AttributeRow> attributes; // the object's own, after the wrapper's
    std::span<const MessageRow> messages;     // the object's own, after the wrapper's
};

// Markdown; messages the user cannot send (A_CANT) are left out.
void writeReferencePage(std::ostream& out, const ObjectPage& page);

} // namespace maxqvx
