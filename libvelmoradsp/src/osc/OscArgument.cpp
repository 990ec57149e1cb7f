/*
 * Holds one OSC argument as a type letter, with a union for numbers and booleans and separate
 * string and blob members. It can turn the argument into text, compare it, or read it as a number
 * or a truth value. The setters clear the previous value through becomeEmpty before they store a
 * new one, so a reused argument keeps no stale text or blob. Floating values are printed by
 * numberText. It tries short forms first and adds significant digits until the text reads back as
 * the same value.
 */
#include "osc/OscArgument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kvx {

namespace {

using StringHelper::NumberText;

bool containsLetter(NumberText const& text)
{
    // Any letter in the general form sends numberText to the fixed form.
    std::string_view const bytes = text.View();
    return std::any_of(bytes.begin(), bytes.end(), String::isLetter);
}

// What the text reads as, as String::GetDoubleValue reads it.
double valueOf(NumberText const& text)
{
    // An empty text, and a text the conversion rejects, both read as 0.0.
    if (text.length == 0)
        return 0.0;
    bool ok = false;
    double const value = StringHelper::toDouble(text.CString(), &ok);
    return ok ? value : 0.0;
}

// The shortest text that reads back as the same value: the short general form
// when it does, else the fixed form with six decimals when that does, else more
// significant digits, up to what always reads back. Values no text can carry
// (infinities, not-a-number) keep the fixed form's word.
template <typename Real>
NumberText numberText(Real x)
{
    // The value read is cast back to Real, so a float is judged at float precision and not at
    // double precision.
    auto readsBack = [x](NumberText const& text) { return static_cast<Real>(valueOf(text)) == x; };
    NumberText const general = StringHelper::formatDouble(static_cast<double>(x), 0);
    // A general form without a letter that does not read back goes straight to the digit loop; the
    // fixed form is not tried.
    if (!containsLetter(general)) {
        if (readsBack(general))
            return general;
    } else {
        NumberText const fixed = StringHelper::formatWithFormat(static_cast<double>(x), "%.6f");
        // A non-finite value never reads back, so its fixed-form text is returned as it is.
        if (readsBack(fixed) || !std::isfinite(x))
            return fixed;
    }
    // The loop ends at max_digits10 (9 for float, 17 for double). If no text reads back sooner,
    // the last one tried is returned.
    constexpr int mostDigits = std::numeric_limits<Real>::max_digits10;
    NumberText text;
    for (int digits = 7; digits <= mostDigits; ++digits) {
        char format[8];
        // The longest format, "%.17g", needs 6 bytes with its terminator, so 8 bytes is enough.
        std::snprintf(format, sizeof format, "%%.%dg", digits);
        text = StringHelper::formatWithFormat(static_cast<double>(x), format);
        if (readsBack(text))
            break;
    }
    return text;
}

} // namespace

OscArgument::OscArgument(int v) noexcept : type('i') { value.int32 = v; }
OscArgument::OscArgument(long long v) noexcept : type('h') { value.int64 = v; }
OscArgument::OscArgument(float v) noexcept : type('f') { value.float32 = v; }
OscArgument::OscArgument(double v) noexcept : type('d') { value.float64 = v; }
// The truth value sits in the tag as well as in the union; GetAsTruthValue reads only the tag.
OscArgument::OscArgument(bool v) noexcept : type(v ? 'T' : 'F') { value.boolean = v; }
OscArgument::OscArgument(String const& v) noexcept : type('s'), text(v) {}
OscArgument::OscArgument(MemoryBlock const& v) noexcept : type('b'), blob(v) {}
OscArgument::OscArgument(MemoryBlock&& v) noexcept : type('b'), blob(std::move(v)) {}

void OscArgument::becomeEmpty(char newType) noexcept
{
    type = newType;
    // The union is cleared as a whole, whichever member was set.
    value = {};
    // The string is emptied rather than replaced, so its capacity serves the next SetText.
    text.GetStdString().clear();
    // A blob is released only when it holds bytes; an empty one is left as it is.
    if (blob.GetSize() > 0)
        blob = MemoryBlock();
}

void OscArgument::SetInt32(int32_t v) noexcept
{
    becomeEmpty('i');
    value.int32 = v;
}

void OscArgument::SetInt64(int64_t v) noexcept
{
    becomeEmpty('h');
    value.int64 = v;
}

void OscArgument::SetFloat32(float v) noexcept
{
    becomeEmpty('f');
    value.float32 = v;
}

void OscArgument::SetBool(bool v) noexcept
{
    becomeEmpty(v ? 'T' : 'F');
    value.boolean = v;
}

void OscArgument::SetText(std::string_view v) noexcept
{
    becomeEmpty('s');
    text.GetStdString().assign(v.data(), v.size());
}

double OscArgument::GetAsNumber() const noexcept
{
    switch (type) {
    case 'i':
        return value.int32;
    case 'h':
        // Past 2^53 the conversion rounds: 2^53 + 1 becomes 2^53.
        return static_cast<double>(value.int64);
    case 'f':
        return value.float32;
    case 'd':
        return value.float64;
    default:
        return 0.0;
    }
}

bool OscArgument::GetAsTruthValue() const noexcept
{
    switch (type) {
    case 'T':
        return true;
    case 'i':
        return value.int32 != 0;
    case 'h':
        return value.int64 != 0;
    case 'f':
        // 0.5f gives false and 1.0f gives true.
        return value.float32 >= 1.0f;
    case 'd':
        // The cast to float comes first: 0.99999999 rounds to 1.0f and so gives true.
        return static_cast<float>(value.float64) >= 1.0f;
    default:
        // 'F', 's' and 'b' all give false.
        return false;
    }
}

String OscArgument::ToString() const noexcept
{
    std::string printed;
    WriteText([&printed](std::string_view piece) { printed.append(piece); });
    return String(std::move(printed));
}

StringHelper::NumberText OscArgument::valueText() const noexcept
{
    switch (type) {
    case 'i':
        return StringHelper::formatSigned(value.int32);
    case 'h':
        return StringHelper::formatSigned(value.int64);
    case 'f':
        return numberText(value.float32);
    case 'd':
        return numberText(value.float64);
    case 'T':
        // Booleans print as 1 and 0.
        return StringHelper::formatSigned(1);
    case 'F':
        return StringHelper::formatSigned(0);
    default:
        // Strings and blobs print nothing here; WriteText handles strings itself.
        return {};
    }
}

bool OscArgument::operator==(OscArgument const& other) const noexcept
{
    // The tags must match, so int32 1 and int64 1 are not equal.
    if (type != other.type)
        return false;
    switch (type) {
    case 'i':
        return value.int32 == other.value.int32;
    case 'h':
        return value.int64 == other.value.int64;
    case 'f':
        return value.float32 == other.value.float32;
    case 'd':
        return value.float64 == other.value.float64;
    case 's':
        return text == other.text;
    case 'b':
        return blob == other.blob;
    default:
        // 'T' and 'F' carry no value beyond their tag, so equal tags are enough.
        return true;
    }
}

} // namespace kvx
