#pragma once

#include <string_view>

#include "common/String.h"
#include "containers/InlineVector.h"
#include "containers/Vector.h"
#include "containers/VectorSpan.h"
#include "osc/OscAddressPattern.h"
#include "osc/OscArgument.h"

namespace kvx {

// An OSC message: an address pattern and a list of typed arguments, held in
// place in one array that the message owns. Every command a processor receives and
// every report it sends is one of these. A message is used by one thread at a time.
class OscMessage {
public:
    OscMessage(OscAddressPattern&& pattern) noexcept;
    OscMessage(OscAddressPattern const& pattern);
    // One 'f' argument, the value narrowed to 32-bit float.
    OscMessage(OscAddressPattern const& pattern, double value);
    // One 'f' argument per element, each narrowed.
    OscMessage(OscAddressPattern const& pattern, Vector<double> const& values);

    OscMessage(OscMessage const& other);
    // Takes the pattern and arguments over; the source is left without arguments.
    OscMessage(OscMessage&& other) noexcept;
    OscMessage& operator=(OscMessage const& other);
    OscMessage& operator=(OscMessage&& other) noexcept;
    ~OscMessage() = default;

    // Room for count arguments in all, so that adding them does not grow the list again.
    void Reserve(unsigned long count) { arguments.Reserve(count); }

    void Add(int value);
    // The same 32 bits as 'i': values above 2147483647 read back negative.
    void Add(unsigned int value);
    void Add(long long value);
    void Add(float value);
    // Stored as 'f', narrowed to 32-bit float.
    void Add(double value);
    void Add(bool value);
    void Add(String const& value);
    // A literal is text: without this, a C string would convert to bool.
    void Add(char const* value) { Add(String(value)); }
    void Add(OscArgument const& argument);
    void Add(OscArgument&& argument);
    void Add(Vector<unsigned int> const& values);
    void Add(VectorSpan<double> const& values);

    OscAddressPattern const& GetAddressPattern() const noexcept { return pattern; }
    OscAddressPattern& GetAddressPattern() noexcept { return pattern; }
    unsigned long GetNumArguments() const noexcept { return arguments.Size(); }
    OscArgument const& operator[](unsigned long index) const noexcept { return arguments[index]; }

    // Every argument as a number ('i', 'h', 'f', 'd'); empty when any is not one.
    template <typename Real>
    Vector<Real> GetArgumentsAsFloatArray() const;
    // Every argument as a whole number; empty when any is not one.
    Vector<int> GetArgumentsAsIntArray() const;

    // Whether the arguments fit a format of one letter per argument ("b" truth
    // value, "d", "f", "s" their own tag, "i"/"l" whole number, "n" any number,
    // "u" whole number of zero or more); exact asks for no further arguments.
    bool CheckArgumentsFormat(char const* format, bool exact) const noexcept;

    void TrimFirstPatterns(unsigned int count);
    OscMessage WithFirstPatternsTrimmed(unsigned int count) const;
    // Raises the address parser's exception for a malformed prefix.
    OscMessage WithPatternPrepended(String const& prefix) const;

    bool PatternMatches(OscAddress const& address) const;
    // These take texts through the global address map; a text that is no
    // address, or that the map could not take in, matches nothing.
    bool PatternMatches(char const* address) const noexcept;
    bool PatternStartsWith(String const& address) const noexcept;
    bool PatternStartsWith(char const* address) const noexcept;
    bool PatternEndsWith(OscAddress const& address) const;

    // The text form: the pattern, then the arguments separated by single spaces.
    String ToString() const noexcept;
    String StringRepresentationWithoutPattern() const noexcept;
    // The same text, piece by piece, to `write` (a callable that takes a
    // std::string_view): nothing is allocated on the way.
    template <typename Write>
    void WriteText(Write&& write) const;
    // Reads one line of the text form; raises "invalid OSC message " and the
    // quoted text for a text without any piece, and the pattern's format errors.
    static OscMessage CreateFromText(String const& text);

    // Equal patterns (by text) and equal arguments in order.
    bool operator==(OscMessage const& other) const noexcept;
    bool operator!=(OscMessage const& other) const noexcept { return !(*this == other); }

private:
    // Decodes into a message in place.
    friend class OscInputStream;
    // The decoder's new message, without an address until it reads one.
    // A body of its own, so that making one does not first clear its bytes.
    OscMessage() noexcept {}

    // The arguments separated by single spaces, without the spaces that would
    // end the text (those before empty arguments, as blobs write).
    template <typename Write>
    void writeArguments(Write& write) const;

    // Most commands and reports carry one or two values: those need no block of their own.
    static constexpr unsigned long inlineArguments = 2;

    OscAddressPattern pattern;
    InlineVector<OscArgument, inlineArguments> arguments;
};

template <typename Write>
void OscMessage::WriteText(Write&& write) const
{
    write(std::string_view(pattern.GetText().ToStdString()));
    if (arguments.Size() == 0)
        return;
    write(std::string_view(" "));
    writeArguments(write);
}

template <typename Write>
void OscMessage::writeArguments(Write& write) const
{
    unsigned long pendingSpaces = 0;
    auto const written = [&write, &pendingSpaces](std::string_view piece) {
        if (piece.empty())
            return;
        for (; pendingSpaces > 0; --pendingSpaces)
            write(std::string_view(" "));
        write(piece);
    };
    for (unsigned long i = 0; i < arguments.Size(); ++i) {
        pendingSpaces += i > 0 ? 1 : 0;
        arguments[i].WriteText(written);
    }
}

} // namespace kvx
