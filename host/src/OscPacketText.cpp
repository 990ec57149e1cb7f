/*
 * Turns an OSC packet into one line of text through a Reader. Every read of the Reader checks the
 * bytes left first, and does not advance when it fails. element peeks at the first string.
 * "#bundle" makes it a bundle; anything else is read as a single message, which must use up its
 * bytes exactly. bundle reads size-prefixed elements through sub-readers limited to those sizes,
 * recursing at most 16 levels. Any failure yields nullopt, and describe then prints the byte count
 * and the bytes in hexadecimal.
 */
#include "OscPacketText.h"

#include "AtomText.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace maxhost {

namespace {

class Reader {
public:
    Reader(const unsigned char* data, size_t size) : p(data), end(data + size) {}

    bool atEnd() const { return p == end; }
    size_t left() const { return static_cast<size_t>(end - p); }

    std::optional<std::string> string()
    {
        if (left() == 0)
            return std::nullopt;
        const void* zero = std::memchr(p, 0, left());
        if (zero == nullptr)
            return std::nullopt;
        std::string s(reinterpret_cast<const char*>(p), static_cast<size_t>(static_cast<const unsigned char*>(zero) - p));
        // The count includes the terminating zero, padded to a multiple of four: "abc" takes 4
        // bytes, "abcd" takes 8.
        size_t padded = (s.size() + 4) & ~size_t(3);
        if (padded > left())
            return std::nullopt;
        p += padded;
        return s;
    }

    std::optional<std::uint64_t> bigEndian(size_t bytes)
    {
        if (bytes > left())
            return std::nullopt;
        std::uint64_t v = 0;
        for (size_t i = 0; i < bytes; ++i)
            v = (v << 8) | p[i];
        p += bytes;
        return v;
    }

    // Bounds the reader to one bundle element, so an inner element cannot read into the next one.
    std::optional<Reader> sub(size_t bytes)
    {
        if (bytes > left())
            return std::nullopt;
        Reader r(p, bytes);
        p += bytes;
        return r;
    }

    bool skip(size_t bytes)
    {
        if (bytes > left())
            return false;
        p += bytes;
        return true;
    }

private:
    const unsigned char* p;
    const unsigned char* end;
};

std::optional<std::string> argument(Reader& r, char tag)
{
    switch (tag) {
    case 'i':
        if (auto v = r.bigEndian(4))
            return std::to_string(static_cast<std::int32_t>(*v));
        return std::nullopt;
    case 'h':
        if (auto v = r.bigEndian(8))
            return std::to_string(static_cast<std::int64_t>(*v));
        return std::nullopt;
    case 'f':
        if (auto v = r.bigEndian(4)) {
            auto bits = static_cast<std::uint32_t>(*v);
            float f;
            std::memcpy(&f, &bits, 4);
            return AtomText::formatFloat(f);
        }
        return std::nullopt;
    case 'd':
        if (auto v = r.bigEndian(8)) {
            double d;
            std::memcpy(&d, &*v, 8);
            return AtomText::formatFloat(d);
        }
        return std::nullopt;
    case 's':
    case 'S':
        if (auto s = r.string())
            return AtomText::formatSymbol(*s);
        return std::nullopt;
    // These tags carry no argument bytes.
    case 'T':
        return std::string("true");
    case 'F':
        return std::string("false");
    case 'N':
        return std::string("nil");
    case 'I':
        return std::string("infinitum");
    case 'b':
        if (auto n = r.bigEndian(4)) {
            // Blob bytes are padded to four: a 5-byte blob skips 8 bytes after its size.
            size_t padded = (static_cast<size_t>(*n) + 3) & ~size_t(3);
            if (!r.skip(padded))
                return std::nullopt;
            return "<blob " + std::to_string(*n) + " bytes>";
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<std::string> element(Reader r, int depth);

std::optional<std::string> message(Reader& r)
{
    auto address = r.string();
    if (!address)
        return std::nullopt;
    std::string text = *address;
    // An address with no type-tag string is accepted as a message with no arguments.
    if (r.atEnd())
        return text;
    auto tags = r.string();
    // The tag string must start with ','. Each tag after it reads one argument, in order.
    if (!tags || tags->empty() || (*tags)[0] != ',')
        return std::nullopt;
    for (size_t i = 1; i < tags->size(); ++i) {
        auto arg = argument(r, (*tags)[i]);
        if (!arg)
            return std::nullopt;
        text += ' ' + *arg;
    }
    return text;
}

std::optional<std::string> bundle(Reader& r, int depth)
{
    if (depth > 16 || !r.skip(8)) // the "#bundle" tag was read; skip the time tag
        return std::nullopt;
    std::string text;
    while (!r.atEnd()) {
        auto size = r.bigEndian(4);
        if (!size)
            return std::nullopt;
        auto inner = r.sub(static_cast<size_t>(*size));
        if (!inner)
            return std::nullopt;
        auto part = element(*inner, depth + 1);
        if (!part)
            return std::nullopt;
        if (!text.empty())
            text += "; ";
        text += *part;
    }
    return "[" + text + "]";
}

std::optional<std::string> element(Reader r, int depth)
{
    // Peeking on a copy leaves r at the start, so a non-bundle is read again from its address.
    Reader peek = r;
    auto first = peek.string();
    if (first && *first == "#bundle")
        return bundle(peek, depth);
    auto text = message(r);
    // Bytes left after the last argument reject the element.
    if (!text || !r.atEnd())
        return std::nullopt;
    return text;
}

} // namespace

std::string OscPacketText::describe(const std::vector<unsigned char>& packet)
{
    // Failing that, two bytes 0x0a 0xff print as "<2 bytes: 0a ff>".
    if (auto text = element(Reader(packet.data(), packet.size()), 0))
        return *text;
    static const char digits[] = "0123456789abcdef";
    std::string hex = "<" + std::to_string(packet.size()) + " bytes:";
    for (unsigned char b : packet) {
        hex += ' ';
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex + ">";
}

} // namespace maxhost
