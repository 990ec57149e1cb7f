#include "osc/OscMessage.h"

#include "common/Exception.h"
#include "common/StringArray.h"
#include "osc/OscAddressMap.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace kvx {

namespace {

// Whether a float or double holds a whole number, and which: the value must
// equal its truncation to 32 bits or, failing that, to 64 bits. Ranges are
// checked before any cast, which would be undefined outside them.
bool wholeNumber(double v, int64_t& whole)
{
    if (!std::isfinite(v))
        return false;
    if (v >= -2147483648.0 && v < 2147483648.0 && v == static_cast<double>(static_cast<int32_t>(v))) {
        whole = static_cast<int32_t>(v);
        return true;
    }
    if (v >= -9223372036854775808.0 && v < 9223372036854775808.0 && v == static_cast<double>(static_cast<int64_t>(v))) {
        whole = static_cast<int64_t>(v);
        return true;
    }
    return false;
}

bool numeric(char type)
{
    return type == 'i' || type == 'h' || type == 'f' || type == 'd';
}

// A sign and decimal digits within the 64-bit range, read exactly (a double
// would round the largest values).
bool readDecimal(String const& piece, int64_t& value)
{
    std::string const& text = piece.ToStdString();
    bool const signed_ = !text.empty() && (text[0] == '+' || text[0] == '-');
    if (text.size() == (signed_ ? 1u : 0u)
        || !std::all_of(text.begin() + (signed_ ? 1 : 0), text.end(), String::isDigit))
        return false;
    char const* const first = text.data() + (text[0] == '+' ? 1 : 0);
    char const* const last = text.data() + text.size();
    auto const [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}

OscArgument wholeArgument(int64_t value)
{
    if (value >= INT32_MIN && value <= INT32_MAX)
        return OscArgument(static_cast<int>(value));
    return OscArgument(static_cast<long long>(value));
}

// The words a written number takes when no digits can carry it. Written
// strings are always quoted, so a bare one of these was that number.
bool nonFiniteWord(String const& piece)
{
    std::string const& text = piece.ToStdString();
    return text == "inf" || text == "-inf" || text == "nan" || text == "-nan";
}

// A whole number written with decimals, as the text forms write a float or a
// double whose short form needs an exponent ("9666667.000000"): that float or
// double, so that it is written back as it was read. None for other texts.
std::optional<OscArgument> writtenFloat(String const& piece, double value)
{
    auto const narrowed = static_cast<float>(value);
    if (static_cast<double>(narrowed) == value) {
        OscArgument asFloat(narrowed);
        if (asFloat.ToString() == piece)
            return asFloat;
    }
    OscArgument asDouble(value);
    if (asDouble.ToString() == piece)
        return asDouble;
    return std::nullopt;
}

// The first reading that holds: a whole number (32-bit when it fits, else
// 64-bit), a boolean word, any other number, a quoted text, a bare word.
OscArgument argumentFromText(String const& piece)
{
    int64_t whole = 0;
    if (readDecimal(piece, whole))
        return wholeArgument(whole);
    if (piece.IsInt() && wholeNumber(piece.GetDoubleValue(), whole)) {
        std::optional<OscArgument> written = writtenFloat(piece, piece.GetDoubleValue());
        return written ? std::move(*written) : wholeArgument(whole);
    }
    if (piece.IsBoolean())
        return OscArgument(piece.GetBooleanValue());
    if (piece.IsNumber())
        return OscArgument(static_cast<float>(piece.GetDoubleValue()));
    if (nonFiniteWord(piece))
        return OscArgument(static_cast<float>(std::strtod(piece.GetCString(), nullptr)));
    if (piece.IsQuoted())
        return OscArgument(piece.Unquoted());
    return OscArgument(piece);
}

} // namespace

OscMessage::OscMessage(OscAddressPattern&& p) noexcept : pattern(std::move(p)) {}

OscMessage::OscMessage(OscAddressPattern const& p) : pattern(p) {}

OscMessage::OscMessage(OscAddressPattern const& p, double value) : pattern(p)
{
    Add(value);
}

OscMessage::OscMessage(OscAddressPattern const& p, Vector<double> const& values) : pattern(p)
{
    for (double const value : values)
        Add(value);
}

OscMessage::OscMessage(OscMessage const& other) : pattern(other.pattern), arguments(other.arguments) {}

OscMessage::OscMessage(OscMessage&& other) noexcept
    : pattern(std::move(other.pattern)), arguments(std::move(other.arguments))
{
}

OscMessage& OscMessage::operator=(OscMessage const& other)
{
    if (this != &other) {
        OscMessage copy(other);
        *this = std::move(copy);
    }
    return *this;
}

OscMessage& OscMessage::operator=(OscMessage&& other) noexcept
{
    pattern = std::move(other.pattern);
    arguments = std::move(other.arguments);
    return *this;
}

void OscMessage::Add(int value)
{
    arguments.EmplaceBack(OscArgument(value));
}

void OscMessage::Add(unsigned int value)
{
    Add(static_cast<int>(value));
}

void OscMessage::Add(long long value)
{
    arguments.EmplaceBack(OscArgument(value));
}

void OscMessage::Add(float value)
{
    arguments.EmplaceBack(OscArgument(value));
}

void OscMessage::Add(double value)
{
    Add(static_cast<float>(value));
}

void OscMessage::Add(bool value)
{
    arguments.EmplaceBack(OscArgument(value));
}

void OscMessage::Add(String const& value)
{
    arguments.EmplaceBack(OscArgument(value));
}

void OscMessage::Add(OscArgument const& argument)
{
    arguments.EmplaceBack(OscArgument(argument));
}

void OscMessage::Add(OscArgument&& argument)
{
    arguments.EmplaceBack(std::move(argument));
}

void OscMessage::Add(Vector<unsigned int> const& values)
{
    for (unsigned int const value : values)
        Add(value);
}

void OscMessage::Add(VectorSpan<double> const& values)
{
    for (double const value : values)
        Add(value);
}

template <typename Real>
Vector<Real> OscMessage::GetArgumentsAsFloatArray() const
{
    Vector<Real> result;
    for (OscArgument const& argument : arguments)
        if (!numeric(argument.GetType()))
            return result;
    result.Reserve(arguments.Size());
    for (OscArgument const& argument : arguments) {
        switch (argument.GetType()) {
        case 'i':
            result.PushBack(static_cast<Real>(argument.GetInt32()));
            break;
        case 'h':
            result.PushBack(static_cast<Real>(argument.GetInt64()));
            break;
        case 'f':
            result.PushBack(static_cast<Real>(argument.GetFloat32()));
            break;
        default:
            result.PushBack(static_cast<Real>(argument.GetFloat64()));
        }
    }
    return result;
}

template Vector<double> OscMessage::GetArgumentsAsFloatArray<double>() const;

Vector<int> OscMessage::GetArgumentsAsIntArray() const
{
    Vector<int64_t> wholes;
    for (OscArgument const& argument : arguments) {
        int64_t whole = 0;
        switch (argument.GetType()) {
        case 'i':
            whole = argument.GetInt32();
            break;
        case 'h':
            whole = argument.GetInt64();
            break;
        case 'f':
            if (!wholeNumber(argument.GetFloat32(), whole))
                return {};
            break;
        case 'd':
            if (!wholeNumber(argument.GetFloat64(), whole))
                return {};
            break;
        default:
            return {};
        }
        wholes.PushBack(whole);
    }
    Vector<int> result;
    result.Reserve(wholes.Size());
    // 64-bit values keep their low 32 bits.
    for (int64_t const whole : wholes)
        result.PushBack(static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(whole))));
    return result;
}

void OscMessage::TrimFirstPatterns(unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i)
        pattern.TrimFirstPattern();
}

OscMessage OscMessage::WithFirstPatternsTrimmed(unsigned int count) const
{
    OscMessage copy(*this);
    copy.TrimFirstPatterns(count);
    return copy;
}

OscMessage OscMessage::WithPatternPrepended(String const& prefix) const
{
    OscAddress const address(prefix);
    OscMessage copy(*this);
    copy.pattern.Prepend(address);
    return copy;
}

bool OscMessage::PatternMatches(OscAddress const& address) const
{
    if (!pattern.HasWildcards())
        return pattern.GetHashedText().GetHash() == address.GetHashedText().GetHash();
    unsigned long const count = pattern.GetNumTokens();
    if (count != address.GetNumTokens())
        return false;
    PooledHashedStringArray const& mine = pattern.GetTokens();
    PooledHashedStringArray const& theirs = address.GetTokens();
    for (unsigned long i = 0; i < count; ++i)
        if (!OscAddressPattern::matchOscPattern(mine[i].GetText(), theirs[i].GetText()))
            return false;
    return true;
}

// A text that is no address (or one the map could not take in) matches
// nothing: these promise not to throw.
bool OscMessage::PatternMatches(char const* address) const noexcept
{
    try {
        return PatternMatches(OscAddressMap::GetGlobalSymbols()[address]);
    } catch (...) {
        return false;
    }
}

bool OscMessage::PatternStartsWith(String const& address) const noexcept
{
    try {
        return pattern.StartsWith(OscAddressMap::GetGlobalSymbols()[address]);
    } catch (...) {
        return false;
    }
}

bool OscMessage::PatternStartsWith(char const* address) const noexcept
{
    try {
        return pattern.StartsWith(OscAddressMap::GetGlobalSymbols()[address]);
    } catch (...) {
        return false;
    }
}

bool OscMessage::PatternEndsWith(OscAddress const& address) const
{
    return pattern.EndsWith(address);
}

String OscMessage::StringRepresentationWithoutPattern() const noexcept
{
    std::string text;
    auto append = [&text](std::string_view piece) { text.append(piece); };
    writeArguments(append);
    return String(std::move(text));
}

String OscMessage::ToString() const noexcept
{
    std::string text;
    WriteText([&text](std::string_view piece) { text.append(piece); });
    return String(std::move(text));
}

OscMessage OscMessage::CreateFromText(String const& text)
{
    // One pair of apostrophes quotes like a pair of double quotes, in a line
    // typed without double quotes: in a written one, whose strings are in
    // double quotes, apostrophes are the strings' own.
    bool const apostrophesQuote = text.CountOccurence('\'', Case::sensitive) == 2
                                  && text.IndexOfFirstOccurence('"', Case::sensitive) < 0;
    String const line = apostrophesQuote ? text.Replacing('\'', '"') : text;
    StringArray const pieces = StringArray::SplitListPreservingQuotedText(line, '"');
    if (!pieces.ContainsNonWhitespaceCharactersItem())
        KVX_THROW("invalid OSC message " + text.Quoted('"'));

    OscMessage message{OscAddressPattern(pieces[0])};
    for (unsigned long i = 1; i < pieces.Size(); ++i)
        message.Add(argumentFromText(pieces[i]));
    return message;
}

bool OscMessage::operator==(OscMessage const& other) const noexcept
{
    if (pattern != other.pattern || arguments.Size() != other.arguments.Size())
        return false;
    for (unsigned long i = 0; i < arguments.Size(); ++i)
        if (arguments[i] != other.arguments[i])
            return false;
    return true;
}

} // namespace kvx
