#pragma once

#include <cstdint>

// The non-template half of the containers: the size guard and the conversion of
// whatever an allocation or an element type throws into the library's exceptions.
// Kept out of line so that every such exception names this file as its source.
namespace kvx::vectorImplementation {

// Refuses (with "Overly large array allocation (...") any array above 6 GB.
void ensureReasonableAllocation(uint64_t numElements, uint64_t elementSize, char const* operation);

// To be called inside a catch block of an append or a resize: re-throws the
// current exception as "out of memory", "exception ... occurred" or Unknown.
[[noreturn]] void rethrowAppendFailure(char const* operation);

// To be called inside a catch block of an insert: a standard exception becomes a
// kvx::Exception with its text, anything else kvx::exceptions::Unknown.
[[noreturn]] void rethrowInsertFailure(char const* operation);

// The C heap's refusal of a block.
[[noreturn]] void throwOutOfMemory(char const* operation);

} // namespace kvx::vectorImplementation
