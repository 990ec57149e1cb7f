#pragma once

#include <cstdint>

namespace kvx {

// A read-only position in UTF-8 text. Malformed text is decoded leniently,
// never rejected: the pattern matcher must walk whatever bytes it is given.
class CharPointer_UTF8 {
public:
    explicit CharPointer_UTF8(char const* address) : data(address) {}

    char const* GetAddress() const { return data; }

    // Decodes the character at the position and moves past the bytes it used.
    uint32_t ReadAndAdvance();
    // Moves by the length the lead byte announces, without looking further.
    void Advance();
    // -1, 0 or +1 after comparing at most maxChars characters.
    int CompareUpTo(CharPointer_UTF8 other, int maxChars) const;

    // The character at the position, without moving.
    uint32_t operator*() const { return CharPointer_UTF8(data).ReadAndAdvance(); }
    bool IsEmpty() const { return *data == 0; }

    bool operator==(CharPointer_UTF8 other) const { return data == other.data; }
    bool operator!=(CharPointer_UTF8 other) const { return data != other.data; }
    bool operator<(CharPointer_UTF8 other) const { return data < other.data; }
    bool operator<=(CharPointer_UTF8 other) const { return data <= other.data; }
    bool operator>(CharPointer_UTF8 other) const { return data > other.data; }
    bool operator>=(CharPointer_UTF8 other) const { return data >= other.data; }
    int64_t operator-(CharPointer_UTF8 other) const { return data - other.data; }

private:
    char const* data;
};

} // namespace kvx
