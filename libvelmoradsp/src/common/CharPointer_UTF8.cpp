/*
 * Decodes, steps through and compares UTF-8 text one character at a time, accepting malformed
 * bytes instead of rejecting them.
 */
#include "common/CharPointer_UTF8.h"

namespace kvx {

uint32_t CharPointer_UTF8::ReadAndAdvance()
{
    auto const lead = static_cast<uint8_t>(*data++);
    if (lead < 0x80)
        return lead;
    // A stray continuation byte stands alone as its low seven bits.
    if (lead < 0xC0)
        return lead & 0x7Fu;

    uint32_t value;
    int continuation;
    if (lead < 0xE0) {
        value = lead & 0x3Fu;
        continuation = 1;
    } else if (lead < 0xF0) {
        value = lead & 0x1Fu;
        continuation = 2;
    } else {
        value = lead & 0x0Fu;
        continuation = 3;
    }
    // Stops at the first byte that does not continue the character and leaves it unread; C3 A9
    // gives 0x03 << 6 | 0x29 = 0xE9.
    for (; continuation > 0; --continuation) {
        auto const next = static_cast<uint8_t>(*data);
        if ((next & 0xC0u) != 0x80u)
            break;
        value = (value << 6) | (next & 0x3Fu);
        ++data;
    }
    return value;
}

void CharPointer_UTF8::Advance()
{
    auto const lead = static_cast<uint8_t>(*data);
    if (lead < 0xC0)
        data += 1;
    else if (lead < 0xE0)
        data += 2;
    else if (lead < 0xF0)
        data += 3;
    else
        data += 4;
}

// Decodes both sides in step; a terminator reached on both sides at once ends the comparison as
// equal.
int CharPointer_UTF8::CompareUpTo(CharPointer_UTF8 other, int maxChars) const
{
    CharPointer_UTF8 self(data);
    for (int i = 0; i < maxChars; ++i) {
        uint32_t const a = self.ReadAndAdvance();
        uint32_t const b = other.ReadAndAdvance();
        if (a != b)
            return a > b ? 1 : -1;
        if (a == 0)
            return 0;
    }
    return 0;
}

} // namespace kvx
