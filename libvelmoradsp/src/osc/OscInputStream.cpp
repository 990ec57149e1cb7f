/*
 * Decodes OSC packets from a borrowed byte block, with offset as the one read position that every
 * reader method shares. ReadPacketInto looks at the first byte and sends a bundle through
 * readBundleWithCheckedSizeInto and readBundleInto. Those read each element through
 * readElementInto and readElementWithKnownSizeInto, recursing for nested bundles and calling
 * readMessageInto for messages. Before a bundle's elements are read, countElements scans their
 * sizes so the element list and a NewMessages block can each be sized in one step. Texts are
 * located by terminatedLength and returned as views into the block, and BundleNesting caps the
 * recursion depth.
 */
#include "osc/OscInputStream.h"

#include "common/Exception.h"
#include "memory/SpareBlock.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

namespace kvx {

namespace {

// Counts the bundles being read one inside another, for as long as one is open.
class BundleNesting {
public:
    explicit BundleNesting(unsigned int& depth) : depth(depth)
    {
        // The counter is put back before throwing, because a constructor that throws never runs
        // its destructor; with a limit of 64, the 65th nested bundle is refused.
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
    switch (tag) {
    case 'F': case 'I': case 'N': case 'T': case 'b': case 'd': case 'f': case 'h': case 'i': case 'r': case 's':
        return true;
    default:
        return false;
    }
}

uint32_t loadBigEndian32(char const* at) noexcept
{
    auto const* const bytes = reinterpret_cast<unsigned char const*>(at);
    // Byte 0 is the most significant, the order in which OSC stores its integers.
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
}

// What a new message starts from before it is decoded into, made once.
OscMessage const& rootMessage()
{
    // Built once on first use; ReadMessage copies it.
    static OscMessage const root{OscAddressPattern(String::Slash())};
    return root;
}

uint64_t loadLittleEndian64(char const* at) noexcept
{
    uint64_t word = 0;
    // memcpy reads the bytes whatever their alignment. Swapping on big-endian hosts puts the first
    // byte in memory at the lowest bits, which countr_zero needs to find the first zero in text
    // order.
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

constexpr unsigned long noTerminator = ~0ul;

// The length of the OSC text at `begin` (noTerminator when no zero byte comes
// before `end`), and whether zeros pad it to a whole 4-byte word. The
// terminator and the padding share the text's last word, so the text is read
// eight bytes at a time; a text that ends in a last, partial word lacks its
// padding.
unsigned long terminatedLength(char const* begin, char const* end, bool& padded) noexcept
{
    constexpr uint64_t ones = 0x0101010101010101ull;
    auto const available = static_cast<unsigned long>(end - begin);
    unsigned long at = 0;
    // Chunks start at multiples of 8 from begin, so each 4-byte word lies wholly inside one chunk
    // and the terminator's word can be checked without loading the next chunk.
    for (; at + 8 <= available; at += 8) {
        uint64_t const bytes = loadLittleEndian64(begin + at);
        // The lowest byte marked is the first zero byte (the marks above it may be wrong).
        uint64_t const zeros = (bytes - ones) & ~bytes & (ones << 7);
        if (zeros == 0)
            continue;
        // Example: for "abc" the zero is byte 3, padding is 0 and only that byte is checked; for
        // "abcd" the zero is byte 4, padding is 3 and bytes 4 to 7 must all be zero.
        auto const first = static_cast<unsigned int>(std::countr_zero(zeros)) / 8;
        unsigned int const padding = 3 - first % 4;
        // A mask over padding + 1 bytes, the terminator and its padding, taken from byte first on.
        uint64_t const wordEnd = padding == 3 ? ~0ull >> 32 : (uint64_t{1} << (8 * (padding + 1))) - 1;
        padded = ((bytes >> (8 * first)) & wordEnd) == 0;
        return at + first;
    }
    // The last, partial chunk is scanned byte by byte.
    for (; at < available; ++at) {
        if (begin[at] != 0)
            continue;
        // This is the end of the word holding the zero, so at 5 gives 8; when that end lies past
        // the data, the text counts as unpadded.
        unsigned long const wordEnd = (at | 3) + 1;
        padded = wordEnd <= available && std::all_of(begin + at, begin + wordEnd, [](char c) { return c == 0; });
        return at;
    }
    return noTerminator;
}

String withCharacter(char const* text, char c)
{
    String message(text);
    message.Append(c);
    return message;
}

} // namespace

OscInputStream::OscInputStream(void const* bytes, unsigned long count) noexcept
    : data(static_cast<char const*>(bytes)), size(count)
{
}

void OscInputStream::NewMessages::Reserve(unsigned long n)
{
    // One allocation holds all n places; a count of zero makes no block.
    block = n > 0 ? std::make_shared<Place[]>(n) : nullptr;
    taken = 0;
    count = n;
}

std::shared_ptr<OscMessage> OscInputStream::NewMessages::Take()
{
    if (taken == count) {
        // Past the reserved count, each message gets a place of its own from
        // SpareBlock::Allocator.
        auto place = std::allocate_shared<Place>(SpareBlock::Allocator<Place>());
        OscMessage* const message = &place->message;
        return std::shared_ptr<OscMessage>(std::move(place), message);
    }
    // Each message points into the block while sharing its ownership, so the whole block lives as
    // long as any of its messages does.
    return std::shared_ptr<OscMessage>(block, &block[taken++].message);
}

uint32_t OscInputStream::takeWord32() noexcept
{
    uint32_t const word = loadBigEndian32(data + offset);
    offset += 4;
    return word;
}

uint64_t OscInputStream::takeWord64() noexcept
{
    // The high word is taken in its own statement because the evaluation order of the operands of
    // | is unspecified, and the two reads must happen in stream order.
    uint64_t const high = takeWord32();
    return high << 32 | takeWord32();
}

void OscInputStream::require(unsigned long count, char const* text) const
{
    if (remaining() < count)
        KVX_THROW(text);
}

int32_t OscInputStream::ReadInt32()
{
    require(4, "OSC input stream exhausted while reading int32");
    return static_cast<int32_t>(takeWord32());
}

int64_t OscInputStream::ReadInt64()
{
    require(8, "OSC input stream exhausted while reading int64");
    return static_cast<int64_t>(takeWord64());
}

float OscInputStream::ReadFloat32()
{
    require(4, "OSC input stream exhausted while reading float");
    return std::bit_cast<float>(takeWord32());
}

double OscInputStream::ReadFloat64()
{
    require(8, "OSC input stream exhausted while reading double");
    return std::bit_cast<double>(takeWord64());
}

uint64_t OscInputStream::ReadTimeTag()
{
    require(8, "OSC input stream exhausted while reading time tag");
    return takeWord64();
}

void OscInputStream::readPaddingZeros(unsigned long itemSize)
{
    // Padding brings the item to a whole word: a 5-byte blob takes 3 zeros, an 8-byte one takes
    // none.
    unsigned long const count = (4 - itemSize % 4) % 4;
    char const* const padding = data + position();
    if (remaining() < count || std::any_of(padding, padding + count, [](char c) { return c != 0; }))
        KVX_THROW("OSC input stream format error: missing padding zeros");
    offset += count;
}

String OscInputStream::ReadString()
{
    return String(readStringView());
}

std::string_view OscInputStream::readStringView()
{
    // A text takes at least one word: a lone terminator padded by three zeros.
    require(4, "OSC input stream exhausted while reading string");
    return readPaddedText("OSC input stream exhausted before finding null terminator of string");
}

std::string_view OscInputStream::readPaddedText(char const* unterminated)
{
    char const* const start = data + position();
    bool padded = false;
    unsigned long const length = terminatedLength(start, data + size, padded);
    if (length == noTerminator)
        KVX_THROW(unterminated);
    if (!padded)
        KVX_THROW("OSC input stream format error: missing padding zeros");
    // The text, its terminator and the padding: whole words.
    offset += (length + 4) & ~3ul;
    return {start, length};
}

MemoryBlock OscInputStream::ReadBlob()
{
    require(4, "OSC input stream exhausted while reading blob");
    auto const count = static_cast<int32_t>(takeWord32());
    // A negative size, or one longer than the data left, is refused before anything is copied.
    if (count < 0 || static_cast<unsigned long>(count) > remaining())
        KVX_THROW("OSC input stream exhausted before reaching end of blob");
    auto const n = static_cast<unsigned long>(count);
    MemoryBlock blob;
    // An empty blob allocates nothing, and readPaddingZeros then expects no zeros.
    if (n > 0) {
        if (!blob.SetSize(n, false))
            KVX_THROW("out of memory");
        std::memcpy(blob.GetData(), data + offset, n);
        offset += n;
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
    std::string_view const tags = readTypeTags();
    Vector<char> copy;
    copy.Reserve(tags.size());
    for (char const tag : tags)
        copy.PushBack(tag);
    return copy;
}

std::string_view OscInputStream::readTypeTags()
{
    char const* const exhausted = "OSC input stream exhausted while reading type tag string";
    require(4, exhausted);
    char const* const start = data + position();
    // The first byte is there to read, since require asked for four.
    if (*start != ',')
        KVX_THROW("OSC input stream format error: expected type tag string");
    // substr(1) drops the ','; every remaining tag must pass isKnownTypeTag before any argument is
    // read.
    std::string_view const tags = readPaddedText(exhausted).substr(1);
    for (char const tag : tags)
        if (!isKnownTypeTag(tag))
            KVX_THROW(withCharacter("OSC input stream format error: encountered unsupported type tag : ", tag));
    return tags;
}

OscArgument OscInputStream::ReadArgument(char const& tag)
{
    // The int placeholder is overwritten by readArgumentInto.
    OscArgument argument(0);
    readArgumentInto(tag, argument);
    return argument;
}

void OscInputStream::readArgumentInto(char tag, OscArgument& argument)
{
    switch (tag) {
    case 'i':
        argument.SetInt32(ReadInt32());
        return;
    case 'h':
        argument.SetInt64(ReadInt64());
        return;
    case 'f':
        argument.SetFloat32(ReadFloat32());
        return;
    case 'd':
        // The system keeps no 64-bit floats: a double from a peer becomes an 'f'.
        argument.SetFloat32(static_cast<float>(ReadFloat64()));
        return;
    case 's':
        argument.SetText(readStringView());
        return;
    case 'b':
        argument = OscArgument(ReadBlob());
        return;
    case 'T':
    case 'F':
        // T and F carry no bytes in the stream; the tag itself is the value.
        argument.SetBool(tag == 'T');
        return;
    default:
        KVX_THROW("OSC input stream: internal error while reading message argument");
    }
}

OscMessage OscInputStream::ReadMessage()
{
    // Starts as a copy of the shared root message, whose pattern and arguments are then
    // overwritten by the decoded ones.
    OscMessage message(rootMessage());
    readMessageInto(message);
    return message;
}

void OscInputStream::readMessageInto(OscMessage& message)
{
    message.pattern.Assign(readStringView());
    std::string_view const tags = readTypeTags();
    auto& arguments = message.arguments;
    // Existing arguments are kept and overwritten in place. Only the surplus is removed, or the
    // shortfall added as int placeholders, so decoding again with the same tag count adds no
    // arguments.
    while (arguments.Size() > tags.size())
        arguments.Remove(arguments.Size() - 1);
    arguments.Reserve(tags.size());
    while (arguments.Size() < tags.size())
        arguments.Emplace(0);
    for (unsigned long i = 0; i < tags.size(); ++i)
        readArgumentInto(tags[i], arguments[i]);
}

OscBundle OscInputStream::ReadBundle(unsigned long budget)
{
    OscBundle bundle;
    readBundleInto(bundle, budget);
    return bundle;
}

void OscInputStream::readBundleInto(OscBundle& bundle, unsigned long budget)
{
    BundleNesting const nesting(bundleDepth);
    // 16 bytes: "#bundle" with its terminator, followed by the 8-byte time tag.
    require(16, "OSC input stream exhausted while reading bundle");
    // The budget counts from the start of "#bundle", so the header is part of it.
    unsigned long const start = position();
    if (readStringView() != "#bundle")
        KVX_THROW("OSC input stream format error: bundle does not start with string '#bundle'");
    bundle.SetTimeTag(ReadTimeTag());
    // Elements already in the bundle are reused, so only messages at indices from the current size
    // on need fresh places.
    ElementCount const expected = countElements(start + budget, bundle.elements.Size());
    bundle.elements.Reserve(expected.elements);
    NewMessages places;
    places.Reserve(expected.freshMessages);
    unsigned long count = 0;
    // Reading stops once budget bytes have been read or the data runs out. A nested bundle's
    // budget is its size minus 4, so fewer than 5 unread bytes end the loop, and the size check in
    // readBundleWithCheckedSizeInto then refuses them.
    for (; position() - start < budget && remaining() > 0; ++count) {
        if (count == bundle.elements.Size())
            bundle.elements.EmplaceBack(OscBundle::Element());
        readElementInto(bundle.elements[count], places);
    }
    // Drops elements left over from an earlier, larger bundle.
    bundle.elements.Resize(count);
}

OscInputStream::ElementCount OscInputStream::countElements(unsigned long end, unsigned long fresh) const noexcept
{
    ElementCount count;
    // Every element takes 8 bytes at least, so the count stays within the packet's size.
    for (unsigned long at = offset; at < std::min(end, size) && size - at >= 4; ++count.elements) {
        uint32_t const elementSize = loadBigEndian32(data + at);
        // A size too small, or one running past the data, is counted as one more element and ends
        // the scan; reading that element then raises the error.
        if (elementSize < 4 || elementSize > size - at - 4) {
            ++count.elements;
            break;
        }
        // data[at + 4] lies inside the block, since elementSize is at least 4 and fits before the
        // end.
        if (count.elements >= fresh && data[at + 4] == '/')
            ++count.freshMessages;
        at += 4 + elementSize;
    }
    return count;
}

OscBundle::Element OscInputStream::ReadElement()
{
    OscBundle::Element element;
    NewMessages places;
    readElementInto(element, places);
    return element;
}

void OscInputStream::readElementInto(OscBundle::Element& element, NewMessages& places)
{
    require(4, "OSC input stream exhausted while reading bundle element size");
    auto const elementSize = static_cast<int32_t>(takeWord32());
    // Sizes 0 to 3 cannot hold a message or a bundle.
    if (elementSize >= 0 && elementSize <= 3)
        KVX_THROW("OSC input stream format error: invalid bundle element size");
    // A negative size reads as a very large one, which the next check refuses.
    readElementWithKnownSizeInto(static_cast<uint32_t>(elementSize), element, places);
}

OscBundle::Element OscInputStream::ReadElementWithKnownSize(unsigned long elementSize)
{
    OscBundle::Element element;
    NewMessages places;
    readElementWithKnownSizeInto(elementSize, element, places);
    return element;
}

void OscInputStream::ReadPacketInto(OscBundle& bundle)
{
    try {
        unsigned long const packetSize = remaining();
        // Only the first byte decides: '#' is read as a bundle and anything else as a message,
        // which readElementWithKnownSizeInto refuses unless it starts with '/'.
        if (packetSize > 0 && data[position()] == '#') {
            readBundleWithCheckedSizeInto(packetSize, bundle);
            return;
        }
        // A message is the only element of a bundle with the immediate time tag.
        bundle.SetTimeTag(OscBundle::immediately);
        NewMessages places;
        if (bundle.elements.IsEmpty())
            bundle.elements.Emplace();
        // Keeps only the first element, which is reused in place when it already holds a message.
        bundle.elements.Resize(1);
        readElementWithKnownSizeInto(packetSize, bundle.elements[0], places);
    } catch (...) {
        // Clearing here makes any failure leave the bundle empty, whatever the decoding had
        // already overwritten.
        bundle.Clear();
        throw;
    }
}

// An element that already holds the same kind is decoded into in place.
void OscInputStream::readElementWithKnownSizeInto(unsigned long elementSize, OscBundle::Element& element,
                                                  NewMessages& places)
{
    if (elementSize > remaining())
        KVX_THROW("OSC input stream exhausted while reading bundle element content");
    // A size of zero is refused here as well, because ReadElementWithKnownSize and ReadPacketInto
    // reach this point without going through the check in readElementInto.
    if (remaining() == 0 || elementSize < 1)
        KVX_THROW("OSC input stream: invalid bundle element content");
    char const first = data[position()];
    // An element of the other kind is replaced; one of the same kind is decoded into in place.
    if (first == '#') {
        if (element.GetBundle() == nullptr)
            element = OscBundle::Element(OscBundle());
        readBundleWithCheckedSizeInto(elementSize, *element.GetBundle());
    } else if (first == '/') {
        if (element.GetMessage() == nullptr)
            element = OscBundle::Element(places.Take());
        unsigned long const start = position();
        readMessageInto(*element.GetMessage());
        // The message must fill exactly its declared size.
        if (position() - start != elementSize)
            KVX_THROW("OSC input stream format error: wrong element content size encountered while reading message");
    } else {
        KVX_THROW(withCharacter("OSC input stream: invalid bundle element content (starting with ", first) + ")");
    }
}

void OscInputStream::readBundleWithCheckedSizeInto(unsigned long elementSize, OscBundle& bundle)
{
    // A size under 4 would wrap the unsigned budget passed below.
    if (elementSize < 4)
        KVX_THROW("OSC input stream format error: invalid size");
    unsigned long const start = position();
    readBundleInto(bundle, elementSize - 4);
    // The bundle must consume exactly its declared size.
    if (position() - start != elementSize)
        KVX_THROW("OSC input stream format error: wrong element content size encountered while reading bundle");
}

} // namespace kvx
