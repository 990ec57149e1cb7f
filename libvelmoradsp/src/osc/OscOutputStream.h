#pragma once

#include "memory/MemoryOutputStream.h"
#include "osc/OscArgument.h"
#include "osc/OscBundle.h"
#include "osc/OscMessage.h"

namespace kvx {

// Writes bundles and messages as OSC 1.0 packets into a growing block of its
// own. Every write answers false, and writes nothing, when the block could not
// grow or the item cannot be encoded (an unknown type tag, a blob or element
// beyond 2 GiB). Reset empties the stream and keeps its block, so that a
// stream that is reused writes without allocating.
class OscOutputStream {
public:
    OscOutputStream() noexcept;

    bool WriteBundle(OscBundle const& bundle);
    // The element's size, then its message or its nested bundle.
    bool WriteBundleElement(OscBundle::Element const& element);
    bool WriteMessage(OscMessage const& message);
    bool WriteArgument(OscArgument const& argument);

    void Reset() noexcept { stream.Reset(); }

    char const* GetData() const noexcept { return stream.GetData(); }
    unsigned long GetDataSize() const noexcept { return stream.GetDataSize(); }

private:
    // The item's exact size, then its bytes into room claimed for them.
    template <typename Item>
    bool write(Item const& item);

    MemoryOutputStream stream;
};

} // namespace kvx
