#include "osc/OscInputStream.h"

#include "common/Exception.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace kvx {

namespace {

// Counts the bundles being read one inside another, for as long as one is open.
class BundleNesting {
public:
    explicit BundleNesting(unsigned int& depth) : depth(depth)
    {
        if (++depth > OscInputStream::maximumBundleDepth) {
            --depth;
            KVX_THROW("OSC input stream format error: bundles nested deeper than "
                      + String(OscInputStream::maximumBundleDepth) + " levels");
        }
    }
    ~BundleNesting() { --depth; }
    BundleNesting(BundleNesting const&) = delete;
    BundleNesting& operator=(BundleNesting const&) = delete;

private:
    unsigned int& depth;
};

bool isKnownTypeTag(char tag)
{
    return std::string_view("FINTbdfhirs").find(tag) != std::string_view::npos;
}

String withCharacter(char const* text, char c)
{
    String message(text);
    message.Append(c);
    return message;
}

} // namespace

OscInputStream::OscInputStream(void const* bytes, unsigned long count) noexcept
    : stream(bytes, count), data(static_cast<char const*>(bytes)), size(count)
{
}

void OscInputStream::require(unsigned long count, char const* text) const
{
    if (remaining() < count)
        KVX_THROW(text);
}

int32_t OscInputStream::ReadInt32()
{
    require(4, "OSC input stream exhausted while reading int32");
    return stream.ReadIntBigEndian();
}

int64_t OscInputStream::ReadInt64()
{
    require(8, "OSC input stream exhausted while reading int64");
    return stream.ReadInt64BigEndian();
}

float OscInputStream::ReadFloat32()
{
    require(4, "OSC input stream exhausted while reading float");
    return stream.ReadFloatBigEndian();
}

double OscInputStream::ReadFloat64()
{
    require(8, "OSC input stream exhausted while reading double");
    return stream.ReadDoubleBigEndian();
}

uint64_t OscInputStream::ReadTimeTag()
{
    require(8, "OSC input stream exhausted while reading time tag");
    return static_cast<uint64_t>(stream.ReadInt64BigEndian());
}

void OscInputStream::readPaddingZeros(unsigned long itemSize)
{
    unsigned long const count = (4 - itemSize % 4) % 4;
    char const* const padding = data + position();
    if (remaining() < count || std::any_of(padding, padding + count, [](char c) { return c != 0; }))
        KVX_THROW("OSC input stream format error: missing padding zeros");
    stream.SetPosition(static_cast<int64_t>(position() + count));
}

String OscInputStream::ReadString()
{
    require(4, "OSC input stream exhausted while reading string");
    char const* const start = data + position();
    auto const* const terminator = static_cast<char const*>(std::memchr(start, 0, remaining()));
    if (terminator == nullptr)
        KVX_THROW("OSC input stream exhausted before finding null terminator of string");
    auto const length = static_cast<unsigned long>(terminator - start);
    String text = String::FromUTF8(start, length);
    stream.SetPosition(static_cast<int64_t>(position() + length + 1));
    readPaddingZeros(length + 1);
    return text;
}

MemoryBlock OscInputStream::ReadBlob()
{
    require(4, "OSC input stream exhausted while reading blob");
    int32_t const count = stream.ReadIntBigEndian();
    if (count < 0 || static_cast<unsigned long>(count) > remaining())
        KVX_THROW("OSC input stream exhausted before reaching end of blob");
    auto const n = static_cast<unsigned long>(count);
    MemoryBlock blob;
    if (n > 0) {
        if (!blob.SetSize(n, false))
            KVX_THROW("out of memory");
        stream.Read(blob.GetData(), count);
    }
    readPaddingZeros(n);
    return blob;
}

OscAddressPattern OscInputStream::ReadAddressPattern()
{
    return OscAddressPattern(ReadString());
}

Vector<char> OscInputStream::ReadTypeTagString()
{
    char const* const exhausted = "OSC input stream exhausted while reading type tag string";
    require(4, exhausted);
    char const* const start = data + position();
    if (*start != ',')
        KVX_THROW("OSC input stream format error: expected type tag string");
    auto const* const terminator = static_cast<char const*>(std::memchr(start, 0, remaining()));
    if (terminator == nullptr)
        KVX_THROW(exhausted);
    auto const count = static_cast<unsigned long>(terminator - start - 1);
    stream.SetPosition(static_cast<int64_t>(position() + count + 2));
    readPaddingZeros(count + 2);

    Vector<char> tags;
    tags.Reserve(count);
    for (char const* tag = start + 1; tag != terminator; ++tag) {
        if (!isKnownTypeTag(*tag))
            KVX_THROW(withCharacter("OSC input stream format error: encountered unsupported type tag : ", *tag));
        tags.PushBack(*tag);
    }
    return tags;
}

OscArgument OscInputStream::ReadArgument(char const& tag)
{
    switch (tag) {
    case 'i':
        return OscArgument(static_cast<int>(ReadInt32()));
    case 'h':
        return OscArgument(static_cast<long long>(ReadInt64()));
    case 'f':
        return OscArgument(ReadFloat32());
    case 'd':
        // The system keeps no 64-bit floats: a double from a peer becomes an 'f'.
        return OscArgument(static_cast<float>(ReadFloat64()));
    case 's':
        return OscArgument(ReadString());
    case 'b':
        return OscArgument(ReadBlob());
    case 'T':
        return OscArgument(true);
    case 'F':
        return OscArgument(false);
    default:
        KVX_THROW("OSC input stream: internal error while reading message argument");
    }
}

OscMessage OscInputStream::ReadMessage()
{
    OscMessage message(ReadAddressPattern());
    Vector<char> const tags = ReadTypeTagString();
    for (char const tag : tags)
        message.Add(ReadArgument(tag));
    return message;
}

OscBundle OscInputStream::ReadBundle(unsigned long budget)
{
    BundleNesting const nesting(bundleDepth);
    require(16, "OSC input stream exhausted while reading bundle");
    unsigned long const start = position();
    if (ReadString() != String("#bundle"))
        KVX_THROW("OSC input stream format error: bundle does not start with string '#bundle'");
    OscBundle bundle;
    bundle.SetTimeTag(ReadTimeTag());
    while (position() - start < budget && remaining() > 0)
        bundle.Add(ReadElement());
    return bundle;
}

OscBundle::Element OscInputStream::ReadElement()
{
    require(4, "OSC input stream exhausted while reading bundle element size");
    int32_t const elementSize = stream.ReadIntBigEndian();
    if (elementSize >= 0 && elementSize <= 3)
        KVX_THROW("OSC input stream format error: invalid bundle element size");
    // A negative size reads as a very large one, which the next check refuses.
    return ReadElementWithKnownSize(static_cast<uint32_t>(elementSize));
}

OscBundle::Element OscInputStream::ReadElementWithKnownSize(unsigned long elementSize)
{
    if (elementSize > remaining())
        KVX_THROW("OSC input stream exhausted while reading bundle element content");
    if (remaining() == 0 || elementSize < 1)
        KVX_THROW("OSC input stream: invalid bundle element content");
    char const first = data[position()];
    if (first == '#')
        return OscBundle::Element(readBundleWithCheckedSize(elementSize));
    if (first == '/')
        return OscBundle::Element(readMessageWithCheckedSize(elementSize));
    KVX_THROW(withCharacter("OSC input stream: invalid bundle element content (starting with ", first) + ")");
}

OscMessage OscInputStream::readMessageWithCheckedSize(unsigned long elementSize)
{
    unsigned long const start = position();
    OscMessage message = ReadMessage();
    if (position() - start != elementSize)
        KVX_THROW("OSC input stream format error: wrong element content size encountered while reading message");
    return message;
}

OscBundle OscInputStream::readBundleWithCheckedSize(unsigned long elementSize)
{
    if (elementSize < 4)
        KVX_THROW("OSC input stream format error: invalid size");
    unsigned long const start = position();
    OscBundle bundle = ReadBundle(elementSize - 4);
    if (position() - start != elementSize)
        KVX_THROW("OSC input stream format error: wrong element content size encountered while reading bundle");
    return bundle;
}

} // namespace kvx
