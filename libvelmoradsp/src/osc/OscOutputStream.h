#pragma once

#include "memory/MemoryOutputStream.h"
#include "osc/OscArgument.h"
#include "osc/OscBundle.h"
#include "osc/OscMessage.h"

namespace kvx {

// Writes bundles and messages as OSC 1.0 packets into a growing block of its
// own. Every write answers false when the block could not grow; writing stops
// at the first failure and what was written stays.
class OscOutputStream {
public:
    OscOutputStream() noexcept;

    bool WriteBundle(OscBundle const& bundle);
    // The element's size, then its message or its nested bundle.
    bool WriteBundleElement(OscBundle::Element const& element);
    bool WriteMessage(OscMessage const& message);
    bool WriteArgument(OscArgument const& argument);

    char const* GetData() const noexcept { return stream.GetData(); }
    unsigned long GetDataSize() const noexcept { return stream.GetDataSize(); }

private:
    // The bytes up to the first NUL, one NUL, then zeros to a multiple of 4.
    bool writeString(char const* text, unsigned long length);
    bool writePadding(unsigned long itemSize);

    MemoryOutputStream stream;
};

} // namespace kvx
