/*
 * Checks a message's arguments against a format string of one letter per argument.
 * CheckArgumentsFormat compares the count first: equal when exact, at least as many otherwise. It
 * then tests each leading argument with fits. For each letter, fits accepts certain type tags; the
 * whole-number letters also accept floats holding whole values.
 */
#include "osc/OscMessage.h"

#include <cmath>
#include <cstring>

namespace kvx {

namespace {

// A whole number a signed 64-bit integer can hold; the range is checked
// before the cast, which would be undefined outside it.
bool isSignedWhole(double value)
{
    return value >= -9223372036854775808.0 && value < 9223372036854775808.0
        && value == static_cast<double>(static_cast<int64_t>(value));
}

bool isUnsignedWhole(double value)
{
    // The bound is 2^64, exclusive; 4.0 passes, 2.5 and -1.0 do not.
    return value >= 0.0 && value < 18446744073709551616.0
        && value == static_cast<double>(static_cast<uint64_t>(value));
}

double floatingValue(OscArgument const& argument)
{
    return argument.GetType() == 'f' ? argument.GetFloat32() : argument.GetFloat64();
}

bool fits(char letter, OscArgument const& argument)
{
    char const type = argument.GetType();
    bool const integer = type == 'i' || type == 'h';
    bool const floating = type == 'f' || type == 'd';
    switch (letter) {
    case 'b':
        return integer || floating || type == 'T' || type == 'F';
    case 'd':
    case 'f':
    case 's':
        return type == letter;
    case 'i':
    case 'l':
        // A float of 3.0 fits 'i', but 3.5 does not.
        return integer || (floating && isSignedWhole(floatingValue(argument)));
    case 'n':
        return integer || floating;
    case 'u':
        if (type == 'i')
            return argument.GetInt32() >= 0;
        if (type == 'h')
            return argument.GetInt64() >= 0;
        return floating && isUnsignedWhole(floatingValue(argument));
    default:
        return false;
    }
}

} // namespace

bool OscMessage::CheckArgumentsFormat(char const* format, bool exact) const noexcept
{
    // A null format counts as empty, so it fits any message unless exact, where it fits only one
    // with no arguments.
    unsigned long const letters = format == nullptr ? 0 : std::strlen(format);
    unsigned long const count = GetNumArguments();
    if (exact ? count != letters : count < letters)
        return false;
    for (unsigned long i = 0; i < letters; ++i)
        if (!fits(format[i], (*this)[i]))
            return false;
    return true;
}

} // namespace kvx
