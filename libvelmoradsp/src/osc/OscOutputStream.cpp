/*
 * Encodes OSC messages, arguments, bundles and bundle elements into the stream as big-endian
 * bytes. Each write first computes the exact size with sizeOf, claims that many bytes, then fills
 * them with put. sizeOf returns failed for an unknown type tag or for a blob or element over
 * INT32_MAX bytes. put's recursion mirrors sizeOf's, and it must write exactly the bytes sizeOf
 * counted. Any change to one encoding therefore needs the same change in the other.
 */
#include "osc/OscOutputStream.h"

#include <bit>
#include <climits>
#include <cstring>

namespace kvx {

namespace {

// A packet is written in two passes: its exact size first, so that the block
// grows at most once and every element's size is known before it is written;
// then its bytes, stored straight into the claimed room.

constexpr unsigned long failed = ULONG_MAX;

// OSC strings always end in at least one NUL, so a length that is already a multiple of 4 gains a
// full zero word: "abc" takes 4 bytes, "abcd" takes 8. strnlen stops at an embedded NUL and never
// reads past length.
unsigned long stringSize(char const* text, unsigned long length) noexcept
{
    // The bytes up to the first NUL, then 1 to 4 zero bytes.
    unsigned long const bytes = strnlen(text, length);
    return bytes + 4 - bytes % 4;
}

unsigned long sizeOf(OscArgument const& argument) noexcept
{
    switch (argument.GetType()) {
    case 'i':
    case 'f':
        return 4;
    case 'h':
    case 'd':
        return 8;
    case 's':
        return stringSize(argument.GetString().GetCString(), argument.GetString().Length());
    case 'b': {
        unsigned long const bytes = argument.GetBlob().GetSize();
        // A 4-byte size, the data, then 0 to 3 zeros: 5 bytes take 4+5+3 = 12, and 8 bytes take
        // 12.
        return bytes > static_cast<unsigned long>(INT32_MAX) ? failed : 4 + bytes + (4 - bytes % 4) % 4;
    }
    case 'T':
    case 'F':
        // True and false are carried by their type tag alone.
        return 0;
    default:
        return failed;
    }
}

unsigned long sizeOf(OscMessage const& message) noexcept
{
    String const& address = message.GetAddressPattern().GetText();
    unsigned long const count = message.GetNumArguments();
    // The type tags are ',' and one letter per argument.
    unsigned long total = stringSize(address.GetCString(), address.Length()) + count + 1 + 4 - (count + 1) % 4;
    for (unsigned long i = 0; i < count; ++i) {
        unsigned long const bytes = sizeOf(message[i]);
        if (bytes == failed)
            return failed;
        total += bytes;
    }
    return total;
}

unsigned long sizeOf(OscBundle const& bundle) noexcept;

unsigned long sizeOf(OscBundle::Element const& element) noexcept
{
    unsigned long content = failed;
    if (OscMessage const* message = element.GetMessage())
        content = sizeOf(*message);
    else if (OscBundle const* nested = element.GetBundle())
        content = sizeOf(*nested);
    // Each element is preceded by its 4-byte size, which is why content over INT32_MAX fails. An
    // element holding neither a message nor a bundle also fails.
    return content == failed || content > static_cast<unsigned long>(INT32_MAX) ? failed : 4 + content;
}

unsigned long sizeOf(OscBundle const& bundle) noexcept
{
    // The 8-byte "#bundle" header with its NUL, then the 8-byte time tag.
    unsigned long total = 16;
    for (unsigned long i = 0; i < bundle.GetNumElements(); ++i) {
        unsigned long const bytes = sizeOf(bundle[i]);
        if (bytes == failed)
            return failed;
        total += bytes;
    }
    return total;
}

// Most significant byte first, as OSC requires.
char* put32(char* at, uint32_t value) noexcept
{
    at[0] = static_cast<char>(value >> 24);
    at[1] = static_cast<char>(value >> 16);
    at[2] = static_cast<char>(value >> 8);
    at[3] = static_cast<char>(value);
    return at + 4;
}

char* put64(char* at, uint64_t value) noexcept
{
    // High word first, so the 64 bits stay big-endian.
    return put32(put32(at, static_cast<uint32_t>(value >> 32)), static_cast<uint32_t>(value));
}

char* putString(char* at, char const* text, unsigned long length) noexcept
{
    unsigned long const bytes = strnlen(text, length);
    std::memcpy(at, text, bytes);
    unsigned long const zeros = 4 - bytes % 4;
    std::memset(at + bytes, 0, zeros);
    return at + bytes + zeros;
}

// Only called on what sizeOf accepted.
char* put(char* at, OscArgument const& argument) noexcept
{
    switch (argument.GetType()) {
    case 'i':
        return put32(at, static_cast<uint32_t>(argument.GetInt32()));
    case 'h':
        return put64(at, static_cast<uint64_t>(argument.GetInt64()));
    case 'f':
        return put32(at, std::bit_cast<uint32_t>(argument.GetFloat32()));
    case 'd':
        return put64(at, std::bit_cast<uint64_t>(argument.GetFloat64()));
    case 's':
        return putString(at, argument.GetString().GetCString(), argument.GetString().Length());
    case 'b': {
        MemoryBlock const& blob = argument.GetBlob();
        unsigned long const bytes = blob.GetSize();
        at = put32(at, static_cast<uint32_t>(bytes));
        if (bytes > 0)
            std::memcpy(at, blob.GetData(), bytes);
        unsigned long const zeros = (4 - bytes % 4) % 4;
        std::memset(at + bytes, 0, zeros);
        return at + bytes + zeros;
    }
    default:
        return at;
    }
}

char* put(char* at, OscMessage const& message) noexcept
{
    String const& address = message.GetAddressPattern().GetText();
    at = putString(at, address.GetCString(), address.Length());
    unsigned long const count = message.GetNumArguments();
    *at++ = ',';
    for (unsigned long i = 0; i < count; ++i)
        *at++ = message[i].GetType();
    // The same padding sizeOf counted for the tag text.
    unsigned long const zeros = 4 - (count + 1) % 4;
    std::memset(at, 0, zeros);
    at += zeros;
    for (unsigned long i = 0; i < count; ++i)
        at = put(at, message[i]);
    return at;
}

char* put(char* at, OscBundle const& bundle) noexcept;

char* put(char* at, OscBundle::Element const& element) noexcept
{
    // Leaves room for the size word, writes the content, then fills in the size from how far the
    // content reached.
    char* const content = at + 4;
    char* const end = element.GetMessage() != nullptr ? put(content, *element.GetMessage())
                                                      : put(content, *element.GetBundle());
    put32(at, static_cast<uint32_t>(end - content));
    return end;
}

char* put(char* at, OscBundle const& bundle) noexcept
{
    static constexpr char header[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0};
    std::memcpy(at, header, sizeof header);
    at = put64(at + sizeof header, bundle.GetTimeTag());
    for (unsigned long i = 0; i < bundle.GetNumElements(); ++i)
        at = put(at, bundle[i]);
    return at;
}

} // namespace

OscOutputStream::OscOutputStream() noexcept : stream(256) {}

template <typename Item>
bool OscOutputStream::write(Item const& item)
{
    unsigned long const bytes = sizeOf(item);
    // Nothing is claimed for an item that cannot be encoded, so the stream is left unchanged.
    if (bytes == failed)
        return false;
    char* const at = stream.Claim(bytes);
    if (at == nullptr)
        return false;
    // The end pointer put returns is not needed: the claim was already exactly sizeOf bytes.
    put(at, item);
    return true;
}

bool OscOutputStream::WriteMessage(OscMessage const& message)
{
    return write(message);
}

bool OscOutputStream::WriteArgument(OscArgument const& argument)
{
    return write(argument);
}

bool OscOutputStream::WriteBundle(OscBundle const& bundle)
{
    return write(bundle);
}

bool OscOutputStream::WriteBundleElement(OscBundle::Element const& element)
{
    return write(element);
}

} // namespace kvx
