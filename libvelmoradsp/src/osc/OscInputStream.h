#pragma once

#include "common/String.h"
#include "containers/Vector.h"
#include "memory/MemoryBlock.h"
#include "osc/OscAddressPattern.h"
#include "osc/OscArgument.h"
#include "osc/OscBundle.h"
#include "osc/OscMessage.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace kvx {

// Reads OSC 1.0 packets (big-endian, every item padded to 4 bytes) from a block
// the caller keeps alive. Every failure raises kvx::Exception with an
// "OSC input stream" text and leaves no partial result; the read position only
// moves forward. Whatever a packet holds, reading it takes memory and stack in
// proportion to its size, and bundles nest at most maximumBundleDepth deep.
class OscInputStream {
public:
    static constexpr unsigned int maximumBundleDepth = 64;

    OscInputStream(void const* data, unsigned long size) noexcept;

    int32_t ReadInt32();
    int64_t ReadInt64();
    float ReadFloat32();
    double ReadFloat64();
    uint64_t ReadTimeTag();
    String ReadString();
    MemoryBlock ReadBlob();

    OscAddressPattern ReadAddressPattern();
    // The tags without the leading ','.
    Vector<char> ReadTypeTagString();
    OscArgument ReadArgument(char const& tag);
    OscMessage ReadMessage();
    // Reads elements while fewer than budget bytes of the bundle have been read.
    OscBundle ReadBundle(unsigned long budget);
    OscBundle::Element ReadElement();
    OscBundle::Element ReadElementWithKnownSize(unsigned long size);

    // The rest of the data, one packet, as OscHelper::CreateFromData makes
    // it: a bundle as it is, a message as the only element of a bundle. The
    // bundle's elements, messages, arguments and texts are decoded into in
    // place where they are of the same kind, so that decoding packets of one
    // shape again and again into the same bundle allocates nothing once it
    // has held the largest of them. On a failure the bundle is left empty.
    void ReadPacketInto(OscBundle& bundle);

private:
    // The places of the messages one bundle adds: made in one block, so that
    // a packet of many messages costs one allocation rather than one each.
    class NewMessages {
    public:
        // Room for count messages, taken in turn.
        void Reserve(unsigned long count);
        // The next place, or a place of its own once the block is used up.
        std::shared_ptr<OscMessage> Take();

    private:
        struct Place {
            // A body of its own, so that making one does not first clear its bytes.
            Place() noexcept {}
            OscMessage message;
        };

        std::shared_ptr<Place[]> block;
        unsigned long taken = 0;
        unsigned long count = 0;
    };

    // How many elements follow, to the end of a bundle's budget, and how
    // many of those from the index `fresh` on are messages; each is read
    // again in full after this first look at its size alone.
    struct ElementCount {
        unsigned long elements = 0;
        unsigned long freshMessages = 0;
    };

    // The texts, in place in the packet.
    std::string_view readStringView();
    // The text at the read position with its terminator and padding, which
    // the read position moves past; raises `unterminated` without a terminator.
    std::string_view readPaddedText(char const* unterminated);
    // The tags without the leading ','.
    std::string_view readTypeTags();
    void readPaddingZeros(unsigned long itemSize);
    void readArgumentInto(char tag, OscArgument& argument);
    void readMessageInto(OscMessage& message);
    void readBundleInto(OscBundle& bundle, unsigned long budget);
    void readElementInto(OscBundle::Element& element, NewMessages& places);
    void readElementWithKnownSizeInto(unsigned long size, OscBundle::Element& element, NewMessages& places);
    void readBundleWithCheckedSizeInto(unsigned long size, OscBundle& bundle);

    ElementCount countElements(unsigned long end, unsigned long fresh) const noexcept;

    unsigned long position() const noexcept { return offset; }
    unsigned long remaining() const noexcept { return size - offset; }
    // Throws the text unless at least count bytes are left.
    void require(unsigned long count, char const* text) const;
    // Big-endian words at the read position, which moves past them; the
    // caller has required their bytes.
    uint32_t takeWord32() noexcept;
    uint64_t takeWord64() noexcept;

    char const* data;
    unsigned long size;
    unsigned long offset = 0;
    unsigned int bundleDepth = 0;
};

} // namespace kvx
